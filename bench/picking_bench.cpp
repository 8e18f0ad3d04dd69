// Pointer picking's cost per frame in a 30-link arm: each link a capsule of
// 32 x 16 segments (about 1000 triangles), chained along a bent line in front
// of an 800 x 600 window camera. One application frame with picking, the
// cursor over a link or over nothing, against the same frame without
// picking; the difference is picking's share. Then a frame of the camera
// drivers and the orbit controller during a drag that orbits or pans. Each
// reports the allocations of a warmed-up frame.

#include "allocation_counter.hpp"

#include <render_toolkit/driver/camera.hpp>
#include <render_toolkit/driver/orbit_camera.hpp>
#include <render_toolkit/picking/picking.hpp>
#include <render_toolkit/spawn/camera.hpp>

#include <render_platform/app/app.hpp>
#include <render_platform/app/assets.hpp>
#include <render_platform/app/transform.hpp>
#include <render_platform/app/visibility.hpp>
#include <render_platform/render/camera.hpp>
#include <render_platform/render/gizmos.hpp>
#include <render_platform/render/image.hpp>
#include <render_platform/render/mesh.hpp>
#include <render_platform/window/input_state.hpp>

#include <benchmark/benchmark.h>

#include <Eigen/Geometry>

#include <memory>

namespace {

namespace app = render_platform::app;
namespace rr = render_platform::render;
namespace rw = render_platform::window;

constexpr int kLinks = 30;

std::unique_ptr<app::App> arm(bool picking, std::array<double, 2> cursor) {
    auto a = std::make_unique<app::App>();
    a->add_plugins(app::TransformPlugin{}, app::VisibilityPlugin{});
    if (picking) a->add_plugins(render_toolkit::picking::PickingPlugin{});
    app::World& world = a->world();
    world.init_resource<rw::MouseInput>();
    world.init_resource<app::Assets<rr::Mesh>>();
    world.init_resource<app::Assets<rr::Image>>();
    world.insert_resource(rr::WindowImage{world.resource_mut<app::Assets<rr::Image>>()->add(rr::Image::target(800, 600))});
    world.spawn(rw::PrimaryWindowMarker{}, rw::WindowState{.physical_width = 800, .physical_height = 600, .physical_cursor = cursor});
    rr::PerspectiveProjection projection;
    projection.aspect_ratio = 800.0f / 600.0f;
    world.spawn(rr::Camera{}, rr::Projection{projection}, app::Transform::from_xyz(0, 0, 4), render_toolkit::spawn::camera::WindowCamera{});
    for (int i = 0; i < kLinks; ++i) {
        const app::Handle<rr::Mesh> mesh = world.resource_mut<app::Assets<rr::Mesh>>()->add(rr::Mesh::capsule(0.05f, 0.05f, 32, 16));
        app::Transform pose = app::Transform::from_xyz(-1.5f + 0.1f * static_cast<float>(i), 0.3f * std::sin(0.3f * static_cast<float>(i)), 0);
        pose.rotation = Eigen::Quaternionf(Eigen::AngleAxisf(1.57f, Eigen::Vector3f::UnitZ()));
        world.spawn(rr::Mesh3d{mesh}, pose);
    }
    for (int i = 0; i < 3; ++i) a->update();
    return a;
}

void run(benchmark::State& state, bool picking, std::array<double, 2> cursor) {
    std::unique_ptr<app::App> a = arm(picking, cursor);
    for (auto _ : state) a->update();
    state.counters["allocations_per_frame"] = static_cast<double>(bench::count_allocations([&] { a->update(); }));
    int hovered = 0;
    for (const auto& interaction : a->world().query<const render_toolkit::picking::PickingInteraction>()) {
        hovered += interaction.state != render_toolkit::picking::Interaction::None;
    }
    state.counters["hovered"] = hovered;
}

void BM_FrameWithoutPicking(benchmark::State& state) { run(state, false, {400, 300}); }
// Over the middle link, at (0, -0.29, 0): its sphere and its triangles are tested.
void BM_PickingOverALink(benchmark::State& state) { run(state, true, {400, 353}); }
// Above the arm: every link is rejected by its bounding sphere.
void BM_PickingOverNothing(benchmark::State& state) { run(state, true, {400, 40}); }

/// A drag with `button` held, the cursor going back and forth by 10 pixels.
void drag(benchmark::State& state, rw::MouseButton::Kind button) {
    std::unique_ptr<app::App> a = arm(false, {400, 300});
    a->add_plugins(render_toolkit::driver::camera::CameraDriverPlugin{});
    app::World& world = a->world();
    const app::Entity camera = world.query<app::Entity, app::With<rr::Camera>>().single().operator*();
    world.insert(camera, render_toolkit::driver::pan_orbit::OrbitCamera{});
    world.init_resource<rr::Gizmos>();
    double x = 400.0;
    const auto step = [&] {
        x = x == 400.0 ? 410.0 : 400.0;
        for (auto window : world.query<rw::WindowState>()) window->physical_cursor = std::array<double, 2>{x, 300.0};
        a->update();
        world.resource_mut<rw::MouseInput>()->clear_just();
        world.resource_mut<rr::Gizmos>()->clear();
    };
    world.resource_mut<rw::MouseInput>()->press(rw::MouseButton::of(button));
    for (int i = 0; i < 5; ++i) step();
    for (auto _ : state) step();
    state.counters["allocations_per_frame"] = static_cast<double>(bench::count_allocations(step));
}

void BM_DriversOrbitDrag(benchmark::State& state) { drag(state, rw::MouseButton::Kind::Left); }
void BM_DriversPanDrag(benchmark::State& state) { drag(state, rw::MouseButton::Kind::Right); }

BENCHMARK(BM_FrameWithoutPicking)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PickingOverALink)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PickingOverNothing)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DriversOrbitDrag)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DriversPanDrag)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
