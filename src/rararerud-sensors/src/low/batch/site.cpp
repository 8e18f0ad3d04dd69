/*
 * Computes position, orientation, velocity and axis readings for sensors placed on a link or on a
 * sensor frame. For each sensor, the locate lambda yields a world pose and two velocities, one in
 * world axes and one in the site's own axes. The result is then expressed in the sensor's
 * reference: the world, another sensor frame, or the site itself. Frame poses and velocities are
 * read from SensorFrameKinematics, which must be filled in beforehand.
 */
#include "rararerud_sensors/low/batch/site.hpp"

#include <rararerud_core/data/kinematics.hpp>

#include <cmath>

namespace rararerud_sensors::low::batch {

// Returns x, y, z, w and expects a pure rotation. Each branch solves first for a component known
// to be large, with s equal to four times it, so the division stays away from zero. Identity has
// trace 3, giving s = 4 and (0, 0, 0, 1). A half turn about x, diag(1, -1, -1), has trace -1,
// takes the next branch with s = 4 and gives (1, 0, 0, 0).
std::array<float, 4> matrix_to_quat(const Eigen::Matrix3f& m) {
    const float t = m(0, 0) + m(1, 1) + m(2, 2);
    if (t > 0.0f) {
        const float s = 2.0f * std::sqrt(t + 1.0f);
        return {(m(2, 1) - m(1, 2)) / s, (m(0, 2) - m(2, 0)) / s, (m(1, 0) - m(0, 1)) / s, s / 4.0f};
    }
    if (m(0, 0) > m(1, 1) && m(0, 0) > m(2, 2)) {
        const float s = 2.0f * std::sqrt(1.0f + m(0, 0) - m(1, 1) - m(2, 2));
        return {s / 4.0f, (m(0, 1) + m(1, 0)) / s, (m(0, 2) + m(2, 0)) / s, (m(2, 1) - m(1, 2)) / s};
    }
    if (m(1, 1) > m(2, 2)) {
        const float s = 2.0f * std::sqrt(1.0f + m(1, 1) - m(0, 0) - m(2, 2));
        return {(m(0, 1) + m(1, 0)) / s, s / 4.0f, (m(1, 2) + m(2, 1)) / s, (m(0, 2) - m(2, 0)) / s};
    }
    const float s = 2.0f * std::sqrt(1.0f + m(2, 2) - m(0, 0) - m(1, 1));
    return {(m(0, 2) + m(2, 0)) / s, (m(1, 2) + m(2, 1)) / s, s / 4.0f, (m(1, 0) - m(0, 1)) / s};
}

namespace {

struct Located {
    RigidTransform pose;
    FrameVelocity world_vel;
    FrameVelocity own_vel;
};

void write(std::span<float> out, const Eigen::Vector3f& v) {
    for (int a = 0; a < 3; ++a) out[a] = v[a];
}

}  // namespace

void SiteKinematicsSensorBatch::compute_sensor_values(const SensorComputeContext& ctx) const {
    namespace kin = rararerud_core::data::kinematics;
    const auto& global = ctx.state.components.get<kin::GlobalTransforms>();
    const auto& links = ctx.state.components.get<kin::LinkKinematics>();
    const auto& frames = ctx.pipeline.entries.get<SensorFrameKinematics>();
    // Velocities are looked up only when this flag is set, so the flag must be on if the batch
    // holds LinVel or AngVel sensors.
    const bool velocities = (compute_flags & FRAME_GLOBAL_VELS) != 0;

    const auto locate = [&](const SensorLocation& loc) {
        Located out;
        if (loc.kind == SensorLocation::Frame) {
            out.pose = frames.transforms.at(loc.index);
            if (velocities) {
                out.world_vel = frames.global_vels.at(loc.index);
                out.own_vel = frames.local_vels.at(loc.index);
            }
        } else {
            out.pose = link_world_transform(global, loc.index);
            if (velocities) {
                const auto& v = links.velocities.at(loc.index);
                out.own_vel = {v.angular, v.linear};
                // Link velocities are stored in link axes. They serve directly as the own-axes
                // reading and are rotated for the world one.
                out.world_vel = {out.pose.rotation * v.angular, out.pose.rotation * v.linear};
            }
        }
        return out;
    };

    for (std::size_t i = 0; i < sensors.size(); ++i) {
        const SiteKinematicsSensor& s = sensors[i];
        const std::span<float> out = block(ctx.values, i, value_count(s));
        const Located at = locate(s.location);
        const SensorReference& ref = s.reference;
        const bool local = ref.kind == SensorReference::Local;
        // With a world reference these two keep their default values, so the formulas below need
        // those defaults to mean an identity pose and zero velocity.
        RigidTransform frame;
        FrameVelocity frame_vel;
        if (ref.kind == SensorReference::Frame) {
            frame = frames.transforms.at(ref.index);
            if (velocities) frame_vel = frames.global_vels.at(ref.index);
        }
        const Eigen::Matrix3f to_ref = frame.rotation.transpose();
        switch (s.kind) {
            case SiteKinematicsSensor::Pos:
                if (!local) write(out, to_ref * (at.pose.translation - frame.translation));
                break;
            case SiteKinematicsSensor::Quat: {
                const std::array<float, 4> q =
                    local ? std::array<float, 4>{0, 0, 0, 1} : matrix_to_quat(to_ref * at.pose.rotation);
                for (int a = 0; a < 4; ++a) out[a] = q[a];
                break;
            }
            case SiteKinematicsSensor::LinVel:
                // The subtraction happens in world axes, which both velocities share, and the
                // difference is then rotated into the reference.
                write(out, local ? at.own_vel.linear : Eigen::Vector3f(to_ref * (at.world_vel.linear - frame_vel.linear)));
                break;
            case SiteKinematicsSensor::AngVel:
                write(out, local ? at.own_vel.angular
                                 : Eigen::Vector3f(to_ref * (at.world_vel.angular - frame_vel.angular)));
                break;
            default: {
                // Relies on the three axis kinds being consecutive and on no other kind reaching
                // this case: the enumerator after XAxis gives c = 1, the second column, which is
                // the site's y axis.
                const int c = s.kind - SiteKinematicsSensor::XAxis;
                write(out, local ? Eigen::Vector3f(Eigen::Matrix3f::Identity().col(c))
                                 : Eigen::Vector3f((to_ref * at.pose.rotation).col(c)));
                break;
            }
        }
    }
}

}  // namespace rararerud_sensors::low::batch
