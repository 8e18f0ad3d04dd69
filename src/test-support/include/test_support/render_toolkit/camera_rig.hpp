/*
 * Plays the part of the window shell for camera tests: the constructor adds the drivers and
 * creates the window entity, the window's image and the stores they work with. A test spawns an
 * orbit camera, sets the cursor, buttons, keys or wheel, calls `frame`, and reads the controller
 * back through `orbit`. Input has to be set before the frame that should see it, because `frame`
 * clears the one-frame state once the update is done.
 */
#pragma once

// A headless application with camera driving and input set by hand: one
// primary window of 800 x 600 physical pixels drawn by window cameras.

#include <render_toolkit/driver/camera.hpp>
#include <render_toolkit/driver/orbit_camera.hpp>
#include <render_toolkit/spawn/camera.hpp>

#include <render_platform/app/app.hpp>
#include <render_platform/app/assets.hpp>
#include <render_platform/app/transform.hpp>
#include <render_platform/app/visibility.hpp>
#include <render_platform/render/camera.hpp>
#include <render_platform/render/gizmos.hpp>
#include <render_platform/render/image.hpp>
#include <render_platform/render/projection.hpp>
#include <render_platform/window/input_state.hpp>

#include <Eigen/Geometry>

namespace render_toolkit::driver::testing {

namespace app = render_platform::app;
namespace rr = render_platform::render;
namespace rw = render_platform::window;

constexpr std::uint32_t kWidth = 800;
constexpr std::uint32_t kHeight = 600;

inline rw::KeyCode key(rw::Key k) { return rw::KeyCode::named(k); }
inline const rw::MouseButton kLeft = rw::MouseButton::of(rw::MouseButton::Kind::Left);
inline const rw::MouseButton kRight = rw::MouseButton::of(rw::MouseButton::Kind::Right);

struct CameraRig {
    CameraRig() {
        app.add_plugins(app::TransformPlugin{}, app::VisibilityPlugin{}, camera::CameraDriverPlugin{});
        app.add_event<rw::MouseWheel>();
        world.init_resource<rr::Gizmos>();
        world.init_resource<app::Assets<rr::Image>>();
        // Same size as the window entity below, so cursor positions and image pixels share one
        // scale.
        world.insert_resource(rr::WindowImage{world.resource_mut<app::Assets<rr::Image>>()->add(rr::Image::target(kWidth, kHeight))});
        window = world.spawn(rw::PrimaryWindowMarker{}, rw::WindowState{.physical_width = kWidth, .physical_height = kHeight});
    }

    /// A window camera with an orbit controller at rest on the given orbit.
    app::Entity spawn_camera(float yaw, float pitch, float radius, const Eigen::Vector3f& focus = Eigen::Vector3f::Zero(),
                             rr::Projection projection = perspective()) {
        pan_orbit::OrbitCamera orbit;
        orbit.target_yaw = yaw;
        orbit.target_pitch = pitch;
        orbit.target_radius = radius;
        orbit.target_focus = focus;
        // Current and target focus start equal, so no pan is pending in the first frame.
        orbit.focus = focus;
        return world.spawn(rr::Camera{}, std::move(projection), app::Transform{}, orbit, spawn::camera::WindowCamera{});
    }

    static rr::Projection perspective() {
        rr::PerspectiveProjection p;
        // Converted before dividing: 800 / 600 is 1 in integers and about 1.333 here.
        p.aspect_ratio = static_cast<float>(kWidth) / static_cast<float>(kHeight);
        return rr::Projection{p};
    }

    // In physical pixels, so (400, 300) is the middle of the window. `no_cursor` empties the
    // optional, which is not the same as a cursor at (0, 0).
    void cursor(double x, double y) { world.get_mut<rw::WindowState>(window)->physical_cursor = std::array<double, 2>{x, y}; }
    void no_cursor() { world.get_mut<rw::WindowState>(window)->physical_cursor.reset(); }
    void press(const rw::MouseButton& b) { world.resource_mut<rw::MouseInput>()->press(b); }
    void release(const rw::MouseButton& b) { world.resource_mut<rw::MouseInput>()->release(b); }
    void press(rw::Key k) { world.resource_mut<rw::KeyboardInput>()->press(key(k)); }
    void release(rw::Key k) { world.resource_mut<rw::KeyboardInput>()->release(key(k)); }
    // Sent as an event with no horizontal part, unlike buttons and keys, which are set on an input
    // resource.
    void scroll(float y) { world.resource_mut<app::Events<rw::MouseWheel>>()->send(rw::MouseWheel{0.0f, y}); }

    /// One frame; then the frame's "just" input is forgotten, as the window shell does.
    void frame() {
        app.update();
        world.resource_mut<rw::MouseInput>()->clear_just();
        world.resource_mut<rw::KeyboardInput>()->clear_just();
        world.resource_mut<rr::Gizmos>()->clear();
    }
    void frames(int count) {
        for (int i = 0; i < count; ++i) frame();
    }

    // `camera` must carry an orbit controller, as those from `spawn_camera` do, since the lookup
    // is dereferenced directly.
    const pan_orbit::OrbitCamera& orbit(app::Entity camera) const { return *world.get<pan_orbit::OrbitCamera>(camera); }

    app::App app;
    // Bound to the world inside `app`, so `app` has to be declared first.
    app::World& world = app.world();
    app::Entity window;
};

}  // namespace render_toolkit::driver::testing
