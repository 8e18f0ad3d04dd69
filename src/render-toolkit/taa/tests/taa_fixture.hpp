#pragma once

// Anti-aliased cameras on lavapipe: orthographic, one world unit per pixel,
// looking down -Z at unlit planes lit deferred into an HDR main texture and
// tone-mapped without a curve into rgba16float targets, so that the
// filtered values are read back as they are.

#include <render_toolkit/deferred/deferred_lighting.hpp>
#include <render_toolkit/taa/taa_plugin.hpp>

#include "test_support/render_fixture.hpp"

#include <render_platform/render/camera_settings.hpp>
#include <render_platform/render/projection.hpp>

#include <Eigen/Core>

#include <cstring>
#include <optional>
#include <vector>

namespace render_toolkit::taa::testing {

namespace app = render_platform::app;
namespace render = render_platform::render;

class TaaTest : public render::testing::RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        app.add_plugins(deferred::DeferredPbrLightingPlugin(), TemporalAntiAliasPlugin());
        world().resource_mut<render::AmbientLight>()->brightness = 0.0f;
    }

    app::Handle<render::Image> hdr_target(std::uint32_t width, std::uint32_t height) {
        return target(width, height, render::TextureFormat::rgba16_float);
    }
    /// A camera at z = 10 with TAA (`reset` set), drawing over black.
    app::Entity taa_camera(const app::Handle<render::Image>& image, render::Camera settings = render::Camera{}) {
        settings.clear_color = render::ClearColorCustom{Eigen::Vector4f(0.0f, 0.0f, 0.0f, 1.0f)};
        const app::Entity camera = spawn_camera(image, app::Transform::from_xyz(0.0f, 0.0f, 10.0f), app::RenderLayers(), settings);
        world().insert(camera, render::Projection{render::OrthographicProjection{}}, render::DeferredPrepass{}, render::Hdr{},
                       render::Tonemapping::none, render::Msaa::off(), TemporalAntiAliasing{});
        return camera;
    }
    /// The same camera without TAA: what an unjittered, unfiltered frame shows.
    app::Entity plain_camera(const app::Handle<render::Image>& image) {
        const app::Entity camera = taa_camera(image);
        world().remove<TemporalAntiAliasing>(camera);
        return camera;
    }
    app::Handle<render::StandardMaterial> unlit(float grey) {
        render::StandardMaterial m;
        m.base_color = Eigen::Vector4f(grey, grey, grey, 1.0f);
        m.unlit = true;
        return assets<render::StandardMaterial>().add(std::move(m));
    }
    /// A white half-plane at z = 0 whose edge passes through `edge_point`
    /// with its white side towards the unit `normal`.
    app::Entity spawn_half_plane(const Eigen::Vector2f& edge_point, const Eigen::Vector2f& normal) {
        const float half = 500.0f;
        app::Transform placed = app::Transform::from_xyz(edge_point.x() + normal.x() * half, edge_point.y() + normal.y() * half, 0.0f);
        placed.rotation = Eigen::Quaternionf(Eigen::AngleAxisf(std::atan2(normal.y(), normal.x()), Eigen::Vector3f::UnitZ())) *
                          Eigen::Quaternionf(Eigen::AngleAxisf(1.5707963f, Eigen::Vector3f::UnitX()));
        return spawn_mesh(render::Mesh::plane(2.0f * half), unlit(1.0f), placed);
    }
    /// A white axis-aligned box face of `size` units centred at (x, y).
    app::Entity spawn_box(float x, float y, float size) {
        app::Transform placed = app::Transform::from_xyz(x, y, 0.0f);
        placed.rotation = Eigen::Quaternionf(Eigen::AngleAxisf(1.5707963f, Eigen::Vector3f::UnitX()));
        return spawn_mesh(render::Mesh::plane(size), unlit(1.0f), placed);
    }

    /// Asks for a screenshot of `image` in the next frame, which `into` gets.
    void request_screenshot(const app::Handle<render::Image>& image, std::optional<render::Image>& into) {
        const app::Entity shot = world().spawn(render::Screenshot::image(image));
        world().add_observer(app::observer("test::reference", [&into](app::Trigger<render::ScreenshotCaptured> captured) {
                                 into = captured.event().image;
                             }),
                             {shot});
    }
    /// The camera's render-side record, or null.
    const TaaView* taa_view(app::Entity camera) {
        const auto& views = world().resource<TaaViews>().shared->views;
        const auto found = views.find(camera.to_bits());
        return found != views.end() ? &found->second : nullptr;
    }
    /// The history texture the last frame wrote, read back.
    gpu::ImageData written_history(app::Entity camera) {
        const TaaView* view = taa_view(camera);
        EXPECT_TRUE(view != nullptr && view->history);
        if (view == nullptr || !view->history) return {};
        auto read = context->read_image(view->history->written);
        EXPECT_TRUE(static_cast<bool>(read));
        return read ? std::move(read).value() : gpu::ImageData{};
    }
};

/// Channel `channel` of an rgba16float texel.
inline float half_at(std::span<const std::byte> bytes, std::uint32_t width, std::uint32_t x, std::uint32_t y, int channel) {
    Eigen::half value;
    std::memcpy(&value, bytes.data() + (std::size_t{y} * width + x) * 8 + channel * 2, 2);
    return static_cast<float>(value);
}
inline float half_at(const render::Image& image, std::uint32_t x, std::uint32_t y, int channel = 0) {
    return half_at(std::as_bytes(std::span(image.data)), image.width, x, y, channel);
}

}  // namespace render_toolkit::taa::testing
