/*
 * Checks a link's mass, rotational inertia and first moment and throws on values the dynamics
 * cannot use. Each entry is tested for finiteness first, then the combined 6 x 6 matrix is tested
 * for negative eigenvalues. Testing the whole matrix also catches parts that do not fit together,
 * such as zero mass with a clearly nonzero first moment.
 */
#include "inertia_check.hpp"

#include "rararerud_core/model/scene_builder.hpp"

#include "vorrik_utils/format.hpp"

#include <Eigen/Eigenvalues>
#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace rararerud_core::model::scene_builder {

namespace {

using Matrix6d = Eigen::Matrix<double, 6, 6>;

/// [Ī, h×; (h×)ᵀ, m·1]: the spatial inertia of the link about its origin.
Matrix6d spatial_matrix(const tarquen_math::spatial::spatial_inertia::RigidBodyInertia& inertia) {
    // The solve runs in double, so the float inputs are the main source of the rounding that the
    // tolerance allows for.
    const Eigen::Vector3d h = inertia.first_moment.cast<double>();
    Eigen::Matrix3d h_cross;
    h_cross << 0.0, -h.z(), h.y(), h.z(), 0.0, -h.x(), -h.y(), h.x(), 0.0;
    Matrix6d m;
    m.topLeftCorner<3, 3>() = inertia.rotational.to_matrix().cast<double>();
    m.topRightCorner<3, 3>() = h_cross;
    // The transpose keeps the matrix symmetric, as the self-adjoint solver requires.
    m.bottomLeftCorner<3, 3>() = h_cross.transpose();
    m.bottomRightCorner<3, 3>() = double(inertia.mass) * Eigen::Matrix3d::Identity();
    return m;
}

// Float inputs: eigenvalues below zero by rounding only (a point mass has
// three zero ones) are accepted.
constexpr double kRelativeTolerance = 1e-5;

}  // namespace

void check_link_inertia(const tarquen_math::spatial::spatial_inertia::RigidBodyInertia& inertia) {
    using vorrik_utils::format::debug_f32;
    // The negated comparison also rejects NaN, which a plain mass < 0 test would let through;
    // infinity is left to the second test.
    if (!(inertia.mass >= 0.0f) || !std::isfinite(inertia.mass)) {
        throw SceneBuildError(
            fmt::format("link mass must be finite and non-negative, got {}", debug_f32(inertia.mass)));
    }
    for (const float value : inertia.rotational.values) {
        if (!std::isfinite(value)) {
            throw SceneBuildError(fmt::format("link rotational inertia must be finite, got {}", debug_f32(value)));
        }
    }
    for (const float value : inertia.first_moment) {
        if (!std::isfinite(value)) {
            throw SceneBuildError(fmt::format("link first mass moment must be finite, got {}", debug_f32(value)));
        }
    }
    const Eigen::SelfAdjointEigenSolver<Matrix6d> solver(spatial_matrix(inertia), Eigen::EigenvaluesOnly);
    const auto& eigenvalues = solver.eigenvalues();
    const double scale = std::max(std::abs(eigenvalues.minCoeff()), std::abs(eigenvalues.maxCoeff()));
    // The limit grows with the largest eigenvalue magnitude: at 2 it is -2e-5, so -1e-5 passes and
    // -1e-4 is refused. An all-zero inertia has scale 0 and passes.
    if (eigenvalues.minCoeff() < -kRelativeTolerance * scale) {
        throw SceneBuildError(fmt::format(
            "link inertia must be positive semi-definite, got the smallest eigenvalue {}",
            debug_f32(static_cast<float>(eigenvalues.minCoeff()))));
    }
}

}  // namespace rararerud_core::model::scene_builder
