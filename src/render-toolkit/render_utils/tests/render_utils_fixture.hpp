#pragma once

// An application with the render step on a validated lavapipe device and
// the render utilities over the override core on that same device; a test
// fails on any validation message.

#include <render_toolkit/render_utils/plugin.hpp>

#include <render_platform/render/camera.hpp>
#include <render_platform/render/image.hpp>
#include <render_platform/render/render_plugin.hpp>

#include <render_platform/app/app.hpp>
#include <render_platform/app/assets.hpp>
#include <render_platform/app/transform.hpp>
#include <render_platform/app/visibility.hpp>

#include <render_platform/gpu/context.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace render_toolkit::render_utils::testing {

namespace app = render_platform::app;
namespace gpu = render_platform::gpu;
namespace rr = render_platform::render;

class RenderUtilsTest : public ::testing::Test {
protected:
    /// Builds the application; call at the start of each test.
    void start(bool enable_export) {
        gpu::ContextOptions options;
        options.label = "render-utils-test";
        options.validation = true;
        context = std::shared_ptr<gpu::GpuContext>(gpu::GpuContext::create(options));
        app.add_plugins(app::TransformPlugin(), app::VisibilityPlugin());
        rr::RenderPlugin render;
        render.context = context;
        app.add_plugins(std::move(render));
        RenderUtilsPlugin utils;
        utils.enable_export = enable_export;
        utils.core.shard_count = 1;
        app.add_plugins(std::move(utils));
    }
    void TearDown() override {
        if (!context) return;
        if (!context->device_lost()) context->poll(true);
        EXPECT_EQ(context->validation_messages(), std::vector<std::string>{});
    }

    app::World& world() { return app.world(); }
    app::Handle<rr::Image> target(std::uint32_t width, std::uint32_t height) {
        return world().resource_mut<app::Assets<rr::Image>>().bypass_change_detection().add(rr::Image::target(width, height));
    }
    const rr::Image* image(const app::Handle<rr::Image>& handle) { return world().resource<app::Assets<rr::Image>>().get(handle); }

    std::shared_ptr<gpu::GpuContext> context;
    app::App app;
};

}  // namespace render_toolkit::render_utils::testing
