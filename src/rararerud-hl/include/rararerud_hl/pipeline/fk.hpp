#pragma once

#include <rararerud_core/model/model.hpp>
#include <tarquen_math/spatial/transform.hpp>

#include <span>

namespace rararerud_hl::pipeline::fk {

/// Every apparent link's transform from the low-level transforms (links,
/// then mocap bodies), into `out`.
void compute_link_transforms_from_low(const rararerud_core::model::Model& model,
                                      std::span<const tarquen_math::spatial::transform::PluckerTransform> low_transforms,
                                      std::span<tarquen_math::spatial::transform::PluckerTransform> out);

}  // namespace rararerud_hl::pipeline::fk
