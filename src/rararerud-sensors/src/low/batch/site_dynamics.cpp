/*
 * Computes the linear acceleration of a link origin or sensor frame, including the centripetal
 * part, and writes three floats per sensor. The value is first formed in the site's own axes and
 * then rotated into the world or a reference frame if the sensor asks for that. Link accelerations
 * must be supplied by the caller before this runs.
 */
#include "rararerud_sensors/low/batch/site_dynamics.hpp"

#include "rararerud_sensors/low/model.hpp"

#include <rararerud_core/data/kinematics.hpp>

namespace rararerud_sensors::low::batch {

void SiteDynamicsSensorBatch::compute_sensor_values(const SensorComputeContext& ctx) const {
    // An empty batch returns before the check below, so a model without these sensors need not
    // supply accelerations.
    if (sensors.empty()) return;
    if (!ctx.link_accelerations) vorrik_utils::panic("Link accelerations are required");
    const auto accel = [&](std::uint64_t link) -> const tarquen_math::spatial::spatial_vec::MotionVector& {
        if (link >= ctx.link_accelerations->size()) vorrik_utils::panic("index out of bounds: the len is {} but the index is {}", ctx.link_accelerations->size(), link);
        return (*ctx.link_accelerations)[link];
    };
    const auto& global = ctx.state.components.get<rararerud_core::data::kinematics::GlobalTransforms>();
    const auto& frames = ctx.pipeline.entries.get<SensorFrameKinematics>();
    const auto& velocities = ctx.state.components.get<rararerud_core::data::kinematics::LinkKinematics>().velocities;
    // The spatial acceleration lacks the velocity-product term ω×(v + ω×p) of
    // a point's true acceleration; without it a spinning site reads no
    // centripetal acceleration.
    const auto point_accel = [&](std::uint64_t link, const Eigen::Vector3f& p) -> Eigen::Vector3f {
        const auto& acc = accel(link);
        const auto& v = velocities.at(link);
        // Here p and the result are in link axes. With a steady spin of (0, 0, 2), p = (1, 0, 0)
        // and zero origin velocity, the inner cross product is (0, 2, 0) and the result (-4, 0,
        // 0), pointing at the axis.
        return acc.linear + acc.angular.cross(p) + v.angular.cross(v.linear + v.angular.cross(p));
    };
    for (std::size_t i = 0; i < sensors.size(); ++i) {
        const SiteDynamicsSensor& s = sensors[i];
        Eigen::Vector3f a;
        Eigen::Matrix3f rotation;
        if (s.location.kind == SensorLocation::Frame) {
            const SensorFrameDef& def = ctx.sensor_model.frames.at(s.location.index);
            // The frame's offset is fixed in the link, so the acceleration is evaluated there and
            // then turned from link axes into frame axes.
            a = def.rotation.transpose() * point_accel(def.link, def.translation);
            rotation = frames.transforms.at(s.location.index).rotation;
        } else {
            a = point_accel(s.location.index, Eigen::Vector3f::Zero());
            rotation = link_world_transform(global, s.location.index).rotation;
        }
        Eigen::Vector3f value = a;
        // The reference changes the axes and nothing else: its own acceleration is not subtracted.
        // A local reference keeps the value as it is.
        if (s.reference.kind == SensorReference::World) value = rotation * a;
        if (s.reference.kind == SensorReference::Frame) {
            value = frames.transforms.at(s.reference.index).rotation.transpose() * (rotation * a);
        }
        const std::span<float> out = block(ctx.values, i, 3);
        for (int k = 0; k < 3; ++k) out[k] = value[k];
    }
}

}  // namespace rararerud_sensors::low::batch
