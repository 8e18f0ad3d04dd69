/*
 * Draws wireframe shapes by breaking them into straight lines. Gizmos keeps one config per group
 * name, and a GizmoGroup ties the two together: its shapes end in GizmoGroup::line, which adds the
 * group's width and style and hands the line to Gizmos. Curves are chains of short segments, and
 * shapes with a rotation are built in local axes, then rotated and moved to the centre.
 */
#include <render_platform/render/gizmos.hpp>

#include <cmath>
#include <numbers>

namespace render_platform::render {

GizmoGroupConfig& Gizmos::config(std::string_view name) {
    auto found = configs_.find(name);
    // An unknown name gets a default config on first use, so asking for a group can't fail for
    // want of setup.
    if (found == configs_.end()) found = configs_.emplace(std::string(name), GizmoGroupConfig{}).first;
    return found->second;
}

GizmoGroup Gizmos::group(std::string_view name) { return GizmoGroup(*this, config(name)); }

void GizmoGroup::line(const Eigen::Vector3f& start, const Eigen::Vector3f& end, const Eigen::Vector4f& color) {
    gizmos_->line(start, end, color, config_->line_width, config_->style);
}

void GizmoGroup::arrow(const Eigen::Vector3f& start, const Eigen::Vector3f& end, const Eigen::Vector4f& color) {
    // The tip defaults to a fifth of the shaft: an arrow 5 units long gets a tip length of 1.
    arrow(start, end, color, 0.2f * (end - start).norm());
}

void GizmoGroup::arrow(const Eigen::Vector3f& start, const Eigen::Vector3f& end, const Eigen::Vector4f& color, float tip_length) {
    line(start, end, color);
    const Eigen::Vector3f shaft = end - start;
    const float length = shaft.norm();
    // A zero shaft has no direction, and dividing by its length would give NaN. The line above has
    // already been drawn, so such an arrow is a zero-length line without a tip.
    if (length == 0.0f) return;
    const Eigen::Vector3f along = shaft / length;
    // Two directions across the shaft.
    const Eigen::Vector3f across = along.unitOrthogonal();
    const Eigen::Vector3f other = along.cross(across);
    const Eigen::Vector3f sides[4] = {across, -across, other, -other};
    // Four tip lines run from the end back by tip_length and out by half of it. For an arrow of
    // length 10 and tip 2 they end 8 along the shaft and 1 to the side.
    for (const Eigen::Vector3f& side : sides) line(end, end - along * tip_length + side * (0.5f * tip_length), color);
}

void GizmoGroup::polyline(std::span<const Eigen::Vector3f> points, const Eigen::Vector4f& color) {
    // Starting at 1 means that an empty list or a single point draws nothing, with no size() - 1
    // to wrap around.
    for (std::size_t i = 1; i < points.size(); ++i) line(points[i - 1], points[i], color);
}

void GizmoGroup::circle(const Eigen::Vector3f& center, const Eigen::Vector3f& normal, float radius, const Eigen::Vector4f& color,
                        std::uint32_t segments) {
    // Fewer than three segments enclose no area, and a zero normal leaves the plane undefined;
    // both draw nothing.
    if (segments < 3 || normal.squaredNorm() == 0.0f) return;
    const Eigen::Vector3f axis = normal.normalized();
    // The circle starts at a perpendicular that Eigen picks, so callers can't rely on where its
    // corners fall. As axis is a unit vector at right angles to u, v also has length `radius`.
    const Eigen::Vector3f u = axis.unitOrthogonal() * radius;
    const Eigen::Vector3f v = axis.cross(u);
    Eigen::Vector3f previous = center + u;
    // Runs up to and including `segments`, so the last step reaches the full turn and closes the
    // circle. With 4 segments the angles are 90°, 180°, 270° and 360°.
    for (std::uint32_t i = 1; i <= segments; ++i) {
        const float angle = 2.0f * std::numbers::pi_v<float> * static_cast<float>(i) / static_cast<float>(segments);
        const Eigen::Vector3f next = center + u * std::cos(angle) + v * std::sin(angle);
        line(previous, next, color);
        previous = next;
    }
}

void GizmoGroup::ellipse(const Eigen::Vector3f& center, const Eigen::Quaternionf& rotation, float half_x, float half_y,
                         const Eigen::Vector4f& color, std::uint32_t segments) {
    if (segments < 3) return;
    const auto at = [&](std::uint32_t i) {
        const float angle = 2.0f * std::numbers::pi_v<float> * static_cast<float>(i) / static_cast<float>(segments);
        // The ellipse lies in the rotation's local XY plane, with half_x along the turned x axis
        // and half_y along y.
        return Eigen::Vector3f(center + rotation * Eigen::Vector3f(half_x * std::cos(angle), half_y * std::sin(angle), 0.0f));
    };
    for (std::uint32_t i = 0; i < segments; ++i) line(at(i), at(i + 1), color);
}

namespace {

/// Half of a circle of `radius` about `center`, from `from` (unit) towards `bulge` (unit).
void half_circle(GizmoGroup& group, const Eigen::Vector3f& center, const Eigen::Vector3f& from, const Eigen::Vector3f& bulge,
                 float radius, const Eigen::Vector4f& color, std::uint32_t segments) {
    // `from` and `bulge` must be at right angles, or the curve is not circular. With 16 segments,
    // step 8 lands on the bulge and step 16 on the side opposite `from`.
    Eigen::Vector3f previous = center + from * radius;
    for (std::uint32_t i = 1; i <= segments; ++i) {
        const float angle = std::numbers::pi_v<float> * static_cast<float>(i) / static_cast<float>(segments);
        const Eigen::Vector3f next = center + (from * std::cos(angle) + bulge * std::sin(angle)) * radius;
        group.line(previous, next, color);
        previous = next;
    }
}

/// The end circles and `resolution` lines of a y-axis tube.
void tube(GizmoGroup& group, const Eigen::Vector3f& center, const Eigen::Quaternionf& rotation, float radius, float half,
          const Eigen::Vector4f& color, std::uint32_t resolution) {
    const Eigen::Vector3f axis = rotation * Eigen::Vector3f::UnitY();
    const Eigen::Vector3f top = center + axis * half;
    const Eigen::Vector3f bottom = center - axis * half;
    group.circle(top, axis, radius, color);
    group.circle(bottom, axis, radius, color);
    // The side lines are spread evenly from local +X: a resolution of 4 puts them at +X, +Z, -X
    // and -Z. With 0 just the two end circles remain.
    for (std::uint32_t i = 0; i < resolution; ++i) {
        const float angle = 2.0f * std::numbers::pi_v<float> * static_cast<float>(i) / static_cast<float>(resolution);
        const Eigen::Vector3f side = rotation * Eigen::Vector3f(std::cos(angle), 0.0f, std::sin(angle)) * radius;
        group.line(bottom + side, top + side, color);
    }
}

}  // namespace

// half_length measures the straight part alone, so the caps add a radius at both ends: a
// half_length of 1 and a radius of 0.5 make a capsule 3 units tall.
void GizmoGroup::capsule(const Eigen::Vector3f& center, const Eigen::Quaternionf& rotation, float radius, float half_length,
                         const Eigen::Vector4f& color, std::uint32_t resolution) {
    tube(*this, center, rotation, radius, half_length, color, resolution);
    const Eigen::Vector3f axis = rotation * Eigen::Vector3f::UnitY();
    // Each end gets two arcs in planes at right angles, which cross at the pole and suggest the
    // dome. They use 16 segments whatever the resolution, which affects just the side lines.
    for (const Eigen::Vector3f& across : {Eigen::Vector3f(rotation * Eigen::Vector3f::UnitX()), Eigen::Vector3f(rotation * Eigen::Vector3f::UnitZ())}) {
        half_circle(*this, center + axis * half_length, across, axis, radius, color, 16);
        half_circle(*this, center - axis * half_length, across, -axis, radius, color, 16);
    }
}

void GizmoGroup::cylinder(const Eigen::Vector3f& center, const Eigen::Quaternionf& rotation, float radius, float half_height,
                          const Eigen::Vector4f& color, std::uint32_t resolution) {
    tube(*this, center, rotation, radius, half_height, color, resolution);
}

void GizmoGroup::sphere(const Eigen::Vector3f& center, const Eigen::Quaternionf& rotation, float radius, const Eigen::Vector4f& color,
                        std::uint32_t segments) {
    // Three great circles, one around each local axis, stand for the sphere. The rotation turns
    // them but not the outline.
    for (int axis = 0; axis < 3; ++axis) circle(center, rotation * Eigen::Vector3f::Unit(axis), radius, color, segments);
}

void GizmoGroup::cuboid(const Eigen::Vector3f& center, const Eigen::Quaternionf& rotation, const Eigen::Vector3f& half_extents,
                        const Eigen::Vector4f& color) {
    // Bits 0, 1 and 2 of the index choose the sign of x, y and z: corner 5, binary 101, is at +x,
    // -y, +z. The loop below draws an edge only from the corner where the bit is clear, so the 8 ×
    // 3 pairs give 12 edges, none twice.
    const auto corner = [&](int i) {
        const Eigen::Vector3f signs((i & 1) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f, (i & 4) ? 1.0f : -1.0f);
        return Eigen::Vector3f(center + rotation * signs.cwiseProduct(half_extents));
    };
    // Corners differing in one bit share an edge.
    for (int i = 0; i < 8; ++i)
        for (int bit = 1; bit < 8; bit <<= 1)
            if ((i & bit) == 0) line(corner(i), corner(i | bit), color);
}

void GizmoGroup::grid(const Eigen::Vector3f& center, const Eigen::Quaternionf& rotation, std::uint32_t cells_x, std::uint32_t cells_y,
                      float spacing, const Eigen::Vector4f& color) {
    // Half the full extent, so that the grid is centred on `center` in the rotation's local XY
    // plane.
    const float half_x = 0.5f * spacing * static_cast<float>(cells_x);
    const float half_y = 0.5f * spacing * static_cast<float>(cells_y);
    const auto at = [&](float x, float y) { return Eigen::Vector3f(center + rotation * Eigen::Vector3f(x, y, 0.0f)); };
    // The bound is inclusive, as n cells need n + 1 lines. Four cells at a spacing of 0.5 give
    // lines at -1, -0.5, 0, 0.5 and 1; zero cells still give one line through the centre.
    for (std::uint32_t i = 0; i <= cells_x; ++i) {
        const float x = -half_x + spacing * static_cast<float>(i);
        line(at(x, -half_y), at(x, half_y), color);
    }
    for (std::uint32_t j = 0; j <= cells_y; ++j) {
        const float y = -half_y + spacing * static_cast<float>(j);
        line(at(-half_x, y), at(half_x, y), color);
    }
}

}  // namespace render_platform::render
