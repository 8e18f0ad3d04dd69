// Scene cameras, the system camera and the activity of offscreen cameras.

#include <zirivirid/visual/camera/camera.hpp>

#include <zirivirid/gsrender/renderer.hpp>

#include <batch_render/types.hpp>
#include <render_platform/app/app.hpp>
#include <render_platform/app/asset_plugin.hpp>
#include <render_platform/app/hierarchy.hpp>
#include <render_platform/render/camera.hpp>
#include <render_platform/render/camera_settings.hpp>
#include <render_toolkit/depth_utils/depth_render_settings.hpp>
#include <render_toolkit/driver/orbit_camera.hpp>
#include <render_toolkit/driver/orbit_controller.hpp>
#include <render_toolkit/ssao/screen_space_ambient_occlusion.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>

namespace zirivirid::visual::camera {
namespace {

namespace app = render_platform::app;
namespace rr = render_platform::render;
namespace tk = render_toolkit::spawn::camera;
using rararerud::plugins::camera::Camera;
using rararerud::plugins::camera::CameraModel;
using rararerud::plugins::camera::ImageTarget;

// An app with the camera plugin and an image store, but no renderer. Spawning goes through the
// same functions the program uses, and the tests then inspect the resulting components.
struct CameraRig {
    CameraRig() {
        application.add_plugins(app::AssetPlugin(), MultibodyCameraPlugin());
        // The spawn functions are handed the image store, so it must be registered before images()
        // is called.
        app::init_asset<rr::Image>(application);
    }
    app::World& world() { return application.world(); }
    app::Assets<rr::Image>& images() { return world().resource_mut<app::Assets<rr::Image>>().write(); }
    template <class T>
    const T* get(app::Entity e) {
        // Null when the entity lacks the component; many tests rely on this to prove that a
        // component was not added.
        return world().get<T>(e);
    }
    // Gives each call a new parent entity. The returned ids follow the order of the model's camera
    // records.
    std::vector<app::Entity> spawn_scene(const CameraModel& model, const ShareCameraSetting& setting,
                                         std::uint64_t world_index = 0, std::uint64_t world_count = 1) {
        const app::Entity parent = world().spawn();
        app::Commands commands = world().commands();
        auto cameras = spawn_cameras(commands, model, images(), setting, parent, {world_index, world_count});
        // The spawns are only queued until this flush; before it the returned entities have no
        // components to read.
        world().flush();
        return cameras;
    }
    // Unlike scene cameras, the system camera gets no parent and no world index here.
    app::Entity spawn_free(const CameraModel& model, const ShareCameraSetting& setting) {
        app::Commands commands = world().commands();
        const app::Entity camera = spawn_system_camera(commands, images(), model, setting, app::RenderLayers::layer(0));
        world().flush();
        return camera;
    }
    app::App application;
};

CameraModel model_of(std::vector<Camera> cameras, Camera free = {}) {
    // A default record has no usable field of view, and the orbit radius divides by the tangent of
    // half that angle, so zero is replaced with 45 degrees.
    if (free.fovy == 0.0f) free.fovy = 45.0f;
    return CameraModel(std::move(free), std::move(cameras), 90.0f, -45.0f);
}

// The angle is in degrees; the projection built from it holds radians.
Camera record(float fovy = 60.0f) {
    Camera camera;
    camera.fovy = fovy;
    return camera;
}

float perspective_near(const rr::Projection& projection) {
    // std::get throws on an orthographic projection, so a wrong projection kind fails the test
    // instead of yielding a meaningless number.
    return std::get<rr::PerspectiveProjection>(projection.kind).near;
}

TEST(CameraPlugin, InsertsAnEmptyActiveCameraRecordAndKeepsOneThatExists) {
    using render_toolkit::driver::orbit_controller::ActiveCameraData;
    CameraRig fresh;
    const ActiveCameraData& inserted = fresh.world().resource<ActiveCameraData>();
    EXPECT_EQ(inserted.camera, std::nullopt);
    EXPECT_FALSE(inserted.manual);
    app::App kept;
    // Must come before the plugin is added. The true flag differs from the plugin's own default,
    // so it shows whether the record was overwritten.
    kept.insert_resource(ActiveCameraData{std::nullopt, std::nullopt, std::nullopt, true});
    kept.add_plugins(MultibodyCameraPlugin());
    EXPECT_TRUE(kept.world().resource<ActiveCameraData>().manual);
}

TEST(SceneCameras, RecordsBecomeCamerasOfTheirOwnSizeTargetAndClipPlanes) {
    ShareCameraSetting setting;
    // The extent's length is 5 (a 3-4-5 triangle), so with the factor 0.01 the default near plane
    // is 0.01 * 5 = 0.05, the value several cases expect.
    setting.world_half_extent = Eigen::Vector3f(3, 4, 0);
    setting.z_near_factor = 0.01f;

    struct Case {
        const char* what;
        Camera camera;
        bool disable_near_clip;
        std::size_t batch_width, batch_height;
        bool active;
        std::optional<tk::Resolution> fixed;
        float near;
    };
    // A side of 1 counts as no size at all: the batch falls back to 64 x 64 and does not keep the
    // 480.
    Camera unsized = record();
    unsized.resolution_x = 1;
    unsized.resolution_y = 480;
    Camera vga = record();
    vga.has_resolution = true;
    vga.resolution_x = 640;
    vga.resolution_y = 480;
    Camera unclipped = record();
    // Deliberately large, to show that disable_near_clip beats even a near plane set on the
    // camera: 0.001 is expected, not 5.
    unclipped.znear = 5.0f;
    Camera own_near = record();
    // A near plane set on the record replaces the 0.05 derived from the extent.
    own_near.znear = 0.2f;
    Camera offscreen = record();
    // The image's size becomes the batch size. Such a camera is also active from the start, since
    // it needs no viewport to draw into.
    offscreen.render_target = ImageTarget{32, 16};
    const Case cases[] = {
        {"resolution 1", unsized, false, 64, 64, false, std::nullopt, 0.05f},
        {"640 x 480 window", vga, false, 640, 480, false, tk::Resolution{640, 480}, 0.05f},
        {"no near clip", unclipped, true, 64, 64, false, std::nullopt, 0.001f},
        {"own near", own_near, false, 64, 64, false, std::nullopt, 0.2f},
        {"offscreen", offscreen, false, 32, 16, true, std::nullopt, 0.05f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new app for each case, so no camera or image is left over from the one before.
        CameraRig rig;
        ShareCameraSetting s = setting;
        s.disable_near_clip = c.disable_near_clip;
        const auto cameras = rig.spawn_scene(model_of({c.camera}), s);
        ASSERT_EQ(cameras.size(), 1u);
        const app::Entity e = cameras[0];
        const auto& batch = *rig.get<batch_render::types::BatchableCamera>(e);
        EXPECT_EQ(batch.width, c.batch_width);
        EXPECT_EQ(batch.height, c.batch_height);
        EXPECT_EQ(batch.mode, batch_render::types::BatchRenderMode::Rgb);
        EXPECT_EQ(rig.get<rr::Camera>(e)->is_active, c.active);
        EXPECT_NEAR(perspective_near(*rig.get<rr::Projection>(e)), c.near, 1e-6f);
        EXPECT_NEAR(std::get<rr::PerspectiveProjection>(rig.get<rr::Projection>(e)->kind).fov,
                    60.0f * std::numbers::pi_v<float> / 180.0f, 1e-6f);
        const auto* window = rig.get<tk::WindowCamera>(e);
        // In this table only the offscreen case is active, so the flag also tells image cameras
        // from window cameras.
        if (c.active) {
            EXPECT_EQ(window, nullptr);
            const auto& target = std::get<rr::ImageTarget>(rig.get<rr::Camera>(e)->target);
            const rr::Image& image = *rig.images().get(target.image);
            EXPECT_EQ(image.width, 32u);
            EXPECT_EQ(image.height, 16u);
            EXPECT_EQ(image.format, rr::TextureFormat::rgba8_unorm_srgb);
            // Without this usage the GPU could not draw into the image.
            EXPECT_TRUE(rr::has(image.usage, rr::TextureUsages::render_attachment));
        } else {
            ASSERT_NE(window, nullptr);
            EXPECT_EQ(window->fixed_resolution, c.fixed);
            // No viewport owns the camera yet; ownership is given out later by the viewport sync,
            // which is why window cameras start inactive.
            EXPECT_FALSE(window->viewport.has_value());
            EXPECT_TRUE(std::holds_alternative<rr::WindowTarget>(rig.get<rr::Camera>(e)->target));
        }
    }
}

TEST(SceneCameras, NamesLayersWorldAndParentFollowTheInstance) {
    CameraRig rig;
    Camera named = record();
    named.name = "wrist";
    Camera depth = record();
    depth.depth_only = true;
    // The second of three worlds, so a world index left at its default of 0 would be noticed.
    const auto cameras = rig.spawn_scene(model_of({named, record(), depth}), ShareCameraSetting{}, 1, 3);
    ASSERT_EQ(cameras.size(), 3u);
    EXPECT_EQ(rig.get<app::Name>(cameras[0])->value, "wrist");
    // The number is the record's position in the whole list, counting named cameras too. The first
    // unnamed camera is therefore 1 and not 0.
    EXPECT_EQ(rig.get<app::Name>(cameras[1])->value, "Unnamed 1");
    EXPECT_EQ(rig.get<app::Name>(cameras[2])->value, "Unnamed 2");
    for (std::size_t i = 0; i < cameras.size(); ++i) {
        const app::Entity e = cameras[i];
        EXPECT_EQ(rig.get<app::RenderLayers>(e)->layers(), (std::vector<std::size_t>{8, 9, 10, 32, 33, 34}));
        EXPECT_EQ(rig.get<tk::WorldId>(e)->value, 1u);
        EXPECT_NE(rig.get<tk::SceneCamera>(e), nullptr);
        EXPECT_TRUE(rig.get<CameraEnabled>(e)->value);
        // Also the position in the list, so it identifies the camera within its world.
        EXPECT_EQ(rig.get<batch_render::types::BatchableCamera>(e)->object_index, i);
        EXPECT_EQ(rig.get<batch_render::types::BatchableCamera>(e)->world_index, 1u);
        EXPECT_NE(rig.get<app::Parent>(e), nullptr);
    }
    // depth_only alone switches the batch mode; the other records keep Rgb.
    EXPECT_EQ(rig.get<batch_render::types::BatchableCamera>(cameras[2])->mode,
              batch_render::types::BatchRenderMode::LinearUnnormalizedDepth);
    EXPECT_EQ(rig.get<render_toolkit::depth_utils::DepthRenderSettings>(cameras[2])->color_scale, 1.0f);
    // The depth settings are absent from colour cameras, not present with neutral values.
    EXPECT_EQ(rig.get<render_toolkit::depth_utils::DepthRenderSettings>(cameras[0]), nullptr);
    // Splats are drawn by every camera but the depth-only one.
    EXPECT_NE(rig.get<gsrender::GaussianCamera>(cameras[0]), nullptr);
    EXPECT_NE(rig.get<gsrender::GaussianCamera>(cameras[1]), nullptr);
    EXPECT_EQ(rig.get<gsrender::GaussianCamera>(cameras[2]), nullptr);
}

TEST(SceneCameras, AModelWithoutCamerasSpawnsNone) {
    CameraRig rig;
    EXPECT_TRUE(rig.spawn_scene(model_of({}), ShareCameraSetting{}).empty());
}

TEST(SceneCameras, EffectsFollowTheSetting) {
    CameraRig rig;
    ShareCameraSetting setting;
    setting.ssao = true;
    setting.tonemapping = true;
    const app::Entity e = rig.spawn_scene(model_of({record()}), setting)[0];
    const auto& ssao = *rig.get<render_toolkit::ssao::ScreenSpaceAmbientOcclusion>(e);
    EXPECT_TRUE(std::holds_alternative<render_toolkit::ssao::ScreenSpaceAmbientOcclusionQualityLevel::Ultra>(
        ssao.quality_level.value));
    EXPECT_FLOAT_EQ(ssao.radius, 0.7285f);
    EXPECT_EQ(*rig.get<rr::Tonemapping>(e), rr::Tonemapping::aces_fitted);
    // One sample per pixel means that multisampling is off for this camera.
    EXPECT_EQ(rig.get<rr::Msaa>(e)->samples, 1u);
    // Only ssao and tonemapping were set above, and these other effects leave no component behind.
    EXPECT_EQ(rig.get<rr::OrderIndependentTransparencySettings>(e), nullptr);
    EXPECT_EQ(rig.get<rr::EnvironmentMapLight>(e), nullptr);
}

TEST(SystemCamera, OrbitStartsFromAzimuthElevationAndExtent) {
    CameraRig rig;
    ShareCameraSetting setting;
    setting.up = Eigen::Vector3f::UnitZ();
    setting.free_azimuth = 90.0f;
    setting.free_elevation = -45.0f;
    // Again a length of 5, which feeds both the near plane and the orbit radius.
    setting.world_half_extent = Eigen::Vector3f(0, 3, 4);
    setting.world_center = Eigen::Vector3f(1, 2, 3);
    setting.z_near_factor = 0.02f;
    // A 90 degree field of view makes the half angle 45 degrees, whose tangent is 1, so the radius
    // is easy to follow.
    const app::Entity camera = rig.spawn_free(model_of({}, record(90.0f)), setting);

    const auto& orbit = *rig.get<render_toolkit::driver::pan_orbit::OrbitCamera>(camera);
    constexpr float kPi = std::numbers::pi_v<float>;
    EXPECT_NEAR(*orbit.yaw, 0.0f, 1e-6f);
    // An elevation of -45 degrees comes out as a pitch of 45 - 90 = -45 degrees, about -0.785
    // radians.
    EXPECT_NEAR(*orbit.pitch, kPi / 4 - kPi / 2, 1e-6f);
    const float near = 0.02f * 5.0f;
    // The near distance is 0.02 * 5 = 0.1, so the radius is 5 / 1 + 0.1 = 5.1. Adding it keeps the
    // extent's sphere from being cut by the near plane.
    EXPECT_NEAR(*orbit.radius, 5.0f / std::tan(kPi / 4) + near, 1e-5f);
    // Targets equal to the current values mean the camera starts at rest and does not glide into
    // place.
    EXPECT_EQ(orbit.target_yaw, *orbit.yaw);
    EXPECT_EQ(orbit.target_pitch, *orbit.pitch);
    EXPECT_EQ(orbit.target_radius, *orbit.radius);
    EXPECT_EQ(orbit.focus, Eigen::Vector3f(1, 2, 3));
    EXPECT_EQ(orbit.target_focus, orbit.focus);
    // The middle axis is the up direction; with Z up, the other two are X and Y.
    EXPECT_TRUE(orbit.axis[1].isApprox(Eigen::Vector3f::UnitZ()));
    EXPECT_TRUE(orbit.axis[0].isApprox(Eigen::Vector3f::UnitX()));
    EXPECT_TRUE(orbit.axis[2].isApprox(Eigen::Vector3f::UnitY()));
    // The transform is already placed on the orbit at spawn, without waiting for an update. The
    // tolerance is wider because rotation and square root add rounding.
    EXPECT_NEAR((rig.get<app::Transform>(camera)->translation - orbit.focus).norm(), *orbit.radius, 1e-4f);

    EXPECT_EQ(rig.get<app::Name>(camera)->value, "Free");
    // Active as soon as it is spawned, unlike scene cameras bound for the window.
    EXPECT_TRUE(rig.get<rr::Camera>(camera)->is_active);
    EXPECT_NE(rig.get<tk::WindowCamera>(camera), nullptr);
    // The free camera takes no part in batch rendering.
    EXPECT_EQ(rig.get<batch_render::types::BatchableCamera>(camera), nullptr);
    EXPECT_NEAR(perspective_near(*rig.get<rr::Projection>(camera)), near, 1e-6f);
}

TEST(SystemCamera, ASecondSpawnReplacesTheFirst) {
    CameraRig rig;
    const app::Entity first = rig.spawn_free(model_of({}), ShareCameraSetting{});
    const app::Entity second = rig.spawn_free(model_of({}), ShareCameraSetting{});
    // Replacing means despawning: the old entity is gone, so an id kept from the first spawn must
    // not be used again.
    EXPECT_FALSE(rig.world().is_alive(first));
    EXPECT_NE(rig.get<gsrender::GaussianCamera>(second), nullptr) << "the system camera draws splats";
    std::size_t count = 0;
    // Searches by the marker component, so a leftover system camera would be found even if its id
    // were unknown.
    for (app::Entity e : rig.world().query<app::Entity, app::With<SystemCamera>>()) {
        EXPECT_EQ(e, second);
        ++count;
    }
    EXPECT_EQ(count, 1u);
}

TEST(SystemCamera, OrthographicRecordGetsTheDefaultProjectionScaledToTheRadius) {
    CameraRig rig;
    Camera free = record(90.0f);
    free.orthographic = true;
    const app::Entity camera = rig.spawn_free(model_of({}, free), ShareCameraSetting{});
    const auto& ortho = std::get<rr::OrthographicProjection>(rig.get<rr::Projection>(camera)->kind);
    // The near plane is 0 here and is not derived from the extent as in the perspective case.
    EXPECT_EQ(ortho.near, 0.0f);
    EXPECT_EQ(ortho.far, 1000.0f);
    // Distance does not change the size of an orthographic picture, so the radius is carried over
    // as the scale.
    EXPECT_FLOAT_EQ(ortho.scale, *rig.get<render_toolkit::driver::pan_orbit::OrbitCamera>(camera)->radius);
}

TEST(CameraActivity, OffscreenCamerasFollowTheirSwitchWindowCamerasAreLeftAlone) {
    CameraRig rig;
    Camera offscreen = record();
    offscreen.render_target = ImageTarget{8, 8};
    const auto cameras = rig.spawn_scene(model_of({offscreen, record()}), ShareCameraSetting{});
    const app::Entity image_camera = cameras[0];
    const app::Entity window_camera = cameras[1];
    // Set by hand to a state that the spawn does not produce, so any write by the activity system
    // would show.
    rig.world().get_mut<rr::Camera>(window_camera)->is_active = true;

    rig.world().get_mut<CameraEnabled>(image_camera)->value = false;
    // The switch takes effect only when the plugin's system runs, so each change needs an update
    // before the check.
    rig.application.update();
    EXPECT_FALSE(rig.get<rr::Camera>(image_camera)->is_active);
    EXPECT_TRUE(rig.get<rr::Camera>(window_camera)->is_active);

    rig.world().get_mut<CameraEnabled>(image_camera)->value = true;
    rig.application.update();
    EXPECT_TRUE(rig.get<rr::Camera>(image_camera)->is_active);
}

TEST(CameraActivity, ANonWindowCameraWithoutAnImageStaysOff) {
    CameraRig rig;
    // The switch is on, but the camera has neither a WindowCamera nor an image to draw into, so
    // enabling it is not enough.
    const app::Entity camera = rig.world().spawn(rr::Camera{}, CameraEnabled{true});
    rig.application.update();
    EXPECT_FALSE(rig.get<rr::Camera>(camera)->is_active);
}

}  // namespace
}  // namespace zirivirid::visual::camera
