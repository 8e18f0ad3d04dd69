/*
 * Holds the geometry of the orbit camera: a pose is a focus, a yaw, a pitch and a radius, and
 * apply_orbit_transform turns these into a transform. Drags and keys go through orbit and pan,
 * which change the camera's targets, write the pose at once and raise force_update so that the
 * controller writes it again. Fly mode differs in orbit, where the camera turns in place and the
 * focus is moved to stay in front of it.
 */
#include <render_toolkit/driver/pan_orbit.hpp>

#include <Eigen/Geometry>

#include <cmath>
#include <numbers>
#include <variant>

namespace render_toolkit::driver::pan_orbit {
namespace {

namespace rr = render_platform::render;
namespace rw = render_platform::window;

constexpr float kPi = std::numbers::pi_v<float>;

/// The quaternion of a turn by `angle` about `axis`, the axis taken as it is.
Eigen::Quaternionf turn(const Eigen::Vector3f& axis, float angle) {
    // The result is a unit quaternion only for an axis of length 1. A quarter turn about (0, 1, 0)
    // gives w = 0.707 and y = 0.707.
    const Eigen::Vector3f v = axis * std::sin(0.5f * angle);
    return Eigen::Quaternionf(std::cos(0.5f * angle), v.x(), v.y(), v.z());
}

bool held(const rw::KeyboardInput& keys, rw::Key key) { return keys.pressed().contains(rw::KeyCode::named(key)); }

/// The keyboard motion of one step in the camera's frame or, in fly mode,
/// horizontally; none while no motion key is held.
std::optional<Eigen::Vector3f> key_motion(const OrbitCamera& orbit, const Eigen::Quaternionf& rotation,
                                          const rw::KeyboardInput& keys, const NavigateSettings& settings) {
    using rw::Key;
    // No key and keys that cancel are different results: W with S gives a zero vector, which still
    // keeps pan from falling back to the mouse drag.
    if (!held(keys, Key::KeyW) && !held(keys, Key::KeyS) && !held(keys, Key::KeyA) && !held(keys, Key::KeyD) &&
        !held(keys, Key::KeyE) && !held(keys, Key::KeyQ)) {
        return std::nullopt;
    }
    const float speed = rw::either_held(keys, Key::ShiftLeft, Key::ShiftRight) ? settings.key_fast_move_speed : settings.key_move_speed;
    const auto axis = [&](Key plus, Key minus) { return (held(keys, plus) ? speed : 0.0f) - (held(keys, minus) ? speed : 0.0f); };
    const float x = axis(Key::KeyD, Key::KeyA);
    const float y = axis(Key::KeyE, Key::KeyQ);
    // The camera looks along its -Z, so S is the positive direction and W the negative one.
    const float z = axis(Key::KeyS, Key::KeyW);
    if (settings.mode == NavigateMode::Orbit) return Eigen::Vector3f(rotation * Eigen::Vector3f(x, y, z));
    const Eigen::Vector3f up = orbit.axis[1];
    const Eigen::Vector3f back = rotation * Eigen::Vector3f::UnitZ();
    // For up = +Y and back = +Z this gives +X. The cross product shrinks as the view nears the yaw
    // axis, hence the normalizing below, which keeps the speed the same at any pitch.
    const Eigen::Vector3f right = up.cross(back);
    // Looking along the yaw axis leaves no horizontal direction: stay put.
    if (right.squaredNorm() < 1e-12f) return Eigen::Vector3f(Eigen::Vector3f::Zero());
    const Eigen::Vector3f right_unit = right.normalized();
    // Back without its part along the yaw axis, so W and S keep their height even when the camera
    // looks down.
    const Eigen::Vector3f back_flat = right_unit.cross(up).normalized();
    return Eigen::Vector3f(x * right_unit + y * up + z * back_flat);
}

}  // namespace

// The extent is half the size to be framed: with a field of view of 90 degrees, an extent of 2
// needs a distance of 2.
float framing_distance(float extent, float fov) { return extent / std::tan(fov * 0.5f); }

void apply_orbit_transform(const Eigen::Vector3f& focus, const std::array<Eigen::Vector3f, 3>& axis,
                           render_platform::app::Transform& transform, rr::Projection& projection, float yaw, float pitch,
                           float radius) {
    // Turning by -pitch puts a camera of positive pitch above the focus looking down, its up vector on the
    // scene's side of the yaw axis.
    const Eigen::Quaternionf rotation = turn(axis[1], yaw) * turn(axis[0], -pitch);
    float distance = radius;
    // Distance does not change the size of an orthographic image, so the radius becomes the scale
    // and the camera sits where the focus is midway between near and far: 500 away for planes at 0
    // and 1000.
    if (auto* ortho = std::get_if<rr::OrthographicProjection>(&projection.kind)) {
        ortho->scale = radius;
        distance = 0.5f * (ortho->near + ortho->far);
    }
    transform = render_platform::app::Transform{};
    transform.rotation = rotation;
    // With axes X and Y, focus at the origin and radius 5, zero angles put the camera at (0, 0, 5)
    // and a pitch of 90 degrees puts it at (0, 5, 0).
    transform.translation = focus + rotation * Eigen::Vector3f(0.0f, 0.0f, distance);
}

// Uses the targets and not the eased values, so the pose is the one that the easing ends at.
void update_orbit_transform(const OrbitCamera& orbit, render_platform::app::Transform& transform, rr::Projection& projection) {
    apply_orbit_transform(orbit.target_focus, orbit.axis, transform, projection, orbit.target_yaw, orbit.target_pitch,
                          orbit.target_radius);
}

void orbit(const rw::WindowState& window, OrbitCamera& orbit, render_platform::app::Transform& transform,
           rr::Projection& projection, bool fly, const Eigen::Vector2f& delta) {
    const Eigen::Vector2f size = window.logical_size();
    const float k = orbit.orbit_sensitivity;
    // A drag across the full width is one whole turn at sensitivity 1, so 200 of 800 pixels give a
    // quarter turn; the full height gives half a turn. The delta must be in logical pixels, like
    // the window size.
    float ax = delta.x() * k / size.x() * kPi * 2.0f;
    if (orbit.is_upside_down) ax = -ax;
    const float ay = delta.y() * k / size.y() * kPi;
    if (!fly) {
        orbit.target_yaw -= ax;
        orbit.target_pitch += ay;
        update_orbit_transform(orbit, transform, projection);
        orbit.force_update = true;
        return;
    }
    const float pitch = orbit.pitch.value_or(0.0f) + ay;
    orbit.pitch = pitch;
    orbit.target_pitch = pitch;
    // Yaw is applied on the left and pitch on the right, the order apply_orbit_transform uses, so
    // adding the same angles to yaw and pitch below describes the same rotation.
    transform.rotation = turn(orbit.axis[1], ax) * transform.rotation * turn(orbit.axis[0], -ay);
    const Eigen::Vector3f back = transform.rotation * Eigen::Vector3f::UnitZ();
    // The camera stays where it is and the focus moves to one radius ahead of it. Current and
    // target values are set together, as easing towards them would swing the camera away from its
    // place.
    const Eigen::Vector3f focus = transform.translation - back * orbit.radius.value_or(1.0f);
    orbit.focus = focus;
    orbit.target_focus = focus;
    const float yaw = orbit.yaw.value_or(0.0f) + ax;
    orbit.yaw = yaw;
    orbit.target_yaw = yaw;
    orbit.force_update = true;
}

void pan(OrbitCamera& orbit, render_platform::app::Transform& transform, rr::Projection& projection,
         const std::optional<Eigen::Vector2f>& view_size, const rw::KeyboardInput& keys, const NavigateSettings& settings,
         const Eigen::Vector2f& delta, bool keyboard_refused, rr::Gizmos* gizmos) {
    std::optional<Eigen::Vector3f> move;
    if (!keyboard_refused) move = key_motion(orbit, transform.rotation, keys, settings);
    if (!move) {
        // Only the drag needs the view size; key motion has already been decided without it.
        if (!view_size) return;
        Eigen::Vector2f extent;
        float m = 1.0f;
        if (const auto* perspective = std::get_if<rr::PerspectiveProjection>(&projection.kind)) {
            // The focus plane's extent, so that a point on it stays under the cursor.
            const float height = 2.0f * std::tan(0.5f * perspective->fov);
            // This is the extent at distance 1; m scales it to the focus plane. With a field of
            // view of 90 degrees, radius 5 and a view 600 high, 60 pixels move the focus by 60 * 2
            // / 600 * 5 = 1.
            extent = Eigen::Vector2f(height * perspective->aspect_ratio, height);
            m = orbit.radius.value_or(1.0f);
        } else {
            const auto& ortho = std::get<rr::OrthographicProjection>(projection.kind);
            // These are already sizes in the world, so m stays 1. std::get throws if the
            // projection is neither of the two kinds.
            extent = Eigen::Vector2f(2.0f * ortho.half_width, 2.0f * ortho.half_height);
        }
        const Eigen::Vector2f p = orbit.pan_sensitivity * delta.cwiseProduct(extent).cwiseQuotient(*view_size);
        // The focus moves against the drag so that the scene follows the cursor; y keeps its sign
        // because it grows downwards on the screen.
        move = transform.rotation * Eigen::Vector3f(-p.x() * m, p.y() * m, 0.0f);
    }
    orbit.target_focus += *move;
    orbit.force_update = true;
    update_orbit_transform(orbit, transform, projection);
    if (gizmos != nullptr) {
        gizmos->group().sphere(orbit.focus, Eigen::Quaternionf::Identity(), 0.1f, Eigen::Vector4f(1.0f, 0.0f, 0.0f, 1.0f), 32);
    }
}

}  // namespace render_toolkit::driver::pan_orbit
