/*
 * Builds a renderer for a test, fills its world with meshes and cameras, and copies the resulting
 * images back to the CPU. `start` comes before the other helpers, because it creates the context
 * and adds the plugins whose resources they use. A test then spawns its scene, updates `app` to
 * draw a frame, and passes the handles collected in `Products` to `read`. Every device is created
 * with validation on, and `expect_validation_clean` compares the messages of them all with an
 * empty list.
 */
#pragma once

// An application with the render step and the override core on validated
// lavapipe devices (the shards' too); a test fails on any validation
// message. Products are read straight from the GPU images after a frame.

#include <basic_render/multi_view/camera.hpp>
#include <basic_render/multi_view/types.hpp>
#include <basic_render/overrides/mode.hpp>
#include <basic_render/plugin.hpp>
#include <basic_render/render/segmentation.hpp>
#include <basic_render/resolve.hpp>

#include "../src/batch_renderer.hpp"

#include <render_platform/render/camera.hpp>
#include <render_platform/render/image.hpp>
#include <render_platform/render/light.hpp>
#include <render_platform/render/material.hpp>
#include <render_platform/render/mesh.hpp>
#include <render_platform/render/render_assets.hpp>
#include <render_platform/render/render_plugin.hpp>

#include <render_platform/app/app.hpp>
#include <render_platform/app/transform.hpp>
#include <render_platform/app/visibility.hpp>

#include <render_platform/gpu/context.hpp>

#include <Eigen/Geometry>
#include <Eigen/LU>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace basic_render {
namespace app = render_platform::app;
namespace rr = render_platform::render;
namespace gpu = render_platform::gpu;
}  // namespace basic_render

namespace basic_render::testing {

inline gpu::ContextOptions validated(const char* label) {
    gpu::ContextOptions options;
    options.label = label;
    options.validation = true;
    return options;
}

/// A camera transform at `from` looking along `forward` (+Y up unless looking straight down).
inline app::Transform looking(const Eigen::Vector3f& from, const Eigen::Vector3f& forward) {
    app::Transform t = app::Transform::from_translation(from);
    // The shortest rotation that takes -Z, the camera's viewing direction, onto `forward`. The
    // vector may have any length but zero.
    t.rotation = Eigen::Quaternionf::FromTwoVectors(-Eigen::Vector3f::UnitZ(), forward.normalized());
    return t;
}

inline Eigen::Matrix4f view_from_world(const app::Transform& camera) {
    Eigen::Matrix4f world_from_view = Eigen::Matrix4f::Identity();
    // The affine part fills the upper three rows, and the identity leaves the last row at 0, 0, 0,
    // 1, so the matrix can be inverted. An unrotated camera at (0, 0, 5) maps the world origin to
    // (0, 0, -5).
    world_from_view.topRows<3>() = camera.compute_affine();
    return world_from_view.inverse();
}

/// The application and the helpers of the tests; `BatchTest` runs one per
/// test, tests comparing shard counts make several.
class BatchHarness {
public:
    // Call once per harness. The context is made here and shared with the render plugin, so that
    // the harness can later read images and messages from the same device the plugin draws with.
    void start(std::uint32_t shards = 1) {
        context = std::shared_ptr<gpu::GpuContext>(gpu::GpuContext::create(validated("batch-test")));
        app.add_plugins(app::TransformPlugin(), app::VisibilityPlugin());
        rr::RenderPlugin render;
        render.context = context;
        app.add_plugins(std::move(render));
        OverrideCorePlugin core;
        core.shard_count = shards;
        core.shard_options = validated("batch-shard");
        app.add_plugins(std::move(core));
    }
    void expect_validation_clean() {
        context->poll(true);
        EXPECT_EQ(context->validation_messages(), std::vector<std::string>{});
        // The shards' contexts keep their own messages, so a clean main context says nothing about
        // them. Comparing whole lists makes a failure print the messages.
        for (const auto& shard : world().resource<detail::BatchRenderer>().shard_contexts()) {
            shard->poll(true);
            EXPECT_EQ(shard->validation_messages(), std::vector<std::string>{});
        }
    }

    app::World& world() { return app.world(); }
    template <class T>
    app::Assets<T>& assets() {
        // Bypasses change detection, so that handing out the store does not in itself count as a
        // change to it.
        return world().resource_mut<app::Assets<T>>().bypass_change_detection();
    }
    app::Handle<rr::Image> image(std::uint32_t width, std::uint32_t height, rr::TextureFormat format) {
        return assets<rr::Image>().add(rr::Image::target(width, height, format));
    }
    app::Handle<rr::StandardMaterial> material(const Eigen::Vector4f& color = Eigen::Vector4f::Ones()) {
        rr::StandardMaterial m;
        m.base_color = color;
        return assets<rr::StandardMaterial>().add(std::move(m));
    }
    app::Handle<rr::Mesh> mesh(rr::Mesh m) { return assets<rr::Mesh>().add(std::move(m)); }

    /// A mesh drawn at `transform` by ordinary views (and, with per-world
    /// transforms, by batched ones), optionally tagged.
    app::Entity spawn_mesh(const app::Handle<rr::Mesh>& m, const app::Transform& transform, std::optional<std::uint32_t> tag = std::nullopt,
                           std::optional<app::Handle<rr::StandardMaterial>> mat = std::nullopt) {
        // Each call without a material adds a new white one, so two such meshes do not share a
        // material.
        if (!mat) mat = material();
        const app::Entity e = world().spawn(rr::Mesh3d{m}, rr::MeshMaterial3d<rr::StandardMaterial>{*mat}, transform);
        // An untagged mesh carries no tag component at all, which differs from having tag 0.
        if (tag) world().insert(e, render::segmentation::SegmentationTag{*tag});
        return e;
    }
    app::Entity spawn_batched_mesh(const app::Handle<rr::Mesh>& m, std::vector<app::Transform> transforms,
                                   std::optional<std::uint32_t> tag = std::nullopt,
                                   std::optional<app::Handle<rr::StandardMaterial>> mat = std::nullopt) {
        // The entity's own transform stays at its default; the per-world placement comes from
        // `transforms`, one entry for each world.
        const app::Entity e = spawn_mesh(m, app::Transform(), tag, std::move(mat));
        world().insert(e, multi_view::types::BatchedTransform{std::move(transforms)});
        return e;
    }

    // The handles `spawn_camera` fills in. `target` stays empty for a depth-only camera, and
    // `depth_target` for a colour-only or segmentation one. Use a fresh object per camera, as
    // handles that a mode does not need are left as they were.
    struct Products {
        app::Handle<rr::Image> view_target;
        std::optional<app::Handle<rr::Image>> target, depth_target;
    };
    /// A camera drawing its override products at `width` x `height`.
    app::Entity spawn_camera(overrides::CameraRenderMode mode, std::uint32_t width, std::uint32_t height, const app::Transform& transform,
                             Products& products) {
        using overrides::CameraRenderMode;
        // Made in every mode, as the camera itself needs a target; the override products go to
        // separate images.
        products.view_target = image(width, height, rr::TextureFormat::rgba8_unorm_srgb);
        overrides::types::OverridePass pass;
        pass.size = {width, height};
        // The format decides the type to read with: `std::uint32_t` for segmentation, four
        // `std::uint8_t` per pixel for colour and `float` for depth.
        if (mode == CameraRenderMode::Segmentation) products.target = image(width, height, rr::TextureFormat::r32_uint);
        if (mode == CameraRenderMode::Rgb || mode == CameraRenderMode::RgbDepth) products.target = image(width, height, rr::TextureFormat::rgba8_unorm);
        if (mode == CameraRenderMode::Depth || mode == CameraRenderMode::RgbDepth) products.depth_target = image(width, height, rr::TextureFormat::r32_float);
        pass.target = products.target;
        pass.depth_target = products.depth_target;
        rr::Camera camera;
        camera.target = rr::ImageTarget{products.view_target};
        return world().spawn(std::move(camera), rr::Camera3d{}, transform, mode, pass, resolve::ViewResolveKey{1});
    }
    // `width` and `height` are those of the whole image, not of a tile: two stacked worlds of 128
    // x 128 need 128 x 256 with one column and two rows. `views` holds one view-from-world matrix
    // per world.
    app::Entity spawn_batch_camera(overrides::CameraRenderMode mode, std::uint32_t width, std::uint32_t height, std::uint32_t columns,
                                   std::uint32_t rows, std::vector<Eigen::Matrix4f> views, Products& products) {
        const app::Entity e = spawn_camera(mode, width, height, app::Transform(), products);
        world().insert(e, multi_view::camera::BatchedCamera::create(columns, rows, width, height, std::move(views)));
        return e;
    }

    /// The GPU bytes of a store image after the last frame.
    template <class T>
    std::vector<T> read(const std::optional<app::Handle<rr::Image>>& image) {
        // Throws `std::bad_optional_access` when the camera's mode has no such product.
        return read<T>(image.value());
    }
    template <class T>
    std::vector<T> read(const app::Handle<rr::Image>& handle) {
        auto& store = world().resource_mut<rr::RenderAssets>().bypass_change_detection();
        const gpu::Image* image = store.image(world().resource<app::Assets<rr::Image>>(), handle.id());
        EXPECT_NE(image, nullptr);
        // The expectation above records the failure but does not stop the test, so an empty vector
        // is returned. Callers should check the size before indexing.
        if (image == nullptr) return {};
        auto data = context->read_image(*image);
        EXPECT_TRUE(data.ok());
        if (!data.ok()) return {};
        // The size follows from the bytes: a 128 x 128 colour image has 65536 of them, giving as
        // many `std::uint8_t` values. Copying with `memcpy` avoids reading the bytes through a
        // pointer of another type.
        std::vector<T> values(data.value().bytes.size() / sizeof(T));
        std::memcpy(values.data(), data.value().bytes.data(), values.size() * sizeof(T));
        return values;
    }

    // Declared before `app`, so it is destroyed after it, and the device outlives the
    // application's GPU resources.
    std::shared_ptr<gpu::GpuContext> context;
    app::App app;
};

// Starts with a single shard and checks validation after each test. Tests that make their own
// `BatchHarness` must call `start` and `expect_validation_clean` themselves.
class BatchTest : public ::testing::Test, public BatchHarness {
protected:
    void SetUp() override { start(); }
    void TearDown() override { expect_validation_clean(); }
};

/// The perspective camera's ray through the centre of pixel (x, y) of a
/// `width` x `height` view, in view space (looking down -Z, unit length).
inline Eigen::Vector3f pixel_ray(std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height,
                                 float fov = rr::PerspectiveProjection{}.fov) {
    // `fov` is the vertical angle: only the horizontal extent is scaled by the aspect ratio.
    const float tan_half = std::tan(0.5f * fov);
    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    // The half pixel moves the sample to the pixel's centre: in a view 2 pixels wide, x = 0 gives
    // -0.5 and x = 1 gives 0.5.
    const float ndc_x = (static_cast<float>(x) + 0.5f) / static_cast<float>(width) * 2.0f - 1.0f;
    // Image rows run downwards and view space has +Y up, hence the flip: with a height of 2, row 0
    // gives 0.5 and row 1 gives -0.5.
    const float ndc_y = 1.0f - (static_cast<float>(y) + 0.5f) / static_cast<float>(height) * 2.0f;
    return Eigen::Vector3f(ndc_x * tan_half * aspect, ndc_y * tan_half, -1.0f).normalized();
}

}  // namespace basic_render::testing
