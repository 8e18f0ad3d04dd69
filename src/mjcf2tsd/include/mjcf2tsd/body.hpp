#pragma once

// The per-element compiles of the body tree: inertials, joints, geoms,
// sites, cameras, lights and Gaussian splats.
// Failures throw `common_compiler::LoadError` (`Compile`).

#include "mjcf2tsd/orientation.hpp"

#include <mjcf/model/body/camera.hpp>
#include <mjcf/model/body/geom.hpp>
#include <mjcf/model/body/gsplat.hpp>
#include <mjcf/model/body/inertial.hpp>
#include <mjcf/model/body/joint.hpp>
#include <mjcf/model/body/light.hpp>
#include <mjcf/model/body/site.hpp>
#include <mjcf/model/others.hpp>
#include <tarquen_scene_descriptor/multibody/geom.hpp>
#include <tarquen_scene_descriptor/multibody/link.hpp>
#include <tarquen_scene_descriptor/multibody/site.hpp>
#include <tarquen_scene_descriptor/physics.hpp>
#include <tarquen_scene_descriptor/visual/color.hpp>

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
/// The free joint a `<joint type="free">` makes: its damping kept, a warning
/// naming it when it has a spring that is not applied.
tsd::multibody::FreeJoint compile_free_joint(const mjcf::Joint& joint);

tsd::multibody::geom::Geometry compile_geom(const mjcf::Geom& geom, const CompileOptions& options);

/// "Color must be in the range 0.0..=1.0:[r, g, b, a]" as a `Compile`
/// failure for a component outside [0, 1] or NaN.
tsd::visual::Color checked_color(const std::array<float, 4>& rgba);

tsd::multibody::site::Site compile_site(const mjcf::Site& site, const CompileOptions& options);

/// Refuses a zero resolution and a perspective `fovy` outside (0, 180),
/// naming the camera.
tsd::visual::Camera compile_camera(const mjcf::Camera& camera, const CompileOptions& options);

/// Spot cone angles are converted to degrees from the model's angle unit.
tsd::visual::Light compile_light(const mjcf::Light& light, const CompileOptions& options);

tsd::visual::GaussianSplat compile_gaussian_splat(const mjcf::GaussianSplat& splat, const CompileOptions& options);

}  // namespace mjcf2tsd
