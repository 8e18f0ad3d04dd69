#pragma once

// A point cloud: coloured points drawn as screen-space discs of a fixed
// pixel size, one entity per cloud. The entity carries a `PointCloud`, a
// transform and a `Mesh3d` of the quad made by `point_cloud_quad_mesh`,
// drawn once per point.

#include <render_platform/render/mesh.hpp>

#include <array>
#include <cstdint>
#include <vector>

namespace point_render::point_cloud {

/// 32 bytes, the layout of the GPU storage buffer too.
struct PointCloudPoint {
    /// x, y, z in the entity's local space; w: the disc's diameter in pixels.
    std::array<float, 4> position_size{};
    /// Linear red, green, blue; alpha scales the disc's coverage.
    std::array<float, 4> color{};
};
static_assert(sizeof(PointCloudPoint) == 32);

/// A component. Whoever changes `points` changes `version`: the points are
/// uploaded again only when it differs from the uploaded copy's.
struct PointCloud {
    std::vector<PointCloudPoint> points;
    std::uint64_t version = 0;
};

/// The quad of corners (±1, ±1, 0), two triangles, facing +Z. The caller
/// adds it to the mesh store once and shares the handle among its clouds.
render_platform::render::Mesh point_cloud_quad_mesh();

}  // namespace point_render::point_cloud
