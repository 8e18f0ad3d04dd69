#pragma once

// The per-element compiles of the body tree: inertials, joints and geoms.
// Failures throw `common_compiler::LoadError` (`Compile`).

#include "mjcf2tsd/orientation.hpp"

#include <mjcf/model/body/geom.hpp>
#include <mjcf/model/body/inertial.hpp>
#include <mjcf/model/body/joint.hpp>
#include <mjcf/model/others.hpp>
#include <tarquen_scene_descriptor/multibody/geom.hpp>
#include <tarquen_scene_descriptor/multibody/link.hpp>
#include <tarquen_scene_descriptor/physics.hpp>

#include <optional>
#include <string_view>

namespace mjcf2tsd {

namespace tsd = tarquen_scene_descriptor;

/// `body` names the owner in messages. Refuses a NaN diagonal and a zero,
/// negative or NaN mass; a full inertia must be positive definite.
tsd::physics::Inertia compile_inertia(const mjcf::Inertia& inertia, const CompileOptions& options,
                                      std::string_view body);

/// "Range lower bound must be less than or equal to upper bound: [a, b]"
/// for an inverted or NaN range.
std::optional<tsd::physics::Range> obtain_range(std::optional<mjcf::LimitedType> limited,
                                                const std::optional<std::array<float, 2>>& range, bool autolimits,
                                                std::string_view prefix);

/// The axis is normalised: the reader refuses a near-zero one.
tsd::multibody::Joint compile_joint(const mjcf::Joint& joint, const CompileOptions& options);

tsd::multibody::geom::Geometry compile_geom(const mjcf::Geom& geom, const CompileOptions& options);

}  // namespace mjcf2tsd
