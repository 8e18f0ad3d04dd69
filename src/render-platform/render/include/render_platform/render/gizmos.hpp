#pragma once

// Immediate-mode gizmos (a resource): what is added during a frame is drawn
// by every camera over its meshes, depth-tested, and cleared at the end of
// the render step. Segments are `width` pixels wide and solid, dotted or
// dashed; points are discs `diameter` pixels across. Colours are linear
// RGBA. Shapes (arrows, circles, spheres, boxes, grids) are drawn as
// segments. A named group keeps its line width and style from frame to
// frame; the unnamed default group starts with solid lines one pixel wide.

#include <Eigen/Core>
#include <Eigen/Geometry>

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace render_platform::render {

enum class GizmoLineStyle : std::uint8_t { solid, dotted, dashed };

struct GizmoPrimitive {
    Eigen::Vector3f start;
    Eigen::Vector3f end;
    Eigen::Vector4f color;
    float size;
    GizmoLineStyle style = GizmoLineStyle::solid;
};

struct GizmoGroupConfig {
    float line_width = 1.0f;
    GizmoLineStyle style = GizmoLineStyle::solid;
    friend bool operator==(const GizmoGroupConfig&, const GizmoGroupConfig&) = default;
};

class Gizmos;

/// Draws into its `Gizmos` with one group's line width and style.
class GizmoGroup {
public:
    GizmoGroup(Gizmos& gizmos, const GizmoGroupConfig& config) : gizmos_(&gizmos), config_(&config) {}

    void line(const Eigen::Vector3f& start, const Eigen::Vector3f& end, const Eigen::Vector4f& color);
    /// A shaft and four head segments a fifth of its length around the tip.
    void arrow(const Eigen::Vector3f& start, const Eigen::Vector3f& end, const Eigen::Vector4f& color);
    /// A shaft and four head segments `tip_length` long around the tip.
    void arrow(const Eigen::Vector3f& start, const Eigen::Vector3f& end, const Eigen::Vector4f& color, float tip_length);
    /// Segments joining consecutive points.
    void polyline(std::span<const Eigen::Vector3f> points, const Eigen::Vector4f& color);
    /// `segments` chords around `normal`.
    void circle(const Eigen::Vector3f& center, const Eigen::Vector3f& normal, float radius, const Eigen::Vector4f& color,
                std::uint32_t segments = 32);
    /// Three great circles, about the x, y and z axes of `rotation`.
    void sphere(const Eigen::Vector3f& center, const Eigen::Quaternionf& rotation, float radius, const Eigen::Vector4f& color,
                std::uint32_t segments = 32);
    /// `segments` chords in the x-y plane of `rotation`, half sizes `half_x` and `half_y`.
    void ellipse(const Eigen::Vector3f& center, const Eigen::Quaternionf& rotation, float half_x, float half_y,
                 const Eigen::Vector4f& color, std::uint32_t segments = 32);
    /// Along the y axis of `rotation`: a circle at each end (y = ±`half_length`)
    /// and `resolution` lines between them, closed by half circles over each end.
    void capsule(const Eigen::Vector3f& center, const Eigen::Quaternionf& rotation, float radius, float half_length,
                 const Eigen::Vector4f& color, std::uint32_t resolution);
    /// Along the y axis of `rotation`: a circle at each end and `resolution` lines between them.
    void cylinder(const Eigen::Vector3f& center, const Eigen::Quaternionf& rotation, float radius, float half_height,
                  const Eigen::Vector4f& color, std::uint32_t resolution);
    /// The twelve edges of a box.
    void cuboid(const Eigen::Vector3f& center, const Eigen::Quaternionf& rotation, const Eigen::Vector3f& half_extents,
                const Eigen::Vector4f& color);
    /// `cells_x` x `cells_y` cells of `spacing` in the x-y plane of `rotation`, centred on `center`.
    void grid(const Eigen::Vector3f& center, const Eigen::Quaternionf& rotation, std::uint32_t cells_x, std::uint32_t cells_y,
              float spacing, const Eigen::Vector4f& color);

private:
    Gizmos* gizmos_;
    const GizmoGroupConfig* config_;
};

class Gizmos {
public:
    void line(const Eigen::Vector3f& start, const Eigen::Vector3f& end, const Eigen::Vector4f& color, float width = 1.0f,
              GizmoLineStyle style = GizmoLineStyle::solid) {
        lines_.push_back({start, end, color, width, style});
    }
    void point(const Eigen::Vector3f& position, const Eigen::Vector4f& color, float diameter = 4.0f) {
        points_.push_back({position, position, color, diameter});
    }
    /// The group called `name`, made with the default configuration the first time.
    GizmoGroup group(std::string_view name);
    /// The configuration of the group called `name`, which later draws of the group use.
    GizmoGroupConfig& config(std::string_view name);
    /// The unnamed default group.
    GizmoGroup group() { return GizmoGroup(*this, default_config_); }
    /// The configuration of the unnamed default group.
    GizmoGroupConfig& default_config() noexcept { return default_config_; }

    const std::vector<GizmoPrimitive>& lines() const noexcept { return lines_; }
    const std::vector<GizmoPrimitive>& points() const noexcept { return points_; }
    /// Forgets the frame's lines and points; the groups' configurations stay.
    void clear() noexcept {
        lines_.clear();
        points_.clear();
    }

private:
    std::vector<GizmoPrimitive> lines_;
    std::vector<GizmoPrimitive> points_;
    GizmoGroupConfig default_config_;
    std::map<std::string, GizmoGroupConfig, std::less<>> configs_;
};

}  // namespace render_platform::render
