/*
 * Draws the synced gizmo shapes as lines on every frame. The shape list is taken from its world
 * resource, each shape goes to the helper for its type, and the list is put back for the next
 * frame. Helpers for solid and flat shapes work in local coordinates and pass points through a
 * frame that rotates and then moves them. Rays, lines, arrows and axes already hold their own
 * coordinates.
 */
#include <vorrik_render/gizmos/draw_gizmos.hpp>

#include <vorrik_render/client_slots.hpp>

#include <render_toolkit/io/material.hpp>

#include <vorrik_utils/error.hpp>
#include <vorrik_utils/overloaded.hpp>
#include <vorrik_utils/type_key.hpp>

#include <array>
#include <cmath>
#include <numbers>
#include <utility>

namespace vorrik_render::gizmos {

namespace {

namespace rr = render_platform::render;
using Eigen::Quaternionf;
using Eigen::Vector3f;
using Eigen::Vector4f;

constexpr std::uint32_t kCircleSegments = 32;
// The bodies of cylinders and capsules are drawn with this many lengthwise lines, far coarser than
// their circles.
constexpr std::uint32_t kBodySegments = 5;
constexpr float kTau = 2.0f * std::numbers::pi_v<float>;

Vector3f vec(const Vec3& v) { return {v[0], v[1], v[2]}; }
Vector4f rgba(const Rgba& c) { return {c[0], c[1], c[2], c[3]}; }
// The source array holds x, y, z, w, while Eigen's constructor takes w first.
Quaternionf quat(const Quat& q) { return Quaternionf(q[3], q[0], q[1], q[2]); }

/// A shape's local frame: rotation, then position.
struct Frame {
    Quaternionf rotation;
    Vector3f position;
    Vector3f operator()(const Vector3f& local) const { return rotation * local + position; }
};

/// The body point `k` of `kBodySegments` around the local y axis at height y.
Vector3f rim(float radius, float y, std::uint32_t k) {
    // Steps are 72 degrees apart. k may equal kBodySegments, which comes back round to the first
    // point, so callers can ask for k + 1 without wrapping.
    const float angle = kTau * static_cast<float>(k) / static_cast<float>(kBodySegments);
    return {radius * std::cos(angle), y, radius * std::sin(angle)};
}

// Each step draws one edge of the top ring, one of the bottom ring and the upright between them,
// 15 lines in all.
void cylinder(rr::GizmoGroup& group, const Frame& frame, float radius, float half_height, const Vector4f& color) {
    for (std::uint32_t k = 0; k < kBodySegments; ++k) {
        const Vector3f top = rim(radius, half_height, k);
        const Vector3f bottom = rim(radius, -half_height, k);
        const Vector3f top_next = rim(radius, half_height, k + 1);
        const Vector3f bottom_next = rim(radius, -half_height, k + 1);
        group.line(frame(top), frame(top_next), color);
        group.line(frame(bottom), frame(bottom_next), color);
        group.line(frame(top), frame(bottom), color);
    }
}

/// A quarter arc from the rim point towards the apex of its end.
void end_arc(rr::GizmoGroup& group, const Frame& frame, const Vector3f& centre, const Vector3f& outward, const Vector3f& up,
             float radius, const Vector4f& color) {
    constexpr float kQuarter = std::numbers::pi_v<float> / 2.0f;
    // A quarter turn takes a quarter of the 32 circle segments, so 8, which matches the smoothness
    // of the full circles.
    const auto segments = static_cast<std::uint32_t>(std::ceil(kQuarter / kTau * static_cast<float>(kCircleSegments)));
    Vector3f previous = frame(centre + radius * outward);
    for (std::uint32_t k = 1; k <= segments; ++k) {
        const float angle = kQuarter * static_cast<float>(k) / static_cast<float>(segments);
        // At angle 0 this is the rim point and at a quarter turn the apex. The arc is circular
        // only if outward and up are perpendicular unit vectors.
        const Vector3f next = frame(centre + radius * (std::cos(angle) * outward + std::sin(angle) * up));
        group.line(previous, next, color);
        previous = next;
    }
}

// half_height reaches to the centre of each end cap, not to its tip: with radius 0.5 and
// half_height 1 the apexes lie at y = 1.5 and -1.5.
void capsule(rr::GizmoGroup& group, const Frame& frame, float radius, float half_height, const Vector4f& color) {
    for (std::uint32_t k = 0; k < kBodySegments; ++k) {
        const Vector3f top = rim(radius, half_height, k);
        const Vector3f bottom = rim(radius, -half_height, k);
        group.line(frame(top), frame(bottom), color);
        const Vector3f outward = rim(1.0f, 0.0f, k);
        end_arc(group, frame, {0.0f, half_height, 0.0f}, outward, Vector3f::UnitY(), radius, color);
        end_arc(group, frame, {0.0f, -half_height, 0.0f}, outward, -Vector3f::UnitY(), radius, color);
    }
    for (const float y : {half_height, -half_height}) {
        // The centre goes through the full frame, but the normal is only rotated, since a
        // direction must not be shifted by the position.
        group.circle(frame({0.0f, y, 0.0f}), frame.rotation * Vector3f::UnitY(), radius, color, kCircleSegments);
    }
}

void rect(rr::GizmoGroup& group, const Frame& frame, float width, float height, const Vector4f& color) {
    const float w = width / 2.0f;
    const float h = height / 2.0f;
    // The first corner is repeated as the fifth point, because a polyline doesn't close itself.
    const std::array<Vector3f, 5> loop{frame({-w, h, 0.0f}), frame({w, h, 0.0f}), frame({w, -h, 0.0f}), frame({-w, -h, 0.0f}),
                                       frame({-w, h, 0.0f})};
    group.polyline(loop, color);
}

/// Interior lines only: `max(count - 1, 1)` lines across each other axis.
void grid(rr::GizmoGroup& group, const Frame& frame, const Grid& g, const Vector4f& color) {
    const std::array<std::uint32_t, 3> counts{g.x_count, g.y_count, g.z_count};
    std::array<Vector3f, 3> step;
    Vector3f start = Vector3f::Zero();
    for (int a = 0; a < 3; ++a) {
        step[a] = counts[a] != 0 ? Vector3f(Vector3f::Unit(a) * g.spacing[a]) : Vector3f::Zero();
        // Going back by half of the extent on each axis centres the grid on the frame's origin.
        start -= static_cast<float>(counts[a]) / 2.0f * step[a];
    }
    // The test for 0 keeps the unsigned subtraction from wrapping. A count of 0 or 1 still gives
    // one line, so a grid that is flat along one axis is drawn.
    const auto lines = [&](int a) { return std::max<std::uint32_t>(counts[a] > 0 ? counts[a] - 1 : 0, 1); };
    for (int a = 0; a < 3; ++a) {
        const int b = (a + 1) % 3;
        const int c = (a + 2) % 3;
        const Vector3f run = static_cast<float>(counts[a]) * step[a];
        for (std::uint32_t i = 0; i < lines(b); ++i) {
            for (std::uint32_t j = 0; j < lines(c); ++j) {
                // One step is added on both cross axes to pass over the outer edge. With count 4
                // and spacing 1 the start is -2, and the lines fall at -1, 0 and 1.
                const Vector3f from = start + step[b] + step[c] + static_cast<float>(i) * step[b] + static_cast<float>(j) * step[c];
                group.line(frame(from), frame(from + run), color);
            }
        }
    }
}

void arrow(rr::GizmoGroup& group, const Vector3f& start, const Vector3f& end, const Vector4f& color) {
    group.line(start, end, color);
    const Vector3f along = end - start;
    // The head scales with the arrow: a length of 10 gives four head lines of length 1, each
    // slanting back from the end at 45 degrees.
    const float tip = along.norm() / 10.0f;
    // A zero-length arrow has no direction to turn towards, so it takes the identity rotation.
    const Quaternionf turn =
        along.squaredNorm() > 0.0f ? Quaternionf::FromTwoVectors(Vector3f::UnitX(), along) : Quaternionf::Identity();
    for (const Vector3f& head : {Vector3f(-1, 1, 0), Vector3f(-1, 0, 1), Vector3f(-1, -1, 0), Vector3f(-1, 0, -1)}) {
        group.line(end, end + turn * (tip * head.normalized()), color);
    }
}

void axes(rr::GizmoGroup& group, const Axes& a) {
    // Red, green and blue as sRGB colours; the line drawing takes linear ones.
    static const std::array<Vector4f, 3> kColors{
        Vector4f(1, 0, 0, 1),
        render_toolkit::io::material::linear_rgba_from_srgb({{0.0f, 128.0f / 255.0f, 0.0f, 1.0f}}),
        Vector4f(0, 0, 1, 1),
    };
    const Quaternionf rotation = quat(a.rotation);
    const Vector3f origin = vec(a.position);
    // Each axis is an arrow with its own head, and its colour comes from the table, not from the
    // shape's colour.
    for (int k = 0; k < 3; ++k) arrow(group, origin, origin + rotation * (a.length * Vector3f::Unit(k)), kColors[k]);
}

}  // namespace

void draw_shape(rr::GizmoGroup& group, const GizmoShape& shape) {
    const Vector4f color = rgba(shape.color);
    const Frame frame{quat(shape.rotation), vec(shape.position)};
    // The last four cases pass their points on untouched, so the shape's own rotation and position
    // have no effect on them.
    std::visit(vorrik_utils::Overloaded{
                   [&](const Sphere& s) { group.sphere(frame.position, frame.rotation, s.radius, color, kCircleSegments); },
                   [&](const Cuboid& s) { group.cuboid(frame.position, frame.rotation, vec(s.half_size), color); },
                   [&](const Cylinder& s) { cylinder(group, frame, s.radius, s.half_height, color); },
                   [&](const Capsule& s) { capsule(group, frame, s.radius, s.half_height, color); },
                   [&](const Rect& s) { rect(group, frame, s.width, s.height, color); },
                   [&](const Grid& s) { grid(group, frame, s, color); },
                   [&](const Ray& s) { group.line(vec(s.start), vec(s.start) + vec(s.vector), color); },
                   [&](const Line& s) { group.line(vec(s.start), vec(s.end), color); },
                   [&](const Arrow& s) { arrow(group, vec(s.start), vec(s.end), color); },
                   [&](const Axes& s) { axes(group, s); },
               },
               shape.params);
}

void draw_gizmos(render_platform::app::World& world) {
    render_platform::app::Mut<GizmosCommands> commands = world.get_resource_mut<GizmosCommands>();
    if (!commands) vorrik_utils::panic("Resource does not exist: {}", vorrik_utils::type_name<GizmosCommands>());
    // Moved out and back: the list is drawn again every frame until the next sync.
    std::vector<GizmoShape> shapes = std::exchange(commands.bypass_change_detection().shapes, {});
    {
        // The inner block ends the line group and the access to Gizmos before the shapes are
        // returned to their resource.
        render_platform::app::Mut<rr::Gizmos> gizmos = world.get_resource_mut<rr::Gizmos>();
        if (!gizmos) vorrik_utils::panic("Resource does not exist: {}", vorrik_utils::type_name<rr::Gizmos>());
        rr::GizmoGroup group = gizmos->group();
        for (const GizmoShape& shape : shapes) draw_shape(group, shape);
    }
    world.get_resource_mut<GizmosCommands>().bypass_change_detection().shapes = std::move(shapes);
}

}  // namespace vorrik_render::gizmos
