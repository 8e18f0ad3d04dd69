// One frame of the editor workspace's interactive layout (15 views with
// empty bodies, four tab groups) at 1280 x 800 in a Dear ImGui context
// without a window: commands applied, the tile tree laid out and drawn, the
// markers kept and the draw data made, without any GPU submission (target
// at most 1 ms a frame). Reports the allocations per warmed-up frame.

#include "allocation_counter.hpp"

#include "test_support/editor/headless_gui.hpp"
#include "test_support/editor/workspace_fixture.hpp"

#include <tarquen_editor/editor_style.hpp>
#include <tarquen_editor/workspace/draw.hpp>

#include <benchmark/benchmark.h>

#include <imgui.h>

namespace {

namespace rp = render_platform::app;
using tarquen_editor::workspace::ViewerWorkspace;

void BM_WorkspaceFrame(benchmark::State& state) {
    tarquen_editor::testing::WorkspaceApp app;
    rp::World& world = app.world();
    world.insert_resource(tarquen_editor::EditorStyle{});
    ViewerWorkspace workspace = ViewerWorkspace::from_layout(tarquen_editor::testing::interactive_layout(), world);
    const rp::Entity window = world.spawn();
    tarquen_editor::testing::HeadlessGui gui;
    ImGui::GetIO().DisplaySize = ImVec2(1280.0f, 800.0f);
    const tarquen_editor::workspace::Rect region{0.0f, 0.0f, 1280.0f, 800.0f};
    const auto frame = [&] {
        ImGui::GetIO().MousePos = ImVec2(400.0f, 300.0f);
        ImGui::NewFrame();
        tarquen_editor::workspace::draw_workspace(&workspace, region, window, world);
        ImGui::Render();
        benchmark::DoNotOptimize(ImGui::GetDrawData()->TotalVtxCount);
    };
    for (int warm = 0; warm < 10; ++warm) frame();
    bench::report_allocations(state, frame);
    for (auto _ : state) frame();
}
BENCHMARK(BM_WorkspaceFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
