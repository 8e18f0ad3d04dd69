/*
 * Computes the link poses from the DOF positions, then expresses the motion axis of each velocity
 * DOF in world coordinates. The second stage reads the global transforms that the first one writes
 * to the state, so it has to run after it.
 */
#include "rararerud_core/pipeline/forward.hpp"

#include "rararerud_core/algorithm/forward_kinematics.hpp"
#include "rararerud_core/data/kinematics.hpp"
#include "rararerud_core/index_error.hpp"
#include "rararerud_core/pipeline/world_or_model.hpp"
#include "rararerud_core/query.hpp"

#include "vorrik_utils/check.hpp"

namespace rararerud_core::pipeline::forward {

using data::kinematics::DofKinematics;
using data::kinematics::GlobalTransforms;
using data::kinematics::LinkKinematics;
using model::scene::LowPhyScene;
using tarquen_math::spatial::spatial_vec::MotionVector;
using tarquen_math::spatial::transform::PluckerTransform;

void ForwardKinematic::run(graph::StepContext ctx) const {
    const LowPhyScene& scene = world_or_model<LowPhyScene>(ctx.state, ctx.model);
    LinkKinematics& links = query::query<LinkKinematics>(ctx.state.components);
    const DofKinematics& dofs = world_or_model<DofKinematics>(ctx.state, ctx.model);
    GlobalTransforms& globals = query::query<GlobalTransforms>(ctx.state.components);
    algorithm::forward_kinematics::forward_kinematics(scene, links, globals, dofs);
}

void ComputeDofWorldAxes::run(graph::StepContext ctx) const {
    const LowPhyScene& scene = ctx.model.components().get<LowPhyScene>();
    // The query below hands out a reference to the component, so it has to exist first; later runs
    // reuse it and its storage.
    if (!ctx.state.components.contains<DofWorldAxes>()) ctx.state.components.insert(DofWorldAxes{});
    auto [globals, axes] = query::query<const GlobalTransforms, DofWorldAxes>(ctx.state.components);
    compute_world_dof_axes(scene, globals.transforms, axes.axes);
}

// Axes are stored flat, six floats per velocity DOF, in the same layout as the scene's local axes:
// 18 floats mean 3 DOFs. Too few transforms or a DOF index beyond the end throws IndexError.
void compute_world_dof_axes(const LowPhyScene& scene, std::span<const PluckerTransform> global_transforms,
                            std::vector<float>& axes) {
    const std::size_t nv = scene.local_dof_axes.size() / 6;
    axes.resize(6 * nv);
    if (global_transforms.size() < scene.links.size()) {
        throw IndexError(fmt::format("{} global transforms for {} links", global_transforms.size(),
                                     scene.links.size()));
    }
    std::size_t written = 0;
    // Link 0 is passed over, so no DOF may depend on it for its axis.
    for (std::size_t i = 1; i < scene.links.size(); ++i) {
        const model::joint::LowJoint& joint = algorithm::forward_kinematics::link_joint(scene, i);
        const PluckerTransform& g = global_transforms[i];
        // The DOFs of a joint are consecutive: a first index of 6 with 3 DOFs fills floats 36 to
        // 53. A joint without DOFs writes nothing.
        for (std::uint64_t d = joint.dof_vel_index; d < joint.dof_vel_index + joint.num_dof(); ++d) {
            if (d >= nv) throw IndexError(fmt::format("DOF {} out of range ({})", d, nv));
            const float* local = &scene.local_dof_axes[6 * d];
            const MotionVector axis{{local[0], local[1], local[2]}, {local[3], local[4], local[5]}};
            // The inverse takes the axis out of the link's frame into the world's.
            const MotionVector world = g.inverse_apply_motion(axis);
            for (int c = 0; c < 6; ++c) axes[6 * d + c] = world[c];
            ++written;
        }
    }
    // Resizing does not clear old values, so a DOF that no joint reached would keep the axis of an
    // earlier run; the count guards against that.
    vorrik_utils::check::eq(written, nv);
}

}  // namespace rararerud_core::pipeline::forward
