/*
 * Checks that the diagnostics plugin records one render time for each update when a device exists.
 * The test adds the plugin, draws a box for three frames and reads the stored measurement after
 * each one.
 */
#include "test_support/render_fixture.hpp"

#include <render_platform/render/render_diagnostics.hpp>

#include <render_platform/app/diagnostics.hpp>

#include <optional>

namespace render_platform::render {
namespace {

using testing::RenderTest;

class RenderDiagnosticsTest : public RenderTest {
protected:
    // Looks the diagnostic up again on each call and dereferences it unchecked, so the plugin has
    // to be added before the first call.
    const app::Diagnostic& cpu_time() { return *world().resource<app::DiagnosticsStore>().get(RenderDiagnosticsPlugin::cpu_time()); }
};

TEST_F(RenderDiagnosticsTest, EachFrameWithADeviceMeasuresTheRenderStepOnce) {
    app.add_plugins(RenderDiagnosticsPlugin());
    EXPECT_EQ(cpu_time().suffix(), "ms");
    EXPECT_FALSE(cpu_time().value());
    spawn_mesh(Mesh::cuboid(1, 1, 1), material({1.0f, 0.0f, 0.0f, 1.0f}), app::Transform::from_xyz(0, 0, 0));
    spawn_camera(target(32, 32), app::Transform::from_xyz(0, 0, 5));
    std::optional<app::Clock::Instant> last;
    for (std::size_t frame = 1; frame <= 3; ++frame) {
        app.update();
        // The history grows by exactly one entry an update, so a step measured twice or skipped
        // shows at once.
        EXPECT_EQ(cpu_time().history_len(), frame);
        const app::DiagnosticMeasurement measured = *cpu_time().measurement();
        // The step draws and waits for the GPU: it takes time.
        EXPECT_GT(measured.value, 0.0);
        // The first frame has no predecessor to compare with.
        if (last) {
            EXPECT_GT(measured.time, *last);
        }
        last = measured.time;
    }
}

}  // namespace
}  // namespace render_platform::render
