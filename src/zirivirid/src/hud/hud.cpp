#include <zirivirid/hud/hud.hpp>

#include <zirivirid/widget/ui.hpp>

#include <rararerud/plugins/frame.hpp>
#include <rararerud_core/algorithm/impulse_method/report.hpp>
#include <render_platform/app/main_schedule.hpp>
#include <render_platform/app/query.hpp>
#include <render_platform/app/system_param.hpp>
#include <render_platform/app/time.hpp>
#include <render_platform/render/camera.hpp>
#include <vorrik_log/log.hpp>
#include <vorrik_utils/saturating_cast.hpp>

#include <fmt/format.h>

#include <cmath>
#include <iterator>
#include <optional>

namespace zirivirid::hud {

namespace {

namespace rp = render_platform::app;
using Sim = rararerud::rararerud::RarareRud;

constexpr std::uint64_t kFramesPerRate = 60;
// A slow window (a heavy scene under a software renderer) still shows its
// rate within a second instead of after 60 frames.
constexpr float kSecondsPerRate = 1.0f;
constexpr float kFontSize = 15.0f;
constexpr float kMargin = 20.0f;

void generate_hud_text(rp::Commands commands, rp::Query<rp::Entity, rp::With<render_platform::render::Camera2d>> cameras) {
    std::optional<rp::Entity> camera;
    for (rp::Entity entity : cameras) {
        camera = entity;
        break;
    }
    // The application goes on without a HUD.
    if (!camera) {
        vorrik_log::warn("zirivirid::hud", "No camera found for hud text");
        return;
    }
    namespace ui = widget;
    commands.spawn(ui::UiText{"Step:", kFontSize},
                   ui::UiNode{{.left = {ui::UiVal::Unit::Px, kMargin}, .bottom = {ui::UiVal::Unit::Px, kMargin}}, {}},
                   ui::UiTargetCamera{*camera}, Hud{});
}

void update_hud(rp::Query<widget::UiText, rp::With<Hud>> texts, rp::Res<Sim> sim, rp::Res<rp::Time> time,
                std::optional<rp::ResMut<FpsCounter>> counter) {
    // Written every frame: the text's storage is kept between frames.
    thread_local std::string text;
    text.clear();
    if (counter) {
        (*counter)->count(time->delta_secs());
        fmt::format_to(std::back_inserter(text), "FPS: {}\n", (*counter)->fps);
    }
    append_simulation_text(text, *sim);
    for (rp::Mut<widget::UiText> shown : texts) {
        if (shown->text != text) shown->text = text;
    }
}

}  // namespace

void FpsCounter::count(float seconds) {
    elapsed += seconds;
    ++frames;
    if (frames < kFramesPerRate && elapsed < kSecondsPerRate) return;
    // A paused clock makes the rate infinite and a broken one NaN: a plain
    // cast of either is undefined.
    fps = vorrik_utils::saturating_cast<std::uint32_t>(std::floor(static_cast<float>(frames) / elapsed));
    frames = 0;
    elapsed = 0.0f;
}

std::string simulation_text(const Sim& sim) {
    std::string text;
    append_simulation_text(text, sim);
    return text;
}

void append_simulation_text(std::string& text, const Sim& sim) {
    if (sim.instances.items.empty()) return;
    const auto& state = sim.instances.items.front().state.components;
    const auto* frame = state.find<rararerud::plugins::frame::FrameData>();
    if (frame == nullptr) {
        text += '-';
        return;
    }
    // Without a solve report the solver's four values read zero.
    std::uint64_t unilateral = 0, equality = 0;
    float unilateral_mean = 0.0f, equality_mean = 0.0f;
    if (const auto* report = state.find<rararerud_core::algorithm::impulse_method::SolveConstraintsReport>()) {
        unilateral = report->max_unilateral_iter;
        unilateral_mean = report->mean_unilateral_iter;
        equality = report->max_equality_iter;
        equality_mean = report->mean_equality_iter;
    }
    fmt::format_to(std::back_inserter(text), "nsteps: {}\nstep: {:.3f} ms\niter_u: {}/{:.2f}\niter_e: {}/{:.2f}\n{:12}",
                   frame->frame_count, frame->mean_frame_cost * 1000.0f, unilateral, unilateral_mean, equality, equality_mean, "");
}

void HudViewPlugin::build(rp::App& app) {
    // The shell's post-setup spawns the GUI camera.
    app.add_systems(rp::PostStartup{},
                    rp::system("zirivirid::hud::generate_hud_text", generate_hud_text).after("zirivirid::app::post_setup"));
    app.add_systems(rp::Update{}, rp::system("zirivirid::hud::update_hud", update_hud));
    if (fps_counter) app.init_resource<FpsCounter>();
}

}  // namespace zirivirid::hud
