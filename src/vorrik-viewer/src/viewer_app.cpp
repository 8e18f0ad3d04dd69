/*
 * Hands the caller's model, states and step hook to the running simulator and covers the screen
 * while a scene loads. Set-up parks the model in the overlay resource, a system run on each update
 * queues its spawn after one held frame, and the spawn callback hides the overlay, attaches the
 * hook and writes the states. Model, hook and states are moved out as they are used, so a later
 * scene gets none that were already spent. Shared pointers link the closures to the app object:
 * one keeps the first panic message, the other the flag of a refused step.
 */
#include <vorrik_viewer/viewer/viewer_app.hpp>

#include <vorrik_viewer/viewer/platform/native.hpp>
#include <vorrik_viewer/viewer/transform_sync.hpp>

#include <zirivirid/command/scene_commands.hpp>
#include <zirivirid/event.hpp>
#include <zirivirid/io/scene_loading_state.hpp>

#include <tarquen_editor/editor.hpp>
#include <tarquen_editor/editor_plugin.hpp>
#include <tarquen_editor/files/file_explorer_plugin.hpp>
#include <tarquen_editor/viewport_components.hpp>

#include <render_platform/app/app_exts.hpp>
#include <render_platform/app/observer.hpp>
#include <render_platform/app/system.hpp>
#include <render_platform/window/gui_plugin.hpp>
#include <vorrik_log/log.hpp>

#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <numbers>
#include <utility>
#include <variant>

namespace vorrik_viewer::viewer {

namespace rp = render_platform::app;

namespace {

constexpr float kSpinnerSize = 28.0f;

/// The caller's step hook on the viewer's world; a refusal is noted for the
/// viewer to pause.
class ForwardedStepHook final : public rararerud::rararerud::BeforeStep {
public:
    // `refused` has to be the very flag that the pause system polls; a separate one would be
    // raised and never noticed.
    ForwardedStepHook(std::shared_ptr<rararerud::rararerud::BeforeStep> hook, std::shared_ptr<bool> refused)
        : hook_(std::move(hook)), refused_(std::move(refused)) {}

    bool before_step(const rararerud_core::model::Model& model, rararerud_core::data::InstanceState& state) override {
        // The inner hook's answer is passed on unchanged. The flag is only raised here and lowered
        // by the pause system, so several refusals between two polls lead to one pause.
        if (hook_->before_step(model, state)) return true;
        *refused_ = true;
        return false;
    }

private:
    std::shared_ptr<rararerud::rararerud::BeforeStep> hook_;
    std::shared_ptr<bool> refused_;
};

/// An arc three quarters round, turning with the GUI's clock.
void spinner(float size) {
    // The position is read first because Dummy, which reserves the space in the layout, moves the
    // cursor on. Draw list calls reserve nothing themselves.
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImGui::Dummy(ImVec2(size, size));
    const float radius = size * 0.5f - 2.0f;
    const ImVec2 centre(at.x + size * 0.5f, at.y + size * 0.5f);
    // Six radians a second, so one turn takes about 1.05 seconds whatever the frame rate.
    const float start = static_cast<float>(ImGui::GetTime()) * 6.0f;
    ImDrawList& draw = *ImGui::GetWindowDrawList();
    draw.PathArcTo(centre, radius, start, start + 1.5f * std::numbers::pi_v<float>, 24);
    draw.PathStroke(ImGui::GetColorU32(ImGuiCol_Text), 0, 3.0f);
}

}  // namespace

void ViewerToolbarButtons::draw(rp::World& world) const {
    const bool clicked = tarquen_editor::toolbar::tool_button(false, "\u2753");
    // IsItemHovered asks about the last item submitted, so it must directly follow the button, and
    // it comes before the early return so that hovering alone shows the tooltip.
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("Open guide");
    if (!clicked) return;
    // A world without the resource falls back to a default ViewerGuide, so the opener still
    // decides the outcome and a failure ends as a warning.
    const auto* guide = world.get_resource<platform::native::ViewerGuide>();
    const std::optional<std::string> error =
        platform::native::open_web_viewer_guide(guide != nullptr ? *guide : platform::native::ViewerGuide{});
    if (error) vorrik_log::warn(kLogTarget, "Failed to open web viewer guide: {}", *error);
}

// Runs on every update. After set-up with a model, the first update clears the hold, the second
// takes the model and queues the spawn, and later ones find nothing to do. The held frame lets the
// overlay appear before the spawn begins.
void queue_pending_initial_scene(rp::World& world) {
    rp::Mut<ViewerLoadingOverlay> overlay = world.resource_mut<ViewerLoadingOverlay>();
    if (overlay.read().hold_one_frame) {
        overlay->hold_one_frame = false;
        return;
    }
    if (!overlay.read().pending_model) return;
    rararerud_core::model::Model model = std::move(*overlay->pending_model);
    // Moving the value out leaves the optional engaged with a moved-from model; without the reset
    // the next update would queue that one too.
    overlay->pending_model.reset();
    world.commands().queue(zirivirid::command::SpawnSceneFromModel{{}, std::nullopt, std::move(model)});
}

// Two independent flags can ask for the overlay: the viewer's own, raised at set-up for the
// initial model, and the simulator's loading state. Either resource may be absent. Outside a GUI
// frame nothing is drawn, since ImGui's window calls need an open frame.
void draw_loading_overlay(rp::World& world) {
    const auto* overlay = world.get_resource<ViewerLoadingOverlay>();
    const auto* loading = world.get_resource<zirivirid::io::SceneLoadingState>();
    const bool shown = (overlay != nullptr && overlay->visible) || (loading != nullptr && loading->loading);
    if (!shown || !world.contains_resource<render_platform::window::Gui>() || !render_platform::window::in_gui_frame()) return;
    const ImGuiViewport& screen = *ImGui::GetMainViewport();
    const ImVec2 max(screen.Pos.x + screen.Size.x, screen.Pos.y + screen.Size.y);
    ImGui::GetForegroundDrawList()->AddRectFilled(screen.Pos, max, IM_COL32(10, 16, 24, 168), 0.0f);
    // The pivot of one half puts the window's centre, not its corner, at the middle of the screen,
    // so it stays centred while it resizes itself to its content.
    ImGui::SetNextWindowPos(ImVec2(screen.Pos.x + screen.Size.x * 0.5f, screen.Pos.y + screen.Size.y * 0.5f), ImGuiCond_Always,
                            ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowBgAlpha(0.0f);
    constexpr ImGuiWindowFlags kArea = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoInputs | ImGuiWindowFlags_NoSavedSettings |
                                       ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoFocusOnAppearing |
                                       ImGuiWindowFlags_NoNav;
    if (ImGui::Begin("vorrik_viewer::loading_overlay", nullptr, kArea)) {
        // Above every panel the editor drew this frame.
        ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
        spinner(kSpinnerSize);
        ImGui::Dummy(ImVec2(0.0f, 10.0f));
        // The scale stays with the window until it is set again, hence the return to 1 before the
        // smaller line below.
        ImGui::SetWindowFontScale(1.4f);
        ImGui::TextUnformatted("Loading scene");
        ImGui::SetWindowFontScale(1.0f);
        ImGui::Dummy(ImVec2(0.0f, 4.0f));
        ImGui::TextUnformatted("Switching scenes may take a few seconds in the browser.");
    }
    // ImGui wants End after Begin even when Begin returned false, so it stays outside the branch.
    ImGui::End();
}

// The resources come first: the guide's site is read further down and the spawn system expects the
// overlay to exist. All that precedes the editor check applies to headless runs too; the rest
// needs the Editor resource.
void ViewerApp::configure_app(rp::App& app) {
    rp::World& world = app.world();
    world.init_resource<ViewerLoadingOverlay>();
    world.init_resource<platform::native::ViewerGuide>();
    app.add_systems(rp::Update{}, rp::system("vorrik_viewer::viewer::queue_pending_initial_scene", &queue_pending_initial_scene));
    // The closure owns a share of the failure slot. Later panics leave the first message in place.
    app.add_observer(rp::observer("vorrik_viewer::viewer::keep_first_failure",
                                  [failure = first_failure_](rp::Trigger<zirivirid::event::PanicEvent> panic) {
                                      if (!*failure) *failure = panic.event().message;
                                  }));
    // The editor, its panels and the file explorer come with the GUI group of
    // a windowed run; a headless run still roots an explorer at set-up.
    if (!app.is_plugin_added<tarquen_editor::TarquenEditorPlugin>()) {
        rp::add_plugin_if_not<tarquen_editor::files::FileExplorerPlugin>(app);
        return;
    }
    // Playing, paused unless asked to play: the step control works at once.
    world.resource_mut<tarquen_editor::Editor>()->play_state = tarquen_editor::PlayState::Playing;
    world.resource_mut<tarquen_editor::Editor>()->paused = !play_;
    world.insert_resource(tarquen_editor::WindowUpdateSettings::game());
    // Without a guide address the button could only report that it has none.
    if (!world.resource<platform::native::ViewerGuide>().site.empty())
        tarquen_editor::toolbar::register_editor_toolbar_item<ViewerToolbarButtons>(app);
    // The hook is still held here, since it is moved out only when a scene spawns. Without a hook
    // no step can be refused, so the system is left out.
    if (before_step_) {
        app.add_systems(rp::Update{}, rp::system("vorrik_viewer::viewer::pause_after_refused_step", [refused = step_refused_](rp::World& inner) {
                            // Reading and clearing in one go makes a refusal pause once; a flag
                            // left raised would pause again after each resume.
                            if (!std::exchange(*refused, false)) return;
                            // The call toggles, so without this check a refusal in an already
                            // paused editor would set it running.
                            if (!inner.resource<tarquen_editor::Editor>().paused) tarquen_editor::EditorApp::invert_pause_state(inner);
                        }));
    }
    app.add_systems(rp::Update{}, rp::system("vorrik_viewer::viewer::draw_loading_overlay", &draw_loading_overlay)
                                      .after("tarquen_editor::main_gui"));
}

void ViewerApp::setup(rp::World& world) {
    platform::native::setup_viewer(world);
    // Exchange leaves an empty optional behind, where a plain move would leave one that still
    // claims to hold a model.
    std::optional<rararerud_core::model::Model> model = std::exchange(model_, std::nullopt);
    if (!model) return;
    rp::Mut<ViewerLoadingOverlay> overlay = world.resource_mut<ViewerLoadingOverlay>();
    overlay->pending_model = std::move(model);
    overlay->hold_one_frame = true;
    overlay->visible = true;
}

void ViewerApp::on_scene_spawned(zirivirid::app::SceneSpawnedContext& context) {
    if (rp::Mut<ViewerLoadingOverlay> overlay = context.world.get_resource_mut<ViewerLoadingOverlay>()) overlay->visible = false;
    // The spawn brought the system camera and the scene's cameras: every
    // viewport resolves its binding again.
    for (rp::Mut<tarquen_editor::viewport::ViewportCameraBinding> binding :
         context.world.query<tarquen_editor::viewport::ViewportCameraBinding>())
        binding.set_changed();
    // Only the initial scene's first world is the caller's.
    if (before_step_ && !context.sim.instances.items.empty()) {
        context.sim.instances.items.front().step_hooks.push_back(
            std::make_unique<ForwardedStepHook>(std::exchange(before_step_, nullptr), step_refused_));
    }
    // Taken at the first spawn, so scenes opened later keep their own states.
    std::optional<sync_data::ManagedViewerSyncData> sync = std::exchange(sync_data_, std::nullopt);
    if (!sync) return;
    // std::get throws when another alternative is held, so a new kind of sync data needs its own
    // branch here.
    auto& world_data = std::get<sync_data::ManagedViewerSyncData::WorldData>(sync->data);
    vorrik_log::info(kLogTarget, "Syncing managed data to scene using WorldData flow");
    // The count has to be logged before the next statement moves the states away.
    vorrik_log::debug(kLogTarget, "Applying {} WorldData instances", world_data.states.size());
    const transform_sync::ApplyResult applied = transform_sync::apply_world_data(std::move(world_data.states), context.sim);
    // The string alternative carries the reason for a failure. It is logged and the spawned scene
    // stays open.
    if (const auto* message = std::get_if<std::string>(&applied))
        vorrik_log::error(kLogTarget, "Failed to sync managed data: {}", *message);
}

// Commands recorded while play stops take effect only when the queue is applied. The control
// object is a temporary, so its hold on both resources ends before that happens.
void ViewerApp::on_panic(rp::World& world) {
    rp::CommandQueue queue;
    tarquen_editor::EditorAppCtrlParams(world.resource_mut<tarquen_editor::Editor>(),
                                        world.resource_mut<tarquen_editor::WindowUpdateSettings>(), rp::Commands(queue, world))
        .stop_play();
    world.apply_commands(queue);
}

}  // namespace vorrik_viewer::viewer
