#pragma once

// A frozen copy of one world for planning: its DOF positions and mocap poses,
// numbered so that working state made for one snapshot is never used with
// another.

#include <rararerud_core/data/instance_state.hpp>
#include <rararerud_core/model/model.hpp>
#include <tarquen_math/spatial/transform.hpp>

#include <cstdint>
#include <vector>

namespace motion_planner {

struct PlanningSceneSnapshot {
    std::uint64_t id = 0;
    std::vector<float> dof_pos;
    /// One world-to-body transform per mocap body.
    std::vector<tarquen_math::spatial::transform::PluckerTransform> mocap_transforms;

    static PlanningSceneSnapshot from_data(const rararerud_core::model::Model& model,
                                           const rararerud_core::data::InstanceState& state);
};

}  // namespace motion_planner
