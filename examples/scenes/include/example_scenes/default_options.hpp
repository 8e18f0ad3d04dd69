#pragma once

#include "rararerud_core/model/options.hpp"
#include "rararerud_hl/compile/options.hpp"
#include "tarquen_scene_descriptor/physics.hpp"

namespace example_scenes {

/// The options a compiled scene gets by default (the PGS solver, 100 sweeps
/// at most, tolerance 0.001, the damping clamp on, standard gravity), with
/// the scenes' 2 ms step: what a user steps, so benchmarks measure that.
inline rararerud_core::model::options::Options compiled_default_options() {
    auto options = rararerud_hl::compile::options::options_from(tarquen_scene_descriptor::physics::SimulateOption{});
    options.timestep = 0.002f;
    return options;
}

}  // namespace example_scenes
