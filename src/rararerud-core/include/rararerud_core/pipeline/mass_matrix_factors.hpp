#pragma once

// The step's factor of each articulation's mass matrix: the stage that writes
// the matrix begins it, and every later stage of the step that solves with
// that matrix reads the same factors, each made once, on first use.

#include "rararerud_core/algorithm/articulation_factors.hpp"
#include "rararerud_core/model/scene.hpp"

#include <cstddef>
#include <span>

namespace rararerud_core::pipeline {

/// A step's scratch entry (`data::PipelineData`). The factors keep Lᵀ above
/// the diagonal, which every solve with them reads.
class MassMatrixFactors {
public:
    MassMatrixFactors() = default;
    /// A copy starts unbegun: a factor points into its own entry's storage.
    MassMatrixFactors(const MassMatrixFactors&) {}
    MassMatrixFactors& operator=(const MassMatrixFactors&) {
        finish();
        return *this;
    }

    /// Begins the factors over a mass matrix just written.
    algorithm::ArticulationFactors& begin(const model::scene::LowPhyScene& scene, std::span<const float> mass_matrix);

    /// The factors begun over `mass_matrix` in this step, begun now when they
    /// were not (a graph without the stage that writes the matrix).
    algorithm::ArticulationFactors& of(const model::scene::LowPhyScene& scene, std::span<const float> mass_matrix);

    /// Ends the step's use: the next `of` begins again unless `begin` comes
    /// first, so a matrix changed between steps is never read through an old
    /// factor.
    void finish() noexcept { begun_ = {}; }

private:
    algorithm::ArticulationFactors factors_;
    std::span<const float> begun_;
};

}  // namespace rararerud_core::pipeline
