/*
 * Gives each test its own GPU context and application; the fixture shares the context with the
 * render plug-in, so the validation messages left by drawing can be read at the end. A test puts
 * images, meshes and materials into the asset stores, spawns entities holding their handles, and
 * calls `capture`, which runs the frame and returns the picture. The free functions then check its
 * bytes.
 */
#pragma once

// An application with the render step on a validated lavapipe device; a test
// fails on any validation message. Scenes are a few meshes seen by cameras
// drawing into small image targets, read back through screenshots.

#include <render_platform/render/camera.hpp>
#include <render_platform/render/color.hpp>
#include <render_platform/render/image.hpp>
#include <render_platform/render/light.hpp>
#include <render_platform/render/material.hpp>
#include <render_platform/render/mesh.hpp>
#include <render_platform/render/render_plugin.hpp>
#include <render_platform/render/screenshot.hpp>

#include <render_platform/app/app.hpp>
#include <render_platform/app/asset_plugin.hpp>
#include <render_platform/app/render_layers.hpp>
#include <render_platform/app/transform.hpp>
#include <render_platform/app/visibility.hpp>

#include <render_platform/gpu/context.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace render_platform::render::testing {

inline std::shared_ptr<gpu::GpuContext> validated_context() {
    gpu::ContextOptions options;
    options.label = "render-test";
    options.validation = true;
    return std::shared_ptr<gpu::GpuContext>(gpu::GpuContext::create(options));
}

class RenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        context = validated_context();
        app.add_plugins(app::TransformPlugin(), app::VisibilityPlugin());
        RenderPlugin plugin;
        // Set before the plug-in is moved into the application: drawing has to go through this
        // context for its messages to reach `TearDown`.
        plugin.context = context;
        app.add_plugins(std::move(plugin));
    }
    void TearDown() override {
        context->poll(true);
        EXPECT_EQ(context->validation_messages(), std::vector<std::string>{});
    }

    app::World& world() { return app.world(); }

    app::Handle<Image> target(std::uint32_t width, std::uint32_t height, TextureFormat format = TextureFormat::rgba8_unorm_srgb) {
        return assets<Image>().add(Image::target(width, height, format));
    }
    template <class T>
    app::Assets<T>& assets() {
        return world().resource_mut<app::Assets<T>>().bypass_change_detection();
    }
    app::Handle<StandardMaterial> material(const Eigen::Vector4f& color, bool double_sided = false) {
        StandardMaterial m;
        m.base_color = color;
        m.double_sided = double_sided;
        return assets<StandardMaterial>().add(std::move(m));
    }
    app::Entity spawn_mesh(Mesh mesh, app::Handle<StandardMaterial> material, const app::Transform& transform,
                           const app::RenderLayers& layers = app::RenderLayers()) {
        return world().spawn(Mesh3d{assets<Mesh>().add(std::move(mesh))}, MeshMaterial3d<StandardMaterial>{std::move(material)},
                             transform, layers);
    }
    app::Entity spawn_camera(app::Handle<Image> image, const app::Transform& transform, const app::RenderLayers& layers = app::RenderLayers(),
                             Camera camera = Camera{}) {
        // Replaces whatever target the passed `camera` had; its other settings are kept.
        camera.target = ImageTarget{std::move(image)};
        return world().spawn(std::move(camera), Camera3d{}, transform, layers);
    }

    /// Runs one frame with a screenshot of `image` and returns what its observer got.
    Image capture(const app::Handle<Image>& image) {
        // Filled by the observer through a reference, so the capture has to arrive within the
        // single update below; otherwise the checks fail and a default image is returned.
        std::optional<Image> got;
        const app::Entity shot = world().spawn(Screenshot::image(image));
        world().add_observer(app::observer("test::screenshot", [&got](app::Trigger<ScreenshotCaptured> captured) {
                                 got = captured.event().image;
                             }),
                             {shot});
        app.update();
        EXPECT_FALSE(world().is_alive(shot));
        EXPECT_TRUE(got.has_value());
        return got.value_or(Image{});
    }

    // Declared before `app`, so the fixture's share outlives the application.
    std::shared_ptr<gpu::GpuContext> context;
    app::App app;
};

using Rgba = std::array<std::uint8_t, 4>;

// Needs tightly packed rows of four one-byte channels, and `x` and `y` inside the image. With a
// width of 64, pixel (3, 2) starts at (2 * 64 + 3) * 4 = 524.
inline Rgba pixel(const Image& image, std::uint32_t x, std::uint32_t y) {
    const std::size_t at = (std::size_t{y} * image.width + x) * 4;
    return {image.data[at], image.data[at + 1], image.data[at + 2], image.data[at + 3]};
}

/// The largest difference of one channel of one pixel between two images
/// of one size; images of different sizes differ by 255.
inline int largest_difference(const Image& a, const Image& b) {
    EXPECT_EQ(a.data.size(), b.data.size());
    // The expectation above only records a failure and goes on, so this return keeps the loop from
    // indexing past a shorter `b`.
    if (a.data.size() != b.data.size()) return 255;
    int worst = 0;
    for (std::size_t i = 0; i < a.data.size(); ++i) worst = std::max(worst, std::abs(int(a.data[i]) - int(b.data[i])));
    return worst;
}

// The byte expected in an 8-bit sRGB target, rounded to nearest: an encoded value of 0.5 gives
// 127.5 and so 128. The encoded value must lie in 0 to 1 to fit.
inline std::uint8_t srgb_byte(float linear) {
    return static_cast<std::uint8_t>(std::lround(srgb_encode(linear) * 255.0f));
}

// Turns -Z, the viewing direction, onto `forward` by the shortest arc, so the roll follows from
// that arc. Looking along +X is a quarter turn about the Y axis and keeps Y up. `forward` may have
// any length but zero.
inline app::Transform looking(const Eigen::Vector3f& from, const Eigen::Vector3f& forward) {
    app::Transform t = app::Transform::from_translation(from);
    t.rotation = Eigen::Quaternionf::FromTwoVectors(-Eigen::Vector3f::UnitZ(), forward.normalized());
    return t;
}

}  // namespace render_platform::render::testing
