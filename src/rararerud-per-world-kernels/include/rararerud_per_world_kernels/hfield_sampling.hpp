#pragma once

// Terrain heights of a height field placed in a world: the bilinear local
// sampler, the world-space height query and the heading-aligned scan of a
// fixed point pattern around a frame. Plain functions over poses, so every
// caller (geometry sampling, terrain scanner) shares one implementation.

#include <rararerud_core/model/hfield.hpp>
#include <rararerud_hl/model/link.hpp>

#include <Eigen/Geometry>

#include <array>
#include <cstdint>
#include <span>

namespace rararerud_py::kernels {

using rararerud_hl::model::link::Pose;

/// What the sampler needs besides the heights; the grid is centred on the
/// field's origin: column c at x = c·dx − ox, row r at y = r·dy − oy.
struct HFieldSampleGrid {
    std::uint64_t rows = 0;
    std::uint64_t cols = 0;
    float dx = 0.0f;
    float dy = 0.0f;
    float ox = 0.0f;
    float oy = 0.0f;

    static HFieldSampleGrid of(const rararerud_core::model::hfield::HField& field);
};

/// The bilinear height at a local point; points outside the grid take the
/// nearest edge, a NaN coordinate gives NaN.
float sample_hfield_local_z(std::span<const float> heights, const HFieldSampleGrid& grid, float x, float y);

/// The world z of the surface point found under the world point (x, y, 0)
/// taken into the field's frame.
float hfield_world_height(std::span<const float> heights, const HFieldSampleGrid& grid, const Pose& field, float x,
                          float y);

/// The heading of a rotation: its angle about the world z axis.
float heading_yaw(const Eigen::Quaternionf& rotation);

/// `GeomHField.sample_height` for one world: `xy` holds x, y per point, `row`
/// one height per point.
void sample_heights(std::span<const float> heights, const HFieldSampleGrid& grid, const Pose& field,
                    std::span<const float> xy, std::span<float> row);

/// `TerrainScanner.scan` for one world: each offset turned by the frame's
/// heading and placed at its origin; the terrain height there, or the
/// frame's height above it with `clearance`.
void scan_terrain(std::span<const float> heights, const HFieldSampleGrid& grid, const Pose& field, const Pose& frame,
                  std::span<const std::array<float, 2>> offsets, bool clearance, std::span<float> row);

}  // namespace rararerud_py::kernels
