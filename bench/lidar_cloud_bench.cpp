// A lidar of 64 x 1,024 beams in a box room shown as a point cloud every
// frame: milliseconds per frame to produce the clouds from the world's
// readings, to refill the drawn cloud, and to draw it into a 1280 x 720
// image target (one upload of its 65,536 points and the draw, waiting for
// the GPU).
//
// build/bench/lidar_cloud_bench [--frames F]

#include <zirivirid/lidar_point_cloud/lidar_point_cloud.hpp>

#include <point_render/plugin.hpp>
#include <point_render/point_cloud.hpp>

#include <rararerud/asset/loader.hpp>
#include <rararerud/compiler.hpp>
#include <rararerud/loader.hpp>
#include <rararerud/rararerud.hpp>
#include <render_platform/app/app.hpp>
#include <render_platform/app/assets.hpp>
#include <render_platform/app/transform.hpp>
#include <render_platform/app/visibility.hpp>
#include <render_platform/render/camera.hpp>
#include <render_platform/render/image.hpp>
#include <render_platform/render/mesh.hpp>
#include <render_platform/render/render_plugin.hpp>
#include <test_support/lidar_room.hpp>

#include <fmt/format.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string_view>

namespace {

using Clock = std::chrono::steady_clock;
namespace lpc = zirivirid::lidar_point_cloud;
namespace rr = render_platform::render;
namespace rp = render_platform::app;

// The mean over the frames, in milliseconds. The clock is steady, so changes of the system time do
// not disturb it.
double ms_since(Clock::time_point start, int frames) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count() / frames;
}

}  // namespace

int main(int argc, char** argv) {
    int frames = 60;
    // The loop stops one short of the end so that argv[i + 1] exists. A trailing --frames without
    // a value is ignored and 60 stands; if the flag is repeated, the last one wins.
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--frames") == 0) frames = std::atoi(argv[i + 1]);
    }
    const std::string mjcf = rararerud_sensors::testing::lidar_room_mjcf(
        Eigen::Vector3f(4, 6, 3), Eigen::Vector3f(0.5f, -0.3f, 0.2f), R"(hscan="1024" vscan="64" hrange="-180 180" vrange="-30 30" cutoff="30")");
    // The span only views the string's bytes, so mjcf must outlive the load below.
    const std::span bytes(reinterpret_cast<const std::uint8_t*>(mjcf.data()), mjcf.size());
    rararerud::rararerud::RarareRud sim;
    (void)sim.set_model(rararerud::compiler::compile_tsd(
        rararerud::loader::TsdLoaderFromBuf{std::nullopt, bytes, rararerud::loader::SceneFormat::Mjcf}.try_load(), rararerud::asset::Loader{}));
    // The instance is allocated after the model is set, and one step runs before the readings are
    // used. The world is not stepped again, so each timed frame handles the same readings.
    sim.alloc_instance();
    sim.step();
    const auto& model = *sim.model();
    const auto& state = sim.instances.items[0].state;

    lpc::RenderLidarPoints points;
    // One frame's work from world to clouds: the display overrides are looked up again, the clouds
    // computed afresh, and both stored under index 0.
    const auto produce = [&] {
        const auto [size, distance] = lpc::lidar_visual_overrides(model);
        points.set(0, size, distance, lpc::compute_render_lidar_clouds(model, state));
    };
    // An untimed first call keeps first-use costs out of the measurement and leaves the clouds
    // that the refill below reads.
    produce();
    Clock::time_point start = Clock::now();
    for (int f = 0; f < frames; ++f) produce();
    const double produce_ms = ms_since(start, frames);

    point_render::point_cloud::PointCloud cloud;
    // The first fill takes place before the clock starts. The timed fills then write to the same
    // cloud object, as a viewer would from frame to frame.
    lpc::fill_cloud(false, points.clouds.at(0), cloud, 3.0f, 50.0f);
    start = Clock::now();
    for (int f = 0; f < frames; ++f) lpc::fill_cloud(false, points.clouds.at(0), cloud, 3.0f, 50.0f);
    const double sync_ms = ms_since(start, frames);

    rp::App app;
    app.add_plugins(rp::TransformPlugin(), rp::VisibilityPlugin(), rr::RenderPlugin(), point_render::PointCloudRenderPlugin());
    auto& world = app.world();
    const auto quad = world.resource_mut<rp::Assets<rr::Mesh>>()->add(point_render::point_cloud::point_cloud_quad_mesh());
    // The camera draws into this image instead of a window, so the benchmark needs no display
    // surface.
    const auto image = world.resource_mut<rp::Assets<rr::Image>>()->add(rr::Image::target(1280, 720, rr::TextureFormat::rgba8_unorm_srgb));
    rr::Camera camera;
    camera.target = rr::ImageTarget{image};
    // The eye stands at the same coordinates that were given to the room above, so the points are
    // seen from inside the box.
    rp::Transform eye = rp::Transform::from_xyz(0.5f, -0.3f, 0.2f);
    // A quarter turn about x carries the -z direction onto +y.
    eye.rotation = Eigen::Quaternionf(Eigen::AngleAxisf(1.5707963f, Eigen::Vector3f::UnitX()));  // looking along +y
    world.spawn(std::move(camera), rr::Camera3d{}, eye);
    // The cloud is moved into the entity and must not be used afterwards, which is why the point
    // count is read back from the component.
    const rp::Entity shown = world.spawn(std::move(cloud), rr::Mesh3d{quad}, rp::Transform());
    const std::size_t count = world.get<point_render::point_cloud::PointCloud>(shown)->points.size();
    const auto frame = [&] {
        // The sync refills every frame, so every frame uploads.
        world.get_mut<point_render::point_cloud::PointCloud>(shown)->version += 1;
        app.update();
    };
    // Three untimed frames take the one-off set-up of the renderer, so the average covers repeated
    // frames only.
    for (int f = 0; f < 3; ++f) frame();
    start = Clock::now();
    for (int f = 0; f < frames; ++f) frame();
    const double draw_ms = ms_since(start, frames);

    // Results are printed after the last measurement, so output does not fall into any of the
    // times.
    fmt::print("{} points, {} frames\n", count, frames);
    fmt::print("produce  {:.3f} ms per frame\n", produce_ms);
    fmt::print("sync     {:.3f} ms per frame (refill of the drawn cloud)\n", sync_ms);
    fmt::print("draw     {:.3f} ms per frame (upload and draw at 1280 x 720)\n", draw_ms);
    return 0;
}
