#pragma once

// Immediate-mode lines and points (a resource): what is added during a frame
// is drawn by every camera over its meshes, depth-tested, and cleared at the
// end of the render step. Segments are `width` pixels wide; points are discs
// `diameter` pixels across. Colours are linear RGBA.

#include <Eigen/Core>

#include <vector>

namespace render_platform::render {

struct GizmoPrimitive {
    Eigen::Vector3f start;
    Eigen::Vector3f end;
    Eigen::Vector4f color;
    float size;
};

class Gizmos {
public:
    void line(const Eigen::Vector3f& start, const Eigen::Vector3f& end, const Eigen::Vector4f& color, float width = 1.0f) {
        lines_.push_back({start, end, color, width});
    }
    void point(const Eigen::Vector3f& position, const Eigen::Vector4f& color, float diameter = 4.0f) {
        points_.push_back({position, position, color, diameter});
    }
    const std::vector<GizmoPrimitive>& lines() const noexcept { return lines_; }
    const std::vector<GizmoPrimitive>& points() const noexcept { return points_; }
    void clear() noexcept {
        lines_.clear();
        points_.clear();
    }

private:
    std::vector<GizmoPrimitive> lines_;
    std::vector<GizmoPrimitive> points_;
};

}  // namespace render_platform::render
