/*
 * Cancels gravity, in part or in full, on links that ask for it by adding an external force at
 * their centre of mass. The build step schedules the stage between forward kinematics, whose
 * transforms it reads, and the inertia and bias force stage, which must see the added forces.
 * Scenes where no link has a positive factor get no stage at all. Links are walked in their
 * apparent form, but forces land on low links.
 */
#include "rararerud/plugins/gravcomp.hpp"

#include <rararerud_core/data/dynamics.hpp>
#include <rararerud_core/data/kinematics.hpp>
#include <rararerud_core/model/options.hpp>
#include <rararerud_core/pipeline/forward.hpp>
#include <rararerud_core/pipeline/inertia_force.hpp>
#include <rararerud_hl/compile/linktree/linktree.hpp>
#include <rararerud_hl/model/apparent.hpp>
#include <rararerud_hl/model/link.hpp>

#include <algorithm>
#include <limits>

namespace rararerud::plugins::gravcomp {

namespace {

using rararerud_core::model::options::Options;
using rararerud_hl::model::link::LowLinkMap;

}  // namespace

void ComputeGravityCompensation::run(rararerud_core::graph::StepContext ctx) const {
    const auto& components = ctx.model.components();
    const auto& apparent = components.get<rararerud_hl::model::apparent::ApparentModel>();
    const auto& inertias = components.get<rararerud_hl::model::link::ApparentLinkInertias>();
    // Gravity is worked out from the options and the current state on each run, not fixed at build
    // time.
    const Eigen::Vector3f gravity =
        rararerud_core::pipeline::inertia_force::effective_gravity(components.get<Options>(), ctx.state);
    const auto& transforms = ctx.state.components.get<rararerud_core::data::kinematics::GlobalTransforms>();
    auto& dynamics = ctx.state.components.get_mut<rararerud_core::data::dynamics::DynamicsData>();
    // The flag is raised before the loop, even if each link is then skipped.
    dynamics.has_external_force = true;
    for (std::size_t i = 0; i < apparent.links.size(); ++i) {
        const float factor = apparent.links[i].gravcomp;
        if (factor == 0.0f) continue;
        const LowLinkMap& map = apparent.link_low_maps.at(i);
        const auto* target = std::get_if<LowLinkMap::Link>(&map.target);
        // A target that is not a run of low links, such as a mocap body, has no low link to push.
        if (target == nullptr) continue;
        // The last low link of the run carries the apparent link's frame: first 2 and count 3 give
        // 4.
        const std::uint64_t low = target->first + target->count - 1;
        const auto& inertia = inertias.inertias.at(i);
        // The stored rotation takes world vectors into the link's frame.
        const Eigen::Matrix3f& world_to_link = transforms.transforms.at(low).rotation;
        // The force opposes gravity and is turned into the link's frame. With mass 2, factor 0.5,
        // gravity (0,0,-9.81) and no rotation it is (0,0,9.81), half the weight.
        const Eigen::Vector3f force = inertia.mass * (world_to_link * (-factor * gravity));
        const bool massless = std::abs(inertia.mass) < std::numeric_limits<float>::epsilon();
        // The first moment is mass times centre, so (0.2,0,0) at mass 2 gives (0.1,0,0). Near zero
        // mass the division is avoided and the origin is used.
        const Eigen::Vector3f com = massless ? Eigen::Vector3f::Zero() : Eigen::Vector3f(inertia.first_moment / inertia.mass);
        // The centre is known in the apparent frame, while the force acts on the low link, so the
        // point is carried over first.
        const Eigen::Vector3f point = map.transform_point_to_low(com);
        // The pair is torque, then force, both in the low link's frame; the torque is taken about
        // that frame's origin.
        dynamics.add_external_force(low, {point.cross(force), force});
    }
}

std::vector<rararerud_hl::tsd2model::PluginDep> GravityCompensationPlugin::deps() const {
    // The stage is chosen from the apparent links, which the link tree compile provides.
    return {rararerud_hl::tsd2model::dep_on<rararerud_hl::compile::linktree::CompileLinkTree>()};
}

void GravityCompensationPlugin::build(rararerud_hl::tsd2model::BuildContext& context) const {
    const auto& apparent = context.model.components().get<rararerud_hl::model::apparent::ApparentModel>();
    if (std::ranges::none_of(apparent.links, [](const auto& link) { return link.gravcomp > 0.0f; })) return;
    using rararerud_core::pipeline::forward::ForwardKinematic;
    using rararerud_core::pipeline::inertia_force::ComputeInertiaMatrixBiasForce;
    context.pipelines.step.add<ComputeGravityCompensation, ForwardKinematic>({});
    // Without this edge the force stage could run first and miss the compensation of this step.
    context.pipelines.step.add_dep<ComputeInertiaMatrixBiasForce, ComputeGravityCompensation>();
}

}  // namespace rararerud::plugins::gravcomp
