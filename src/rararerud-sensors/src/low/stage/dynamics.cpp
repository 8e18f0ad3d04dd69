/*
 * Fills the values of the sensor batches marked for the dynamics stage. When the model's flags ask
 * for it, an inverse dynamics pass first turns joint accelerations, link motion and external
 * forces into link accelerations, held in a pooled buffer. A span over that buffer, or nullopt
 * when the pass was skipped, is then handed through run_batches to each batch of the stage.
 */
#include "rararerud_sensors/low/stage/dynamics.hpp"

#include "rararerud_sensors/low/model.hpp"
#include "rararerud_sensors/low/stage/run_batches.hpp"

#include <rararerud_core/algorithm/rne.hpp>
#include <rararerud_core/data/dynamics.hpp>
#include <rararerud_core/data/kinematics.hpp>
#include <rararerud_core/model/options.hpp>
#include <rararerud_core/pipeline/world_or_model.hpp>
#include <rararerud_core/query.hpp>

namespace rararerud_sensors::low::stage::dynamics {

namespace {

using tarquen_math::spatial::spatial_vec::ForceVector;
using tarquen_math::spatial::spatial_vec::MotionVector;

// Precedence is disable_gravity, then the instance's GravityOverride, then the model's value, so
// an override has no effect while gravity is disabled.
Eigen::Vector3f gravity_of(const rararerud_core::model::options::Options& options,
                           const rararerud_core::data::InstanceState& state) {
    if (options.disable_gravity) return Eigen::Vector3f::Zero();
    if (const auto* own = state.components.find<rararerud_core::model::options::GravityOverride>()) return own->gravity;
    return options.gravity;
}

}  // namespace

void UpdateDynamicsSensorStage::run_with_mems(rararerud_core::graph::StepContext ctx,
                                              vorrik_utils::mem::ObjectPools& mems) const {
    namespace rc = rararerud_core;
    const auto& sensors = rc::query::query<const SensorModel>(ctx.model.components());
    // Taken outside the block because the span below points into this vector, which must stay held
    // until run_batches returns. The other two buffers are needed only inside the block.
    auto accelerations = mems.take<std::vector<MotionVector>>();
    std::optional<std::span<const MotionVector>> link_accelerations;
    if ((sensors.compute_flags & INVERSE_DYNAMICS) != 0) {
        const auto& kinematics = ctx.state.components.get<rc::data::kinematics::LinkKinematics>();
        const auto& dynamics = ctx.state.components.get<rc::data::dynamics::DynamicsData>();
        const auto& dofs = ctx.state.components.get<rc::data::kinematics::DofKinematics>();
        const auto& options = ctx.model.components().get<rc::model::options::Options>();
        const auto& scene = rc::pipeline::world_or_model<rc::model::scene::LowPhyScene>(ctx.state, ctx.model);
        const auto& inertias = rc::pipeline::world_or_model<rc::model::link::LinkInertias>(ctx.state, ctx.model);
        auto forces = mems.take<std::vector<ForceVector>>();
        auto joint_forces = mems.take<std::vector<float>>();
        // Accelerating the base by minus gravity stands in for the weight of the links: with
        // gravity (0, 0, -10) the base gets (0, 0, 10), so a link at rest also comes out at 10
        // upwards.
        const MotionVector base{Eigen::Vector3f::Zero(), -gravity_of(options, ctx.state)};
        const rc::algorithm::rne::InverseDynamicsInput input{dofs.acc, kinematics, dynamics.external_forces, base};
        rc::algorithm::rne::InverseDynamicsOutput output{*joint_forces, *accelerations, *forces};
        rc::algorithm::rne::inverse_dynamics(scene, inertias, input, output);
        link_accelerations = std::span<const MotionVector>(*accelerations);
    }
    run_batches(ctx, mems, sensors, SensorStage::Dynamics, link_accelerations);
}

}  // namespace rararerud_sensors::low::stage::dynamics
