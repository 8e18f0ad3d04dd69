// One 1280 x 720 frame of a Gaussian-splat cloud on lavapipe, drawn and read
// back: with the camera turning a little every frame, so that each frame
// projects, sorts and uploads every splat again, and with a still camera,
// which draws the sorted splats it already has. The difference is the
// projection and sort; the CPU projection alone is timed too. Clouds of
// 200,000 and 1,000,000 random splats in a 4 m ball seen from 6 m.
//
//   splat_frame_bench [--frames F]

#include <splat_render/cloud.hpp>
#include <splat_render/components.hpp>
#include <splat_render/plugin.hpp>
#include <splat_render/projection.hpp>

#include <render_platform/render/camera.hpp>
#include <render_platform/render/render_plugin.hpp>
#include <render_platform/render/storage_buffer.hpp>

#include <render_platform/app/app.hpp>
#include <render_platform/app/assets.hpp>
#include <render_platform/app/main_schedule.hpp>
#include <render_platform/app/transform.hpp>
#include <render_platform/app/visibility.hpp>

#include "app_frames.hpp"

#include <fmt/format.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <optional>
#include <random>

namespace {

using namespace render_platform;

// Draws from a fixed seed, so repeated runs of one build measure the same cloud. Each splat
// appends one position, rotation, scale and opacity and twelve SH values; these arrays must grow
// in step, as they are read by splat index.
splat_render::PlanarGaussian3d random_cloud(std::size_t count) {
    std::mt19937 random(11);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f), spread(-1.0f, 1.0f);
    splat_render::PlanarGaussian3d cloud;
    cloud.sh_degree = 1;
    for (std::size_t i = 0; i < count; ++i) {
        Eigen::Vector3f p;
        // Rejection sampling keeps the ball evenly filled: a point of the cube outside the unit
        // ball is drawn again. The ball fills about 52% of the cube, so a splat takes about two
        // tries.
        do p = {spread(random), spread(random), spread(random)};
        while (p.squaredNorm() > 1.0f);
        cloud.positions.push_back(4.0f * p);
        // The 0.1 added to w keeps the quaternion's length above zero, so normalizing cannot
        // divide by zero.
        cloud.rotations.push_back(Eigen::Quaternionf(unit(random) + 0.1f, spread(random), spread(random), spread(random)).normalized());
        cloud.scales.emplace_back(0.005f + 0.02f * unit(random), 0.005f + 0.02f * unit(random), 0.005f + 0.02f * unit(random));
        cloud.opacities.push_back(0.1f + 0.8f * unit(random));
        // Degree 1 has (1 + 1)² = 4 coefficients for each of 3 colour channels, hence 12 floats a
        // splat. A change of sh_degree must change this count too.
        for (int k = 0; k < 12; ++k) cloud.sh.push_back(k < 3 ? 2.0f * spread(random) : 0.3f * spread(random));
    }
    return cloud;
}

// The entity is only meaningful in the world of the application held beside it.
struct Scene {
    std::unique_ptr<app::App> application;
    app::Entity camera;
};

// The camera's target is also what the readback entity copies, so a frame's time includes the
// readback. With no rotation the camera looks down -z from z = 6, 2 m outside the ball's surface.
Scene make_scene(const splat_render::PlanarGaussian3d& cloud) {
    Scene scene{std::make_unique<app::App>(), {}};
    scene.application->add_plugins(app::TransformPlugin(), app::VisibilityPlugin(), render::RenderPlugin(), splat_render::SplatRenderPlugin());
    app::World& w = scene.application->world();
    const auto handle = w.resource_mut<app::Assets<splat_render::PlanarGaussian3d>>().bypass_change_detection().add(cloud);
    w.spawn(splat_render::PlanarGaussian3dHandle{handle}, splat_render::CloudSettings{}, app::Transform(), app::Visibility::Visible);
    const auto target = w.resource_mut<app::Assets<render::Image>>().bypass_change_detection().add(render::Image::target(1280, 720));
    render::Camera camera;
    camera.target = render::ImageTarget{target};
    scene.camera = w.spawn(camera, render::Camera3d{}, app::Transform::from_xyz(0.0f, 0.0f, 6.0f), splat_render::GaussianCamera{});
    w.spawn(render::Readback::texture(target));
    return scene;
}

// Builds a new application for each call, so no sorted splats carry over from one measurement to
// the next.
double frame_ms(const splat_render::PlanarGaussian3d& cloud, bool turning, int frames) {
    Scene scene = make_scene(cloud);
    if (!turning) return bench_support::mean_frame_ms(*scene.application, frames);
    int frame = 0;
    // Captures frame by reference, which holds because the system runs only during updates, before
    // this function returns. The camera circles the origin at 6 m by 0.01 rad an update: the first
    // one puts it at about (0.06, 0, 6.0).
    scene.application->add_systems(app::Update{}, app::system("bench::turn_camera", [&frame, camera = scene.camera](app::World& world) {
                                       const float angle = 0.01f * static_cast<float>(++frame);
                                       *world.get_mut<app::Transform>(camera) =
                                           app::Transform::from_xyz(6.0f * std::sin(angle), 0.0f, 6.0f * std::cos(angle));
                                       // from_xyz leaves the rotation at identity, so it is set
                                       // after the position. Turning about y by the same angle
                                       // keeps the ball in the middle of the view.
                                       world.get_mut<app::Transform>(camera)->rotation =
                                           Eigen::Quaternionf(Eigen::AngleAxisf(angle, Eigen::Vector3f::UnitY()));
                                   }));
    return bench_support::mean_frame_ms(*scene.application, frames);
}

// Rebuilds by hand the view of the camera at z = 6, since no application runs here. The
// translation of -6 in view_from_world and the eye below describe the same point and must change
// together.
double projection_ms(const splat_render::PlanarGaussian3d& cloud) {
    splat_render::SplatView view;
    view.view_from_world = Eigen::Matrix4f::Identity();
    view.view_from_world(2, 3) = -6.0f;
    // Half the vertical field of view is 0.3927 rad, 22.5 degrees, so f is about 2.414 and the x
    // scale below, divided by the aspect ratio, about 1.358.
    const float f = 1.0f / std::tan(0.3927f);
    view.clip_from_view = Eigen::Matrix4f::Zero();
    view.clip_from_view(0, 0) = f * 720.0f / 1280.0f;
    // Negative because Vulkan's clip space has y pointing down.
    view.clip_from_view(1, 1) = -f;
    // With w = -z from the next line, depth is 0.1 / distance: 1 at the 0.1 m near plane, about
    // 0.017 at 6 m, falling towards 0 with no far plane.
    view.clip_from_view(2, 3) = 0.1f;
    view.clip_from_view(3, 2) = -1.0f;
    view.size = {1280.0f, 720.0f};
    view.eye = {0.0f, 0.0f, 6.0f};
    const splat_render::CloudPlacement placement;
    const splat_render::CloudInView seen_cloud(placement, view);
    const auto start = std::chrono::steady_clock::now();
    std::size_t seen = 0;
    // The count is used after the loop, which keeps the optimizer from dropping the projections as
    // unused work.
    for (std::size_t i = 0; i < cloud.size(); ++i) seen += splat_render::project_splat(cloud, i, seen_cloud).has_value();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (seen == 0) fmt::print("no splat in view\n");
    return ms;
}

}  // namespace

int main(int argc, char** argv) {
    const std::optional<int> frames = bench_support::frames_argument(argc, argv, 10, "splat_frame_bench");
    if (!frames) return 2;
    for (const std::size_t count : {std::size_t{200'000}, std::size_t{1'000'000}}) {
        const splat_render::PlanarGaussian3d cloud = random_cloud(count);
        const double turning = frame_ms(cloud, true, *frames);
        // Both runs draw and read back the same cloud, so those costs cancel in turning - still.
        const double still = frame_ms(cloud, false, *frames);
        fmt::print("1280 x 720, {} splats: {:.1f} ms a frame with the camera moving (projection, sort, upload, draw), "
                   "{:.1f} ms still (draw); projection and sort {:.1f} ms; the projection alone on one thread {:.1f} ms\n",
                   count, turning, still, turning - still, projection_ms(cloud));
    }
    return 0;
}
