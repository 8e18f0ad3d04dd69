#pragma once

// Scenes through the whole renderer with the effect: HDR cameras drawing
// every product the passes read, untuned materials, a sun and no ambient
// light; the view's own textures read back after a frame, and the camera's
// rays and projection on the CPU for expectations computed beside a test.

#include <render_toolkit/ssgi/ssgi_plugin.hpp>

#include <render_toolkit/deferred/deferred_lighting.hpp>

#include "test_support/render_fixture.hpp"
#include "test_support/ssgi_camera.hpp"

#include <render_platform/render/camera_settings.hpp>
#include <render_platform/render/projection.hpp>
#include <render_toolkit/ssgi/frame_preparation.hpp>

#include <Eigen/Geometry>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace render_toolkit::ssgi::testing {

namespace app = render_platform::app;
namespace render = render_platform::render;

inline constexpr std::uint32_t kSceneWidth = 128, kSceneHeight = 72;

inline Eigen::Vector3f hdr_at(const render::Image& image, std::uint32_t x, std::uint32_t y) {
    Eigen::half h[4];
    std::memcpy(h, image.data.data() + (std::size_t{y} * image.width + x) * 8, 8);
    return {float(h[0]), float(h[1]), float(h[2])};
}

/// An axis-aligned box between two corners.
struct SceneBox {
    Eigen::Vector3f low, high;

    /// The nearest entry distance of the ray `origin` + t `direction`, t > 0.
    std::optional<float> hit(const Eigen::Vector3f& origin, const Eigen::Vector3f& direction) const {
        float near = 0.0f, far = std::numeric_limits<float>::infinity();
        for (int axis = 0; axis < 3; ++axis) {
            const float inverse = 1.0f / direction[axis];
            float t0 = (low[axis] - origin[axis]) * inverse, t1 = (high[axis] - origin[axis]) * inverse;
            if (t0 > t1) std::swap(t0, t1);
            near = std::max(near, t0);
            far = std::min(far, t1);
        }
        if (near > far || near <= 0.0f) return std::nullopt;
        return near;
    }
};

/// A camera's pose and projection as the renderer used them.
struct SceneView {
    Eigen::Matrix4f world_from_view, clip_from_world;

    Eigen::Vector3f origin() const { return world_from_view.block<3, 1>(0, 3); }
    /// The unit world direction of the ray through the centre of pixel (x, y).
    Eigen::Vector3f ray(float x, float y) const {
        const Eigen::Vector4f ndc(2.0f * (x + 0.5f) / float(kSceneWidth) - 1.0f, 1.0f - 2.0f * (y + 0.5f) / float(kSceneHeight), 1.0f, 1.0f);
        Eigen::Vector4f near = clip_from_world.inverse() * ndc;
        return (near.head<3>() / near.w() - origin()).normalized();
    }
    /// The pixel (fractional) a world point projects to.
    Eigen::Vector2f pixel_of(const Eigen::Vector3f& point) const {
        const Eigen::Vector4f clip = clip_from_world * point.homogeneous();
        const Eigen::Vector2f ndc = clip.head<2>() / clip.w();
        return {(ndc.x() * 0.5f + 0.5f) * float(kSceneWidth), (0.5f - ndc.y() * 0.5f) * float(kSceneHeight)};
    }
};

class SsgiSceneTest : public render::testing::RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        app.add_plugins(deferred::DeferredPbrLightingPlugin());
        app.add_plugins(ScreenSpaceGiPlugin());
        world().resource_mut<render::AmbientLight>()->brightness = 0.0f;
    }

    app::Handle<render::StandardMaterial> diffuse(const Eigen::Vector3f& colour) {
        app::Handle<render::StandardMaterial> handle = material(Eigen::Vector4f(colour.x(), colour.y(), colour.z(), 1.0f));
        render::StandardMaterial& m = *assets<render::StandardMaterial>().get_mut(handle);
        m.perceptual_roughness = 1.0f;
        m.reflectance = 0.0f;
        return handle;
    }
    /// A white metal of `roughness`: it reflects and has no diffuse light.
    app::Handle<render::StandardMaterial> metal(float roughness) {
        app::Handle<render::StandardMaterial> handle = material(Eigen::Vector4f::Ones());
        render::StandardMaterial& m = *assets<render::StandardMaterial>().get_mut(handle);
        m.perceptual_roughness = roughness;
        m.metallic = 1.0f;
        return handle;
    }

    /// The place both cameras of the red-wall scene look from.
    static app::Transform default_placement() { return render::testing::looking({-0.5f, 1.2f, 2.5f}, {0.25f, -0.45f, -1.0f}); }

    struct SceneCamera {
        app::Entity entity;
        app::Handle<render::Image> image;
    };
    /// An HDR camera drawing every product the passes read, with the effect's `settings` when given.
    SceneCamera spawn_view(const app::Transform& placement, const std::optional<ScreenSpaceGlobalIllumination>& settings) {
        app::Handle<render::Image> image = target(kSceneWidth, kSceneHeight, render::TextureFormat::rgba16_float);
        const app::Entity e = spawn_camera(image, placement);
        // The same inputs with and without the effect, so that two pictures differ by it alone.
        insert_ssgi_inputs(world(), e, settings.value_or(ScreenSpaceGlobalIllumination{}));
        world().insert(e, render::Tonemapping::none);
        if (!settings) world().remove<ScreenSpaceGlobalIllumination>(e);
        return {e, image};
    }
    app::Handle<render::Image> camera(bool with_effect) {
        return spawn_view(default_placement(), with_effect ? std::optional(ScreenSpaceGlobalIllumination{}) : std::nullopt).image;
    }

    void sun() {
        app::Transform sun;
        sun.rotation = Eigen::Quaternionf::FromTwoVectors(Eigen::Vector3f::UnitZ(), Eigen::Vector3f(-0.4f, 1.0f, 0.3f).normalized());
        world().spawn(render::DirectionalLight{Eigen::Vector3f::Ones(), 2000.0f}, sun);
    }
    /// A white diffuse floor at y = 0, a bright red wall at x = 1 when asked, and the sun.
    void scene(bool with_wall = true) {
        spawn_mesh(render::Mesh::plane(40.0f), diffuse(Eigen::Vector3f::Ones()), app::Transform());
        if (with_wall) spawn_wall();
        sun();
    }
    void spawn_wall() {
        app::Transform wall = app::Transform::from_xyz(kWallX, 0.0f, 0.0f);
        wall.rotation = Eigen::Quaternionf(Eigen::AngleAxisf(float(M_PI) / 2.0f, Eigen::Vector3f::UnitZ()));
        spawn_mesh(render::Mesh::plane(40.0f), diffuse(Eigen::Vector3f(1.0f, 0.05f, 0.05f)), wall);
    }
    app::Entity spawn_box(const SceneBox& box, app::Handle<render::StandardMaterial> material) {
        const Eigen::Vector3f size = box.high - box.low;
        return spawn_mesh(render::Mesh::cuboid(size.x(), size.y(), size.z()), std::move(material),
                          app::Transform::from_translation((box.low + box.high) * 0.5f));
    }

    /// Runs one frame with a screenshot of each of two images.
    std::pair<render::Image, render::Image> capture_both(const app::Handle<render::Image>& first, const app::Handle<render::Image>& second) {
        std::optional<render::Image> got[2];
        const app::Handle<render::Image>* images[2] = {&first, &second};
        for (int k = 0; k < 2; ++k) {
            const app::Entity shot = world().spawn(render::Screenshot::image(*images[k]));
            world().add_observer(app::observer("test::screenshot", [&got, k](app::Trigger<render::ScreenshotCaptured> captured) {
                                     got[k] = captured.event().image;
                                 }),
                                 {shot});
        }
        app.update();
        EXPECT_TRUE(got[0].has_value() && got[1].has_value());
        return {got[0].value_or(render::Image{}), got[1].value_or(render::Image{})};
    }

    /// The camera's matrices of the last frame.
    SceneView view_of(app::Entity camera) {
        const Eigen::Matrix4f world_from_view = world().get<app::GlobalTransform>(camera)->to_matrix();
        return {world_from_view, world().get<render::Projection>(camera)->matrix() * world_from_view.inverse()};
    }

    /// One of the view's textures of four half floats per texel, as the last frame left it.
    std::vector<Eigen::Vector4f> view_texture(app::Entity camera, SsgiTexture which) {
        const auto& views = *world().resource<SsgiViews>().views;
        const gpu::Image& image = views.at(camera.to_bits()).resources->texture(which);
        context->poll(true);
        const gpu::ImageData data = context->read_image(image).value();
        std::vector<Eigen::Vector4f> texels(std::size_t{data.width} * data.height);
        for (std::size_t i = 0; i < texels.size(); ++i) {
            Eigen::half h[4];
            std::memcpy(h, data.bytes.data() + i * 8, 8);
            texels[i] = Eigen::Vector4f(float(h[0]), float(h[1]), float(h[2]), float(h[3]));
        }
        return texels;
    }
    /// The composite of the one camera with the effect, as it stands after the last frame.
    std::vector<Eigen::Vector4f> composite() {
        const auto& views = *world().resource<SsgiViews>().views;
        EXPECT_EQ(views.size(), 1u);
        return view_texture(app::Entity::from_bits(views.begin()->first), SsgiTexture::ssgi);
    }

    static constexpr float kWallX = 1.0f;
};

/// The composite's environment BRDF factor F0 A + B of a white metal (F0 = 1).
inline float white_metal_environment_brdf(float perceptual_roughness, float n_dot_v) {
    float a = std::clamp(perceptual_roughness, 0.089f, 1.0f);
    a *= a;
    const Eigen::Vector4f k = a * Eigen::Vector4f(-1.0f, -0.0275f, -0.572f, 0.022f) + Eigen::Vector4f(1.0f, 0.0425f, 1.04f, -0.04f);
    const float a004 = std::min(k.x() * k.x(), std::exp2(-9.28f * std::max(n_dot_v, 0.0001f))) * k.x() + k.y();
    return (-1.04f * a004 + k.z()) + (1.04f * a004 + k.w());
}

}  // namespace render_toolkit::ssgi::testing
