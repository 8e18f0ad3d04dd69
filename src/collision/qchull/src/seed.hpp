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

}  // namespace qchull::algo::quick_hull::detail
