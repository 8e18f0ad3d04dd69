// One GUI frame with the simulator's panels all visible, each in a window
// of its own, over the 30-link robot with 30 actuators and 10 sensors in
// 4 worlds (target at most 2 ms a frame), and the allocations of a
// warmed-up frame. A panel joins the frame by adding its type to `Panels`;
// its collapsing headers are opened by `OpenHeaders`.

#include "allocation_counter.hpp"
#include "test_support/simulator/panel_scene.hpp"
#include "thirty_link_robot.hpp"

#include <zirivirid/ui/actuator.hpp>
#include <zirivirid/ui/contacts.hpp>
#include <zirivirid/ui/dof.hpp>
#include <zirivirid/ui/flags.hpp>
#include <zirivirid/ui/joint.hpp>
#include <zirivirid/ui/metrics.hpp>
#include <zirivirid/ui/sensors.hpp>
#include <zirivirid/ui/statistics.hpp>

#include <rararerud/rararerud.hpp>
#include <rararerud_core/pipeline/constraints/constraints.hpp>
#include <render_platform/app/world.hpp>
#include <tarquen_editor/editor.hpp>
#include <tarquen_editor/editor_style.hpp>
#include <test_support/headless_imgui.hpp>

#include <benchmark/benchmark.h>

#include <imgui.h>

#include <fmt/format.h>

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace {

namespace rp = render_platform::app;
namespace view = tarquen_editor::view;

/// The collapsing headers of a panel held open, so every section is drawn.
template <class V>
struct OpenHeaders {
    static constexpr std::array<const char*, 0> kIds{};
};
template <>
struct OpenHeaders<zirivirid::ui::flags::FlagsInspector> {
    static constexpr std::array kIds{"Gravity"};
};
template <>
struct OpenHeaders<zirivirid::ui::metrics::MetricsInspector> {
    static constexpr std::array kIds{"ImplicitConstraints", "###Equality", "###Unilateral"};
};

/// The panels drawn in every frame, in this order.
template <class... Views>
struct Panels {
    static void draw(rp::World& world, rp::Entity entity) {
        float x = 0.0f;
        (draw_one<Views>(world, entity, x), ...);
    }

    template <class V>
    static void draw_one(rp::World& world, rp::Entity entity, float& x) {
        // Side by side and tall enough that nothing scrolls out of view.
        ImGui::SetNextWindowPos(ImVec2(x, 0.0f));
        ImGui::SetNextWindowSize(ImVec2(400.0f, 2000.0f));
        ImGui::Begin(V::kTitle.data(), nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
        view::ViewContext context{view::ViewIdentity(V::kIdentity), view::ViewId(1), entity, entity, world, false};
        // The panel frame `draw_raw` gives, with the headers opened inside it.
        view::draw_panel_frame(context, true, [&context] {
            for (const char* id : OpenHeaders<V>::kIds) ImGui::GetStateStorage()->SetInt(ImGui::GetID(id), 1);
            V{}.draw(context);
        });
        ImGui::End();
        x += 400.0f;
    }
};

using SimulatorPanels = Panels<zirivirid::ui::joint::Joint, zirivirid::ui::dof::DofInspector, zirivirid::ui::actuator::Actuator,
                               zirivirid::ui::sensors::Sensors, zirivirid::ui::contacts::ContactsInspector,
                               zirivirid::ui::flags::FlagsInspector, zirivirid::ui::metrics::MetricsInspector,
                               zirivirid::ui::statistics::StatisticsInspector>;

/// The robot with a motor on each of its 30 joints (every other one with a
/// control range) and a frame-position sensor on each of its first 10 links.
rararerud_core::model::Model robot_with_controls() {
    const std::string text = bench::thirty_link_urdf(false);
    const std::span bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    tarquen_scene_descriptor::World world =
        rararerud::loader::TsdLoaderFromBuf{std::nullopt, bytes, rararerud::loader::SceneFormat::Urdf}.try_load();
    for (int i = 1; i <= bench::kThirtyLinks; ++i) {
        const std::string joint = fmt::format("j{}", i);
        auto motor = zirivirid::testing::motor_on(joint.c_str());
        if (i % 2 == 0) motor.ctrlrange = tarquen_scene_descriptor::physics::Range{-1.0f, 1.0f};
        world.actuators.push_back(std::move(motor));
    }
    for (int i = 1; i <= 10; ++i) {
        const std::string link = fmt::format("l{}", i);
        auto sensor = zirivirid::testing::position_of(link.c_str());
        sensor.name = fmt::format("p{}", link);
        world.sensors.frame.push_back(std::move(sensor));
    }
    return rararerud::compiler::compile_tsd(std::move(world), rararerud::asset::Loader{});
}

void BM_SimulatorPanelsFrame(benchmark::State& state) {
    rp::World world;
    world.insert_resource(tarquen_editor::EditorStyle{});
    world.insert_resource(tarquen_editor::Editor{.play_state = tarquen_editor::PlayState::Playing, .paused = true});
    rararerud::rararerud::RarareRud sim = zirivirid::testing::simulation(robot_with_controls());
    // What the viewer's spawn turns on: the constraint reports the Metrics panel shows.
    sim.model_mut()->components_mut().get_mut<rararerud_core::pipeline::constraints::ConstraintsReportModel>().flag = 1;
    for (int i = 1; i < 4; ++i) sim.alloc_instance();
    world.insert_resource(std::move(sim));
    const rp::Entity entity = world.spawn();
    vorrik_utils::testing::HeadlessImGui gui(3200.0f, 2000.0f);
    const auto frame = [&] {
        ImGui::NewFrame();
        SimulatorPanels::draw(world, entity);
        ImGui::Render();
        benchmark::DoNotOptimize(ImGui::GetDrawData()->TotalVtxCount);
    };
    // The Contacts panel switches the force report on; a step then fills it.
    frame();
    world.resource_mut<rararerud::rararerud::RarareRud>()->step();
    for (int warm = 0; warm < 10; ++warm) frame();
    const auto& first = world.resource<rararerud::rararerud::RarareRud>().instances.items.front().state.components;
    if (first.find<rararerud_core::pipeline::constraints::SolveConstraintsReport>() == nullptr) {
        state.SkipWithError("the step left no solve report: the Metrics panel would draw nothing");
        return;
    }
    for (auto _ : state) frame();
    bench::report_allocations(state, frame);
}
BENCHMARK(BM_SimulatorPanelsFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
