/*
 * Converts the double-precision hull of the qchull library into the float record used here, and
 * fans that record's polygons into triangles. Both steps read faces as runs in one shared index
 * list, where a face's offset marks its start and the next face's offset its end.
 */
#include "phys_geom/convex_hull/convex_hull.hpp"

#include <qchull/algo/quick_hull/convex_hull.hpp>

namespace phys_geom::convex_hull {

ConvexHull new_impl(std::span<const Eigen::Vector3d> points, const QuickHullParams& params) {
    namespace qh = qchull::algo::quick_hull;
    std::optional<qh::ConvexHull> built = qh::build_convex_hull(points, params);
    if (!built) throw ConvexHullConstructError(ConvexHullConstructError::Kind::Degenerate);

    ConvexHull hull;
    hull.points.reserve(built->points.size());
    for (const Eigen::Vector3d& point : built->points) hull.points.push_back(point.cast<float>());

    const std::size_t face_count = built->face_offsets.size();
    hull.faces.reserve(face_count);
    for (std::size_t face = 0; face < face_count; ++face) {
        const std::size_t begin = built->face_offsets[face];
        // The last face has no following offset, so its run ends with the index list.
        const std::size_t end = face + 1 < face_count ? built->face_offsets[face + 1] : built->face_indices.size();
        // The order of the tests matters: begin > end is ruled out first, because the unsigned
        // difference would otherwise wrap to a huge count and pass as long enough.
        if (begin > end || end > built->face_indices.size() || end - begin < 3) {
            vorrik_utils::panic("hull face run out of range");
        }
        Eigen::Vector3f sum = Eigen::Vector3f::Zero();
        for (std::size_t i = begin; i < end; ++i) {
            const std::uint32_t index = built->face_indices[i];
            if (index >= hull.points.size()) vorrik_utils::panic("hull face index out of range");
            sum += hull.points[index];
        }
        // The face centre is the plain mean of its corners, not weighted by area.
        hull.faces.push_back({sum / static_cast<float>(end - begin), built->normals[face].cast<float>(),
                              static_cast<float>(built->plane_offsets[face])});
    }
    // Moved only now, since the loop above still reads both lists.
    hull.face_offsets = std::move(built->face_offsets);
    hull.face_indices = std::move(built->face_indices);
    if (built->shift) hull.shift = built->shift->cast<float>();
    hull.center_of_mass = built->center_of_mass.cast<float>();
    hull.volume = static_cast<float>(built->volume);
    hull.area = static_cast<float>(built->area);
    hull.state = built->state;
    return hull;
}

ConvexMesh ConvexHull::to_convex_mesh() const {
    ConvexMesh mesh;
    mesh.vertices = points;
    for (std::size_t face = 0; face < face_offsets.size(); ++face) {
        const std::size_t begin = face_offsets[face];
        const std::size_t end = face + 1 < face_offsets.size() ? face_offsets[face + 1] : face_indices.size();
        // Fans each face from its first corner, keeping the winding; n corners give n - 2
        // triangles. A pentagon at 0 to 4 gives (0, 1, 2), (0, 2, 3), (0, 3, 4).
        for (std::size_t k = begin + 2; k < end; ++k) {
            mesh.indices.push_back(face_indices[begin]);
            mesh.indices.push_back(face_indices[k - 1]);
            mesh.indices.push_back(face_indices[k]);
        }
    }
    return mesh;
}

}  // namespace phys_geom::convex_hull
