#pragma once

#include <Eigen/Dense>

#include <optional>

namespace phys_inertia {

/// Mass-normalised inertia: the tensor about the centre of mass for mass m is
/// m R diag(principal_moments) R^T, R the rotation matrix of `rotation`.
struct Inertia {
    /// Turns principal-axes directions into body directions; absent means the
    /// principal axes are the body axes.
    std::optional<Eigen::Quaternionf> rotation;
    /// Absent means the body origin.
    std::optional<Eigen::Vector3f> center_of_mass;
    /// Principal moments divided by the mass.
    Eigen::Vector3f principal_moments = Eigen::Vector3f::Ones();
};

}  // namespace phys_inertia
