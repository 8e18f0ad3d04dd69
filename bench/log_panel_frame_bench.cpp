// One frame of the log panel with 10,000 entries in its history, in a
// Dear ImGui context without a window (target at most 2 ms a frame), and
// the allocations of a warmed-up frame.

#include "allocation_counter.hpp"
#include "panel_frame.hpp"

#include "test_support/editor/headless_gui.hpp"

#include <tarquen_editor/editor_style.hpp>
#include <tarquen_editor/log/log_panel.hpp>
#include <tarquen_editor/log/log_panel_state.hpp>

#include <benchmark/benchmark.h>

#include <imgui.h>

#include <string>

namespace {

namespace rp = render_platform::app;
using namespace tarquen_editor::log;
using vorrik_log::facade::Level;

void BM_LogPanelFrame(benchmark::State& state) {
    rp::World world;
    world.insert_resource(tarquen_editor::EditorStyle{});
    world.insert_resource(AppLogResource{make_log_record_queue(100), std::nullopt, std::nullopt});
    LogPanelState history;
    // Fills the history exactly to its capacity, so nothing has to be dropped. Records 0, 4, 8 and
    // so on are warnings: 2,500 of 10,000.
    for (std::size_t i = 0; i < LogPanelState::history_capacity; ++i) {
        auto record = vorrik_log::sink::LogRecord::synthetic(i % 4 == 0 ? Level::warn : Level::info, "bench",
                                                             "record " + std::to_string(i));
        record.fields = "body = 7 world = 2";
        history.push(std::move(record));
    }
    // The panel is handed only the world, so the history has to be stored there before the first
    // frame.
    world.insert_resource(std::move(history));
    const rp::Entity entity = world.spawn();
    tarquen_editor::testing::HeadlessGui gui;
    // No window supplies a size, so it is set by hand. This must follow the creation of gui, since
    // GetIO needs a current context.
    ImGui::GetIO().DisplaySize = ImVec2(800.0f, 600.0f);
    const auto frame = [&] {
        bench::panel_frame([&] {
            tarquen_editor::view::ViewContext context{tarquen_editor::view::ViewIdentity(LogPanel::kIdentity),
                                                      tarquen_editor::view::ViewId(1), entity, entity, world, false};
            // The panel object is made anew each frame, so what lasts between frames lives in the
            // world and the ImGui context.
            LogPanel{}.draw_raw(context);
        });
    };
    // The first frames let the layout settle and buffers grow, so neither the times nor the
    // allocation count include them.
    for (int warm = 0; warm < 10; ++warm) frame();
    for (auto _ : state) frame();
    bench::report_allocations(state, frame);
}
BENCHMARK(BM_LogPanelFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
