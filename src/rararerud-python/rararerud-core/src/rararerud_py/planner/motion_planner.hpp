#pragma once

// `MotionPlanner`: the planner of one `IkChain`, built once with its
// settings, answering for one world of its own model at a time.

#include <motion_planner/pipeline.hpp>
#include <rararerud_hl/model/chain.hpp>

#include <pybind11/pybind11.h>

#include <cstdint>

namespace rararerud_py::planner {

struct PyMotionPlanner {
    motion_planner::Planner planner;
    rararerud_hl::model::chain::LinkChain chain;
    /// The chain's `SceneModel`, kept alive.
    pybind11::object model;
    /// One SplitMix64 step from `seed` XOR the IK seed salt; the same for
    /// every Cartesian plan.
    std::uint64_t ik_sampler_seed = 0;
};

/// `MotionPlanner`.
void register_motion_planner(pybind11::module_& planner);

/// Fills `planner` with every class of `rararerud.planner`, in order.
void register_planner(pybind11::module_& planner);

}  // namespace rararerud_py::planner
