/*
 * Computes the pose and velocity of the sensor frames into SensorFrameKinematics in the pipeline,
 * then runs the batches of the kinematics stage. The model's compute flags pick which arrays are
 * refreshed. The raycast stage reads the transforms from the same entry, so they must be up to
 * date before it casts.
 */
#include "rararerud_sensors/low/stage/kinematics.hpp"

#include "rararerud_sensors/low/model.hpp"
#include "rararerud_sensors/low/stage/run_batches.hpp"

#include <rararerud_core/query.hpp>

namespace rararerud_sensors::low::stage::kinematics {

void UpdateKinematicsSensorStage::run_with_mems(rararerud_core::graph::StepContext ctx,
                                                vorrik_utils::mem::ObjectPools& mems) const {
    namespace kin = rararerud_core::data::kinematics;
    const auto& sensors = rararerud_core::query::query<const SensorModel>(ctx.model.components());
    ctx.pipeline.ensure<SensorFrameKinematics>();
    auto& frames = ctx.pipeline.entries.get_mut<SensorFrameKinematics>();
    // An array that no flag asks for keeps whatever size and contents it had.
    const PrevComputeFlags f = sensors.compute_flags;
    const std::size_t n = sensors.frames.size();
    // Global velocities are built from transforms and local velocities, so asking for them alone
    // still fills all three arrays, in this order.
    if ((f & (FRAME_TRANSFORMS | FRAME_GLOBAL_VELS)) != 0) {
        frames.transforms.resize(n);
        compute_frame_transforms(sensors.frames, rararerud_core::query::query<const kin::GlobalTransforms>(ctx.state.components),
                                 frames.transforms);
    }
    if ((f & (FRAME_LOCAL_VELS | FRAME_GLOBAL_VELS)) != 0) {
        frames.local_vels.resize(n);
        compute_frame_local_vels(sensors.frames, rararerud_core::query::query<const kin::LinkKinematics>(ctx.state.components),
                                 frames.local_vels);
    }
    if ((f & FRAME_GLOBAL_VELS) != 0) {
        frames.global_vels.resize(n);
        compute_frame_global_vels(frames.local_vels, frames.transforms, frames.global_vels, n);
    }
    run_batches(ctx, mems, sensors, SensorStage::Kinematics, std::nullopt);
}

}  // namespace rararerud_sensors::low::stage::kinematics
