#pragma once

// Per-world kernels that advance worlds or impose a stored state on them,
// run by the fork-join runtime over the selected worlds.

#include <rararerud_core/data/instance_state.hpp>
#include <rararerud_core/data/pipeline_data.hpp>
#include <rararerud_core/model/model.hpp>
#include <rararerud_hl/model/viewer.hpp>
#include <tarquen_scene_descriptor/keyframe.hpp>
#include <vorrik_utils/mem/object.hpp>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace rararerud_py::kernels {

using rararerud_core::data::InstanceState;
using rararerud_core::model::Model;

/// One step of the step driver per world.
struct StepKernel {
    const Model& model;
    void operator()(InstanceState& world) const;
};

/// `n` steps per world, all of one world before the next, with one scratch
/// for the whole leaf; a world steps no further once `stop` is set.
struct StepNKernel {
    const Model& model;
    std::uint32_t n;
    const std::atomic<bool>* stop = nullptr;

    struct Scope {
        std::optional<vorrik_utils::mem::Guard<rararerud_core::data::PipelineData>> scratch;
    };
    /// Takes no scratch when there is nothing to step.
    Scope leaf(std::size_t first, std::size_t count) const;
    void operator()(Scope& scope, InstanceState& world) const;
};

/// Link poses recomputed from the DOF positions; time does not advance.
struct ForwardKinematicKernel {
    const Model& model;
    void operator()(InstanceState& world) const;
};

/// One of the model's keyframes written into every world.
struct KeyframeKernel {
    const Model& model;
    const tarquen_scene_descriptor::keyframe::Keyframe& keyframe;
    void operator()(InstanceState& world) const;
};

/// A mocap body placed at one pose row [x, y, z, qx, qy, qz, qw] per world;
/// the quaternion is normalised.
struct MocapPoseKernel {
    const rararerud_hl::model::viewer::LinkView& link;
    void operator()(InstanceState& world, std::span<const float> pose) const;
};

}  // namespace rararerud_py::kernels
