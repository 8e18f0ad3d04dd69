#pragma once

// The settings of the SDF pair test. The contact pipeline sets the seed and
// iteration counts from the model's options before each narrow-phase run and
// leaves the rest at these defaults.

#include <cstdint>

namespace phys_collision::collision_tasks {

struct SdfPairConfig {
    /// Seed points per pair.
    std::uint64_t initial_points = 40;
    /// Descent iterations per seed.
    std::uint64_t iterations = 10;
    /// Contacts kept per pair; never more than four are kept.
    std::uint64_t max_contacts = 4;
    /// The descent stops when the objective changes by no more than this.
    float objective_tolerance = 1e-5f;
    /// The descent stops when its direction is no longer than this; shorter gradients count as zero.
    float gradient_tolerance = 1e-5f;
    /// First trial step of every line search.
    float initial_step = 1.0f;
    /// Factor applied to a rejected step.
    float step_shrink = 0.5f;
    /// Sufficient-decrease coefficient of the line search.
    float armijo_coefficient = 0.1f;
    /// A step below this ends the descent without a result.
    float min_step = 1e-5f;
    /// Candidates this close on both surfaces may merge.
    float merge_distance = 0.001f;
    /// How far behind the deepest contact's plane a candidate may lie.
    float plane_tolerance = 0.005f;
    /// Normals at least this aligned count as the same.
    float normal_merge_cosine = 0.995f;
    /// Minimum alignment of a penetrating candidate's separation with its normal.
    float separation_cosine = 0.70710677f;
};

}  // namespace phys_collision::collision_tasks
