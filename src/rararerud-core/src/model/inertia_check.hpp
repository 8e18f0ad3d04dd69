#pragma once

#include "tarquen_math/spatial/spatial_inertia.hpp"

namespace rararerud_core::model::scene_builder {

/// Refuses, with a `SceneBuildError` naming the value, a link inertia the
/// dynamics cannot use: a mass that is NaN or negative, a non-finite entry,
/// or a spatial inertia that is not positive semi-definite (the joint-space
/// inertia matrix would not factorise).
void check_link_inertia(const tarquen_math::spatial::spatial_inertia::RigidBodyInertia& inertia);

}  // namespace rararerud_core::model::scene_builder
