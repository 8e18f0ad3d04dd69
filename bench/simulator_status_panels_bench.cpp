// One frame of the Simulation Flags, Metrics and Statistics panels, every
// section open, on a 30-link chain with 30 motors and 10 sensors over 4
// stepped worlds, in a Dear ImGui context without a window (target at most
// 2 ms a frame), and the allocations of a warmed-up frame.

#include "allocation_counter.hpp"

#include <zirivirid/ui/flags.hpp>
#include <zirivirid/ui/metrics.hpp>
#include <zirivirid/ui/statistics.hpp>

#include <rararerud/asset/loader.hpp>
#include <rararerud/compiler.hpp>
#include <rararerud/loader.hpp>
#include <rararerud/rararerud.hpp>
#include <rararerud_core/pipeline/constraints/constraints.hpp>
#include <test_support/chain_mjcf.hpp>
#include <test_support/headless_imgui.hpp>

#include <benchmark/benchmark.h>

#include <imgui.h>

#include <array>
#include <span>
#include <string>

namespace {

namespace rp = render_platform::app;
namespace view = tarquen_editor::view;

// Times the drawing of three status panels over one simulation that has already been stepped. The
// chain is parsed from text, compiled and stepped once, then moved into the app world as a
// resource, where the panels read it. Each frame opens one window per panel, forces its headers
// open and draws it. The report flag has to be set before the step, since it is the step that
// leaves the report the benchmark checks for.
rararerud::rararerud::RarareRud stepped_chain() {
    const std::string text = test_support::chain_mjcf(30, 30, 10);
    // This is a view of the text's storage, so the string has to outlive the load below.
    const std::span bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    rararerud::rararerud::RarareRud sim;
    sim.set_model(rararerud::compiler::compile_tsd(
        rararerud::loader::TsdLoaderFromBuf{std::nullopt, bytes, rararerud::loader::SceneFormat::Mjcf}.try_load(),
        rararerud::asset::Loader{}));
    // What the viewer's spawn turns on: the constraint reports the Metrics panel shows.
    sim.model_mut()->components_mut().get_mut<rararerud_core::pipeline::constraints::ConstraintsReportModel>().flag = 1;
    // The worlds are allocated before the step, so that they have stepped state when the panels
    // draw them.
    for (int world = 0; world < 4; ++world) sim.alloc_instance();
    sim.step();
    return sim;
}

void BM_SimulatorStatusPanelsFrame(benchmark::State& state) {
    rp::World world;
    world.insert_resource(stepped_chain());
    const auto& first = world.resource<rararerud::rararerud::RarareRud>().instances.items.front().state.components;
    // Without the report the timing would cover an almost empty panel, so the run ends with an
    // error instead.
    if (first.find<rararerud_core::pipeline::constraints::SolveConstraintsReport>() == nullptr) {
        state.SkipWithError("the step left no solve report: the Metrics panel would draw nothing");
        return;
    }
    const rp::Entity entity = world.spawn();
    vorrik_utils::testing::HeadlessImGui gui(800.0f, 600.0f);
    const zirivirid::ui::flags::FlagsInspector flags;
    const zirivirid::ui::metrics::MetricsInspector metrics;
    const zirivirid::ui::statistics::StatisticsInspector statistics;
    // The view pointer does not own its panel; the three inspectors above outlive the array. Slots
    // of the header list left out of an initializer are null: flags has one name and three nulls,
    // which the frame skips.
    struct Panel {
        const view::View* view;
        const char* window;
        std::array<const char*, 4> open;
    };
    const std::array<Panel, 3> panels{Panel{&flags, "flags", {"Gravity"}},
                                      Panel{&metrics, "metrics", {"ImplicitConstraints", "###Equality", "###Unilateral"}},
                                      Panel{&statistics, "statistics", {}}};
    const auto frame = [&] {
        ImGui::NewFrame();
        float x = 0.0f;
        for (const Panel& panel : panels) {
            // Windows start at 0, 260 and 520, so the last ends at 780, inside the 800-wide
            // display.
            ImGui::SetNextWindowPos(ImVec2(x, 0.0f));
            ImGui::SetNextWindowSize(ImVec2(260.0f, 600.0f));
            x += 260.0f;
            ImGui::Begin(panel.window, nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
            for (const char* header : panel.open) {
                // The open state lives in the current window's storage under an ID hashed from its
                // ID stack, so this must come after Begin and before the panel draws its headers.
                // For an ID with ###, the hash ignores any label text before the marks.
                if (header != nullptr) ImGui::GetStateStorage()->SetInt(ImGui::GetID(header), 1);
            }
            view::ViewContext context{view::ViewIdentity("bench::panel"), view::ViewId(1), entity, entity, world, false};
            panel.view->draw(context);
            ImGui::End();
        }
        ImGui::Render();
        benchmark::DoNotOptimize(ImGui::GetDrawData()->TotalVtxCount);
    };
    // The first frames create windows and grow the draw buffers; running them here keeps that out
    // of the timing and the allocation count.
    for (int warm = 0; warm < 10; ++warm) frame();
    for (auto _ : state) frame();
    bench::report_allocations(state, frame);
}
BENCHMARK(BM_SimulatorStatusPanelsFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
