#pragma once

// From a seed point to a contact candidate: gradient descent on
// f = dA + dB + |max(dA, dB)|, whose minimum lies where the two shapes
// penetrate each other deepest, then the surface points on both sides.

#include "phys_collision/collision_tasks/sdf_pair_config.hpp"
#include "phys_collision/collision_tasks/sdf_pair_tester/contact_candidate.hpp"
#include "phys_collision/collision_tasks/sdf_pair_tester/frame.hpp"

#include <optional>

namespace phys_collision::collision_tasks::sdf_pair_tester {

/// The sample where the descent from `seed` ends; none when a sample fails
/// where it cannot be avoided, the objective stops being finite or the line
/// search runs out of step.
std::optional<SdfPairSample> optimize_sdf_query_point(const SdfPairFieldView& view_a, const SdfPairFieldView& view_b,
                                                      const SdfPairFrame& frame, const Eigen::Vector3f& seed,
                                                      const SdfPairConfig& config);

/// The contact at a descent result, or none when the fields give no usable
/// surface points or normal there, the separation does not follow the
/// normal, or the surfaces lie farther apart than `margin`.
std::optional<SdfContactCandidate> filtered_sdf_candidate(const SdfPairFieldView& view_a,
                                                          const SdfPairFieldView& view_b, const SdfPairFrame& frame,
                                                          const SdfPairSample& optimized, const SdfPairConfig& config,
                                                          float margin);

}  // namespace phys_collision::collision_tasks::sdf_pair_tester
