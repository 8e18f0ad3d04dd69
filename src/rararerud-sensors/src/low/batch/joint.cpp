/*
 * Writes one float per sensor, a joint position or velocity, from the state's DofKinematics into
 * the batch's output values, and panics if that component is absent.
 */
#include "rararerud_sensors/low/batch/joint.hpp"

#include <rararerud_core/data/kinematics.hpp>
#include <rararerud_core/model/scene.hpp>

namespace rararerud_sensors::low::batch {

void JointSensorBatch::compute_sensor_values(const SensorComputeContext& ctx) const {
    const auto& scene = ctx.model.components().get<rararerud_core::model::scene::LowPhyScene>();
    const auto* dofs = ctx.state.components.find<rararerud_core::data::kinematics::DofKinematics>();
    if (dofs == nullptr) vorrik_utils::panic("DofKinematics is required");
    for (std::size_t i = 0; i < sensors.size(); ++i) {
        // A joint carries separate indices for position and velocity, so the two arrays need not
        // line up.
        const auto& joint = scene.joints.joints.at(sensors[i].joint);
        // Kinds other than JointPos read the velocity.
        block(ctx.values, i, 1)[0] = sensors[i].kind == JointSensor::JointPos ? dofs->pos.at(joint.dof_pos_index)
                                                                               : dofs->vel.at(joint.dof_vel_index);
    }
}

}  // namespace rararerud_sensors::low::batch
