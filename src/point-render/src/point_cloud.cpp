#include <point_render/point_cloud.hpp>

namespace point_render::point_cloud {

render_platform::render::Mesh point_cloud_quad_mesh() {
    render_platform::render::Mesh mesh;
    // The mesh store needs normals and UVs beside the positions; the point
    // shader reads only the positions.
    for (const auto& [x, y] : std::array<std::array<float, 2>, 4>{{{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}}) {
        mesh.positions.emplace_back(x, y, 0.0f);
        mesh.normals.emplace_back(0.0f, 0.0f, 1.0f);
        mesh.uvs.emplace_back(0.5f * (x + 1.0f), 0.5f * (1.0f - y));
    }
    mesh.indices = {0, 1, 2, 0, 2, 3};
    return mesh;
}

}  // namespace point_render::point_cloud
