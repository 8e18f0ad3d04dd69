/*
 * Turns a build outcome into a final result: a complete hull passes through, while a rejected or
 * face-limited one may be built again from substitute points. The second build gets one attempt
 * with the same parameters.
 */
#include "qchull/algo/quick_hull/convex_hull.hpp"

#include "substitutes.hpp"

#include <vector>

namespace qchull::algo::quick_hull {

namespace {

RebuildResult rebuild_on(std::vector<Eigen::Vector3d> substitute, const QuickHullParams& params,
                         ConvexHullConstructState state) {
    FaceBuildOutcome outcome = build_convex_face(substitute, params);
    auto* complete = std::get_if<Complete>(&outcome);
    // A second build that is rejected or reaches the face limit again ends as Failed; it is not
    // fed back into another rebuild.
    if (complete == nullptr) return rebuild::Failed{};
    // The substitute points travel with the faces, because the new hull was built on them and not
    // on the caller's points.
    return rebuild::Rebuilt{std::move(substitute), std::move(complete->faces), state};
}

}  // namespace

RebuildResult validate_and_rebuild_if_needed(FaceBuildOutcome outcome, std::span<const Eigen::Vector3d> points,
                                             const QuickHullParams& params) {
    if (auto* complete = std::get_if<Complete>(&outcome)) return rebuild::Unchanged{std::move(complete->faces)};
    if (const auto* rejected = std::get_if<Rejected>(&outcome)) {
        return rebuild_on(detail::box_substitute(points), params, rejected->state);
    }
    if (auto* limited = std::get_if<LimitReached>(&outcome)) {
        if (!params.rebuild_on_face_limit) return rebuild::Kept{std::move(limited->faces)};
        std::vector<Eigen::Vector3d> moved = detail::pushed_out_vertices(limited->faces, points);
        // Frees the limited hull before the second build; its moved vertices have already been
        // computed.
        limited->faces = ConvexFinalFaces{};
        return rebuild_on(std::move(moved), params, ConvexHullConstructState::FaceCountLimitHit);
    }
    return rebuild::Failed{};
}

}  // namespace qchull::algo::quick_hull
