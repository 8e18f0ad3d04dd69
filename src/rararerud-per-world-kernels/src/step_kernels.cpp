/*
 * Function objects that each apply one simulator operation to one world. The multi-step kernel
 * works in two stages: leaf takes scratch data from the memory pool, and the call operator then
 * reuses that scratch for each of its steps.
 */
#include "rararerud_per_world_kernels/step_kernels.hpp"

#include <rararerud/simulator.hpp>
#include <vorrik_utils/check.hpp>

#include <Eigen/Geometry>

namespace rararerud_py::kernels {

void StepKernel::operator()(InstanceState& world) const { rararerud::simulator::step(model, world); }

StepNKernel::Scope StepNKernel::leaf(std::size_t, std::size_t count) const {
    // With no worlds or no steps the pool is left alone. An empty Scope is enough when n is 0,
    // because the loop that dereferences scratch then never runs.
    if (count == 0 || n == 0) return {};
    return {rararerud_core::data::PipelineData::take(vorrik_utils::mem::mem_pool(), model)};
}

void StepNKernel::operator()(Scope& scope, InstanceState& world) const {
    for (std::uint32_t i = 0; i < n; ++i) {
        // Tested before each step, so a stop leaves the world after a whole number of steps,
        // possibly none.
        if (stop != nullptr && stop->load(std::memory_order_relaxed)) return;
        rararerud::simulator::step_with(model, world, **scope.scratch);
    }
}

void ForwardKinematicKernel::operator()(InstanceState& world) const {
    rararerud::simulator::forward_kinematic(model, world);
}

void KeyframeKernel::operator()(InstanceState& world) const {
    rararerud::simulator::set_keyframe(model, world, keyframe);
}

void MocapPoseKernel::operator()(InstanceState& world, std::span<const float> pose) const {
    vorrik_utils::check::that(pose.size() == 7, "pose.size() == 7");
    rararerud_hl::model::link::Pose target;
    target.translation = Eigen::Vector3f(pose[0], pose[1], pose[2]);
    // Divided by the norm untested: a zero quaternion gives non-finite values.
    const Eigen::Vector4f q(pose[3], pose[4], pose[5], pose[6]);
    const Eigen::Vector4f unit = q / q.norm();
    // The input holds x, y, z, w, while Eigen's constructor takes w first.
    target.rotation = Eigen::Quaternionf(unit[3], unit[0], unit[1], unit[2]);
    link.set_pose_unchecked(world, target);
}

}  // namespace rararerud_py::kernels
