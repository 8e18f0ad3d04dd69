#pragma once

#include "phys_inertia/inertia.hpp"

#include <Eigen/Dense>

#include <optional>
#include <vector>

namespace phys_inertia {

struct Pose {
    Eigen::Quaternionf rotation = Eigen::Quaternionf::Identity();
    Eigen::Vector3f translation = Eigen::Vector3f::Zero();
};

/// One part of a compound body.
struct CompoundPart {
    /// Principal-axes rotation in the part's own frame.
    std::optional<Eigen::Quaternionf> rotation;
    /// The mass for which `principal_moments` are given.
    float reference_mass = 1.0f;
    /// In the part frame.
    Eigen::Vector3f center_of_mass = Eigen::Vector3f::Zero();
    /// Moments (not per unit mass) for `reference_mass`.
    Eigen::Vector3f principal_moments = Eigen::Vector3f::Zero();
    /// Places the part frame in the common frame.
    Pose pose;
    /// The part's actual mass.
    float mass = 0.0f;
};

struct CompoundInertia {
    Inertia inertia;
    float mass = 0.0f;
};

/// Combines the parts into one body. A massless part makes everything zero
/// when `zero_if_massless` is on and is skipped otherwise; no parts give
/// moments 0.1 and mass 1.
CompoundInertia compound(std::vector<CompoundPart> parts, bool zero_if_massless);

}  // namespace phys_inertia
