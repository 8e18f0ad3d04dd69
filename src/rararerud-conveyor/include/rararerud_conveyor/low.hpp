#pragma once

// The compiled conveyors: one record per collider of a conveyor body, and
// the surface velocities they give the contacts touching those colliders.

#include "rararerud_conveyor/desc.hpp"

#include <rararerud_core/data/instance_state.hpp>
#include <rararerud_core/data/pipeline_data.hpp>
#include <rararerud_core/model/scene.hpp>

#include <Eigen/Core>

#include <cstdint>
#include <vector>

namespace rararerud_conveyor {

struct LowConveyor {
    /// The driving joint (low-level index); it has one DOF.
    std::uint64_t joint = 0;
    std::uint64_t collider = 0;
    /// The body's low-level link.
    std::uint64_t link = 0;
    float gain = 1.0f;
    /// Unit length, in the low-level link's frame.
    Eigen::Vector3f axis = Eigen::Vector3f::UnitX();
    /// In the low-level link's frame.
    Eigen::Vector3f rollpos = Eigen::Vector3f::Zero();
    ConveyorKind kind = ConveyorKind::Straight;
};

struct LowConveyors {
    /// In declaration order, then the body's geometries and their colliders.
    std::vector<LowConveyor> conveyors;

    /// Files, per contact on a conveyor collider, the velocity its surface
    /// moves with per unit rate of the driving joint, into the step's
    /// contact scratch. Nothing without contact scratch.
    void build_surface_vels(const rararerud_core::model::scene::LowPhyScene& scene,
                            const rararerud_core::data::InstanceState& state,
                            rararerud_core::data::PipelineData& pipeline) const;
};

}  // namespace rararerud_conveyor
