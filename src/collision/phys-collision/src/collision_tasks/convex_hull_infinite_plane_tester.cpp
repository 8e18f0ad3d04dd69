#include "phys_collision/collision_tasks/convex_hull_infinite_plane_tester.hpp"

#include "phys_collision/collision_tasks/candidate_reducer.hpp"
#include "phys_collision/collision_tasks/plane_normal.hpp"
#include "phys_collision/shapes/convex_hull/wide.hpp"

#include <cmath>

namespace phys_collision::collision_tasks {

using shapes::convex_hull::ConvexHull;

void ShapeWideTester<ConvexHullWide, InfinitePlaneWide>::test(const ConvexHullWide& a, const InfinitePlaneWide&,
                                                              const PairWideView& pair,
                                                              Convex4ContactManifoldWide& out) {
    const shapes::ShapeContainer& container =
        container_or_panic(pair.container, "ShapeContainer is required for ConvexHullWide");
    const lanes::Vec3x4 shift = get_convexhull_shift_wide(a, container, pair.pair_count);

    CandidateList candidates;
    for (int k = 0; k < static_cast<int>(std::min<std::size_t>(pair.pair_count, 4)); ++k) {
        const ConvexHull& hull = hull_or_panic(container, a.keys[static_cast<std::size_t>(k)], "invalid shape id");
        const Eigen::Quaternionf qa = pair.rotation_a.lane(k);
        const Eigen::Quaternionf qb = pair.rotation_b.lane(k);
        const Eigen::Vector3f d = pair.offset.lane(k);
        const float margin = pair.margin.lane(k);
        Eigen::Quaternionf q = qb.conjugate() * qa;
        const float inverse_length = 1.0f / q.norm();
        q = q.squaredNorm() > 0.0f && std::isfinite(inverse_length) ? Eigen::Quaternionf(q.coeffs() * inverse_length)
                                                                     : Eigen::Quaternionf::Identity();
        Eigen::Matrix3f hull_in_plane = q.toRotationMatrix();
        // The heights' row, R(q)'s second row, is R(q⁻¹)'s normal column: level
        // to the last bit on an axis-aligned plane, as the normal is.
        hull_in_plane.row(1) = plane_normal(lanes::Quat3x4::splat(q.conjugate())).lane(0).transpose();
        const Eigen::Vector3f p = qb.conjugate() * (qa * shift.lane(k) - d);

        const Eigen::Vector3f toward_plane = qa.conjugate() * (qb * Eigen::Vector3f(0.0f, -1.0f, 0.0f));
        const Eigen::Vector3f deepest = hull.support_point_local_narrow(toward_plane).point;
        if (!((hull_in_plane * deepest + p).y() <= margin)) continue;

        // Every vertex within the margin is a candidate, not only those of the
        // face most turned to the plane: a tilting hull whose chosen face
        // flipped dropped vertices still pressing into the plane and took
        // them back a millimetre deep, which kept a resting robot rocking.
        // A vertex's own height is its depth, its index its feature.
        candidates.clear();
        for (std::size_t i = 0; i < 4 * hull.points.size(); ++i) {
            const Eigen::Vector3f v = hull.vertex(i);
            // The last bundle repeats the last vertex in its spare lanes.
            if (i % 4 != 0 && v == hull.vertex(i - 1)) continue;
            const Eigen::Vector3f w = hull_in_plane * v + p;
            if (w.y() <= margin) candidates.push_back({w.x(), w.z(), static_cast<std::uint32_t>(i), -w.y()});
        }
        if (candidates.empty()) continue;
        CandidateScalarsReducer{candidates, out, static_cast<std::size_t>(k), {qb, d}}.reduce_given_depths(
            FaceFrame{}, hull.size(), -margin);
    }

    const lanes::Vec3x4 normal = plane_normal(pair.rotation_b);
    out.normal = normal;
    for (std::size_t slot = 0; slot < 4; ++slot) out.offsets[slot] = out.offsets[slot] - normal * out.depths[slot];
}

}  // namespace phys_collision::collision_tasks
