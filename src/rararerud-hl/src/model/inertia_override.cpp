/*
 * Replaces a link's mass, centre of mass or inertia within one instance state. The narrower
 * overrides check their own input and end in `override_mass_properties`, which rebuilds the
 * apparent link's inertia about the link origin and adds the resulting change to the low link that
 * carries it. Both new entries are computed and checked before either is written, so a false
 * result means neither was replaced.
 */
#include "rararerud_hl/model/viewer.hpp"

#include "own_copy.hpp"
#include "rararerud_hl/compute.hpp"

#include <rararerud_core/model/link.hpp>
#include <tarquen_math/spatial/symmetric.hpp>
#include <vorrik_utils/check.hpp>

#include <Eigen/Eigenvalues>

#include <algorithm>
#include <cmath>
#include <limits>

namespace rararerud_hl::model::viewer {

namespace {

using rararerud_core::data::InstanceState;
using tarquen_math::spatial::spatial_inertia::RigidBodyInertia;
using tarquen_math::spatial::symmetric::SymmetricMatrix3;

// |c|²·E − c·cᵀ: the parallel-axis term per unit mass.
Eigen::Matrix3f parallel_axis(const Eigen::Vector3f& c) {
    return c.squaredNorm() * Eigen::Matrix3f::Identity() - c * c.transpose();
}

// The packed order is xx, yy, zz, xy, xz, yz: {1, 2, 3, 4, 5, 6} gives the rows (1, 4, 5), (4, 2,
// 6), (5, 6, 3).
Eigen::Matrix3f tensor_matrix(const std::array<float, 6>& t) {
    Eigen::Matrix3f m;
    m << t[0], t[3], t[4], t[3], t[1], t[5], t[4], t[5], t[2];
    return m;
}

// The result is a change, not a body, so its mass may be zero or negative.
RigidBodyInertia difference(const RigidBodyInertia& a, const RigidBodyInertia& b) {
    return {SymmetricMatrix3::from_matrix(a.rotational.to_matrix() - b.rotational.to_matrix()), a.mass - b.mass,
            a.first_moment - b.first_moment};
}

// Each moment no larger than the sum of the other two, within `tolerance`.
bool triangle_rule(const Eigen::Vector3f& moments, float tolerance) {
    // Moments (1, 2, 3) pass, as 3 equals 1 + 2, while (1, 1, 3) fail unless the tolerance covers
    // the excess of 1.
    for (int k = 0; k < 3; ++k) {
        if (moments[k] > moments[(k + 1) % 3] + moments[(k + 2) % 3] + tolerance) return false;
    }
    return true;
}

bool finite(const RigidBodyInertia& inertia) {
    return std::isfinite(inertia.mass) && inertia.first_moment.allFinite() && inertia.rotational.to_matrix().allFinite();
}

}  // namespace

bool LinkView::override_mass(InstanceState& state, float mass) const {
    return override_mass_properties(state, mass, std::nullopt, std::nullopt);
}

bool LinkView::override_center_of_mass(InstanceState& state, const Eigen::Vector3f& center) const {
    return override_mass_properties(state, std::nullopt, center, std::nullopt);
}

bool LinkView::override_inertia(InstanceState& state, const std::array<float, 6>& tensor) const {
    if (!std::all_of(tensor.begin(), tensor.end(), [](float v) { return std::isfinite(v); })) return false;
    // The eigenvalues are the principal moments, so positivity and the triangle rule can be tested
    // whatever axes the tensor is written in.
    const Eigen::SelfAdjointEigenSolver<Eigen::Matrix3f> solver(tensor_matrix(tensor), Eigen::EigenvaluesOnly);
    const Eigen::Vector3f eigenvalues = solver.eigenvalues();
    for (int k = 0; k < 3; ++k) {
        if (!std::isfinite(eigenvalues[k]) || !(eigenvalues[k] > 0.0f)) return false;
    }
    // The tolerance scales with the largest entry, so the test does not depend on the units and
    // absorbs rounding from the solver.
    float largest = 0.0f;
    for (const float v : tensor) largest = std::max(largest, std::abs(v));
    if (!triangle_rule(eigenvalues, largest * 0x1p-16f)) return false;
    return override_mass_properties(state, std::nullopt, std::nullopt, tensor);
}

bool LinkView::override_principal_inertia(InstanceState& state, const Eigen::Vector3f& moments,
                                          const Eigen::Quaternionf& rotation) const {
    for (int k = 0; k < 3; ++k) {
        if (!std::isfinite(moments[k]) || !(moments[k] > 0.0f)) return false;
    }
    if (!triangle_rule(moments, moments.maxCoeff() * 0x1p-16f)) return false;
    const Eigen::Matrix3f r = compute::quaternion_matrix(rotation);
    // Turns the principal moments into a tensor in link axes. A quarter turn about z takes moments
    // (1, 2, 2.5) to the diagonal (2, 1, 2.5).
    const Eigen::Matrix3f i = r * moments.asDiagonal() * r.transpose();
    return override_inertia(state, {i(0, 0), i(1, 1), i(2, 2), i(0, 1), i(0, 2), i(1, 2)});
}

bool LinkView::override_mass_properties(InstanceState& state, std::optional<float> mass,
                                        const std::optional<Eigen::Vector3f>& center,
                                        const std::optional<std::array<float, 6>>& tensor) const {
    // An empty request succeeds even on a link that the next check would refuse.
    if (!mass && !center && !tensor) return true;
    const auto* chain = std::get_if<link::LowLinkMap::Link>(&map_->target);
    if (!chain || chain->first == 0) return false;
    if (mass && (!std::isfinite(*mass) || !(*mass > 0.0f))) return false;
    if (center && !center->allFinite()) return false;

    const auto& model = viewer_->model();
    auto& low = own_copy<rararerud_core::model::link::LinkInertias>(state, model).inertias;
    auto& apparent = own_copy<link::ApparentLinkInertias>(state, model).inertias;
    RigidBodyInertia& entry = vorrik_utils::check::at(apparent, index_);
    const RigidBodyInertia old = entry;
    const Eigen::Vector3f c0 = old.center_of_mass();
    // The stored tensor is about the link origin; removing the parallel-axis term leaves the part
    // about the centre of mass, which survives a change of mass or centre. Mass 2 at (1, 0, 0)
    // removes diag(0, 2, 2).
    const Eigen::Matrix3f ic0 = old.rotational.to_matrix() - old.mass * parallel_axis(c0);

    const float m = mass.value_or(old.mass);
    const Eigen::Vector3f c = center.value_or(c0);
    // A supplied tensor is taken about the centre of mass, in link axes.
    const Eigen::Matrix3f ic = tensor ? tensor_matrix(*tensor) : ic0;
    const RigidBodyInertia updated{SymmetricMatrix3::from_matrix(ic + m * parallel_axis(c)), m, m * c};

    RigidBodyInertia change = difference(updated, old);
    // Both whole inertias are moved into the low link's frame before subtracting, so the two terms
    // of the change share the carrier's origin and axes.
    if (map_->offset) {
        const PluckerTransform into_low = map_->offset->inverse();
        change = difference(into_low.transform_inertia(updated), into_low.transform_inertia(old));
    }
    // The last link of the chain carries the inertia: first 4 and count 3 select index 6. Adding a
    // change, not assigning, keeps whatever else that link already includes.
    RigidBodyInertia& carrier = vorrik_utils::check::at(low, chain->first + chain->count - 1);
    const RigidBodyInertia carried{
        SymmetricMatrix3::from_matrix(carrier.rotational.to_matrix() + change.rotational.to_matrix()),
        carrier.mass + change.mass, carrier.first_moment + change.first_moment};
    // A finite centre far enough out overflows the parallel-axis term.
    if (!finite(updated) || !finite(carried)) return false;
    entry = updated;
    carrier = carried;
    return true;
}

}  // namespace rararerud_hl::model::viewer
