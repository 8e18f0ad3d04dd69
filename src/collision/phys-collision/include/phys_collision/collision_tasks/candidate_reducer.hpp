#pragma once

// Cuts one lane's clipped contact candidates down to the four slots of a
// four-lane manifold: deepest first, then the farthest from it, then the two
// extremes on either side of the line through both.

#include "phys_collision/collision_tasks/manifold_wide.hpp"

#include "vorrik_utils/small_vector.hpp"

#include <cstdint>

namespace phys_collision::collision_tasks {

struct CandidateScalar {
    float u = 0.0f;
    float v = 0.0f;
    std::uint32_t feature_id = 0;
    /// Written by the reducer.
    float depth = 0.0f;
};

using CandidateList = vorrik_utils::SmallVector<CandidateScalar, 64>;

struct CandidateScalarsReducer {
    CandidateList& candidates;
    Convex4ContactManifoldWide& manifold;
    std::size_t lane;
    Pose pose;

    /// `normal` is the depth direction, `reference` a point on the other
    /// shape's surface, `scale` the size scale, `threshold` the depth at or
    /// below which a candidate is dropped. A candidate whose depth or score is
    /// NaN is no contact. The list must not be empty; it is left holding the
    /// kept candidates minus the chosen first two.
    void reduce(const Eigen::Vector3f& normal, const Eigen::Vector3f& reference, const FaceFrame& frame, float scale,
                float threshold);
    /// As `reduce` for candidates whose depths are already written.
    void reduce_given_depths(const FaceFrame& frame, float scale, float threshold);
};

}  // namespace phys_collision::collision_tasks
