/*
 * Runs an app whose render plugin finds no Vulkan driver and checks what still works. Each test
 * puts a NoDriver on the stack before it builds the App, since the environment must change before
 * the plugin looks for a driver. Assets, cameras and requests can then be added and frames
 * updated, while the device and what depends on it stay absent.
 */
#include <render_platform/render/camera.hpp>
#include <render_platform/render/image.hpp>
#include <render_platform/render/render_device.hpp>
#include <render_platform/render/render_diagnostics.hpp>
#include <render_platform/render/render_plugin.hpp>
#include <render_platform/render/screenshot.hpp>
#include <render_platform/render/target_reads.hpp>

#include <render_platform/app/app.hpp>
#include <render_platform/app/assets.hpp>
#include <render_platform/app/diagnostics.hpp>
#include <render_platform/app/transform.hpp>
#include <render_platform/app/visibility.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace render_platform::render {
namespace {

// Points the Vulkan loader at a driver list that does not exist, for the
// length of a scope.
class NoDriver {
public:
    // The old value is copied into a string before setenv runs, because setenv may invalidate the
    // pointer that getenv returned. An empty optional records that the variable was not set at
    // all.
    NoDriver() {
        for (const char* name : {"VK_ICD_FILENAMES", "VK_DRIVER_FILES"}) {
            const char* old = std::getenv(name);
            saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
            setenv(name, "/nonexistent/no_driver.json", 1);
        }
    }
    ~NoDriver() {
        for (const auto& [name, value] : saved_) {
            if (value) {
                setenv(name, value->c_str(), 1);
            } else {
                // A variable that was unset is removed again; setting it to an empty string would
                // leave a different environment behind.
                unsetenv(name);
            }
        }
    }

private:
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

TEST(NoDevice, WithoutADriverTheStoresWorkAndNothingIsDrawn) {
    // Declared before the app, so it is destroyed after it: the variables keep pointing nowhere
    // for the app's whole life.
    NoDriver no_driver;
    app::App app;
    app.add_plugins(app::TransformPlugin(), app::VisibilityPlugin(), RenderPlugin());
    EXPECT_FALSE(app.world().contains_resource<RenderDevice>());
    auto& images = app.world().resource_mut<app::Assets<Image>>().bypass_change_detection();
    const app::Handle<Image> image = images.add(Image::target(8, 8));
    Camera camera;
    camera.target = ImageTarget{image};
    app.world().spawn(camera);
    const app::Entity shot = app.world().spawn(Screenshot::image(image));
    app.update();
    app.update();
    // The request stays pending. With a device, one update serves a screenshot and despawns its
    // entity.
    EXPECT_TRUE(app.world().is_alive(shot));
    EXPECT_NE(app.world().resource<app::Assets<Image>>().get(image), nullptr);
    // No step empties the reads, so no reader may gather them.
    EXPECT_FALSE(app.world().contains_resource<TargetReads>());
}

TEST(NoDevice, TheRenderStepMeasuresNothing) {
    NoDriver no_driver;
    app::App app;
    app.add_plugins(app::TransformPlugin(), app::VisibilityPlugin(), RenderPlugin(), RenderDiagnosticsPlugin());
    ASSERT_FALSE(app.world().contains_resource<RenderDevice>());
    app.update();
    app.update();
    EXPECT_EQ(app.world().resource<app::DiagnosticsStore>().get(RenderDiagnosticsPlugin::cpu_time())->history_len(), 0u);
}

}  // namespace
}  // namespace render_platform::render
