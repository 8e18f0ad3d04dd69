/*
 * Checks the bodies that arise when links are fixed together, as the sum may be unusable even
 * where its parts were accepted. The unmerged link inertias are added up again in the world frame,
 * grouped by merge target, and each kept link that took in at least one other is validated. A
 * failure becomes a compile error that names the link which took the others in.
 */
#include "rararerud_hl/compile/linktree/low/merged_inertia.hpp"

#include "rararerud_hl/compile/linktree/low/composite.hpp"
#include "rararerud_hl/error.hpp"
#include "rararerud_hl/model/inertial.hpp"

#include <vorrik_utils/check.hpp>

#include <Eigen/Eigenvalues>
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace rararerud_hl::compile::linktree::low::merged_inertia {

namespace {

using merge::Kept;
using merge::Merged;

/// The body's principal moments, those within the eigen solver's rounding
/// of zero made zero.
Eigen::Vector3f principal_moments(const Composite& body) {
    const Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d> solver(body.about_center, Eigen::EigenvaluesOnly);
    const Eigen::Vector3d moments = solver.eigenvalues();
    // The threshold follows the largest moment: with 2 it is 0.000000002, so a moment of
    // -0.0000000001 left by rounding becomes zero and does not fail as negative.
    const double rounding = 1e-9 * moments.cwiseAbs().maxCoeff();
    return moments.unaryExpr([&](double m) { return std::abs(m) <= rounding ? 0.0 : m; }).cast<float>();
}

}  // namespace

// Decides from the description alone whether a link takes part in a merge: either it has a parent
// and no joints and is folded itself, or a child without joints is folded into it.
bool judged_merged(const tarquen_scene_descriptor::multibody::Link& link, bool has_parent) {
    if (has_parent && link.joints.empty()) return true;
    return std::ranges::any_of(link.children, [](const auto& child) { return child.joints.empty(); });
}

void check_merged_inertias(const model::apparent::ApparentModel& apparent,
                           const merge::KinematicTreeMergeResult& merged, std::span<const model::link::Pose> poses,
                           std::span<const merge::RigidBodyInertia> inertias) {
    vorrik_utils::check::eq(poses.size(), apparent.links.size());
    vorrik_utils::check::eq(inertias.size(), apparent.links.size());
    std::vector<Composite> bodies(apparent.links.size());
    std::vector<bool> joined(apparent.links.size(), false);
    for (std::size_t e = 0; e < apparent.links.size(); ++e) {
        const auto* into = std::get_if<Merged>(&merged.links[e]);
        // Links fixed to the world add to no moving body and are left out.
        if (into && !into->into_link) continue;
        // A kept link is its own target, so its own inertia is part of the sum.
        const std::size_t target = into ? into->target : e;
        bodies[target].add(in_world(inertias[e], poses[e]));
        // Set only by a merged link, so a body that consists of a single link is not validated
        // again here.
        if (into) joined[target] = true;
    }
    for (std::size_t i = 0; i < apparent.links.size(); ++i) {
        if (!joined[i] || !std::holds_alternative<Kept>(merged.links[i])) continue;
        model::inertial::ResolvedInertia body;
        body.mass = float(bodies[i].mass);
        body.principal_moments = principal_moments(bodies[i]);
        // The validation error carries only a reason, so it is caught and thrown again with the
        // link's name and index.
        try {
            model::inertial::validate_resolved_inertia(body, true, model::inertial::Moments::non_negative);
        } catch (const model::inertial::Error& failure) {
            const auto& link = apparent.links[i];
            throw error::CompileError(error::CompileError::InvalidInertia{
                fmt::format("with the links fixed to it, {}", failure.reason()), link.name, std::nullopt, i});
        }
    }
}

}  // namespace rararerud_hl::compile::linktree::low::merged_inertia
