/*
 * Builds the meshes and hulls that the convex hull tests share. Boxes and the tetrahedron have
 * fixed vertex and triangle orders, and tests name vertices and faces by number, so reordering a
 * list here breaks their expectations.
 */
#include "meshes.hpp"

#include "phys_geom/convex_hull/build_convex_mesh.hpp"

namespace phys_collision::testing {

ConvexMesh box_mesh(const Eigen::Vector3f& h) {
    ConvexMesh mesh;
    for (int i = 0; i < 8; ++i) {
        mesh.vertices.emplace_back(i & 1 ? h.x() : -h.x(), i & 2 ? h.y() : -h.y(), i & 4 ? h.z() : -h.z());
    }
    // Two triangles per side, in the order -x, +x, -y, +y, -z, +z; the +x side is thus faces 2 and
    // 3.
    mesh.indices = {0, 4, 6, 0, 6, 2, 1, 3, 7, 1, 7, 5, 0, 1, 5, 0, 5, 4,
                    2, 6, 7, 2, 7, 3, 0, 2, 3, 0, 3, 1, 4, 5, 7, 4, 7, 6};
    return mesh;
}

ConvexMesh cube_mesh(float edge) { return box_mesh(Eigen::Vector3f::Constant(edge / 2.0f)); }

ConvexMesh tetrahedron_mesh() {
    return {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {0, 2, 1, 0, 1, 3, 0, 3, 2, 1, 2, 3}};
}

ConvexMesh random_cloud_mesh(std::mt19937& rng, std::size_t count, float radius) {
    std::normal_distribution<float> normal;
    std::uniform_real_distribution<float> unit(0.3f, 1.0f);
    std::vector<Eigen::Vector3f> points;
    for (std::size_t i = 0; i < count; ++i) {
        const Eigen::Vector3f direction(normal(rng), normal(rng), normal(rng));
        // The cube root spreads the radii evenly by volume. Starting at 0.3 keeps points out of
        // the middle: cbrt(0.3) is about 0.67, so they lie between 0.67 and 1 times the radius.
        points.push_back(direction.normalized() * radius * std::cbrt(unit(rng)));
    }
    return phys_geom::convex_hull::build_convex_mesh(points, false).mesh;
}

// Drops the construction state, so a test that cares about it has to call the builder directly.
ConvexHull build(const ConvexMesh& mesh) { return shapes::convex_hull::build_hull_from_convex_mesh(mesh).hull; }

HullStore store_of(std::vector<ConvexHull> hulls) {
    HullStore store;
    for (ConvexHull& hull : hulls) store.ids.push_back(store.container.insert(shapes::CONVEX_HULL_KIND, std::move(hull)));
    return store;
}

}  // namespace phys_collision::testing
