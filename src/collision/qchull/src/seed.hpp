#pragma once

#include "qchull/algo/quick_hull/final_faces.hpp"
#include "qchull/algo/quick_hull/params.hpp"
#include "tolerance.hpp"

#include <Eigen/Dense>

#include <cstdint>
#include <span>
#include <variant>

namespace qchull::algo::quick_hull::detail {

/// The initial tetrahedron with the outside sets of all other points.
struct Seeded {
    ConvexFinalFaces faces;
    Tolerances tolerances;
};

/// The seeded hull, or the state that rejects the input.
using SeedOutcome = std::variant<Seeded, ConvexHullConstructState>;

SeedOutcome seed_tetrahedron(std::span<const Eigen::Vector3d> points, const QuickHullParams& params);

/// Adds `point` to the outside set of the candidate face it lies lowest above,
/// among those it is more than `tolerance` above; deleted faces are skipped.
template <class Keys>
void assign_outside_point(ConvexFinalFaces& hull, const Keys& candidates, std::uint64_t point,
                          std::span<const Eigen::Vector3d> points, double tolerance) {
    const keys::FaceKey* best = nullptr;
    double best_height = 0.0;
    for (const keys::FaceKey& key : candidates) {
        const face::Face& candidate = hull.face(key);
        if (candidate.mark == face::FaceMark::Deleted) continue;
        const double height = candidate.height(points[point]);
        if (height > tolerance && (best == nullptr || height < best_height)) {
            best = &key;
            best_height = height;
        }
    }
    if (best != nullptr) hull.face(*best).outside_points.push_back(point);
}

}  // namespace qchull::algo::quick_hull::detail
