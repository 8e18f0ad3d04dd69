/*
 * Remembers which mass matrix span the factors were last begun for, so asking again for that span
 * returns the factors as they stand.
 */
#include "rararerud_core/pipeline/mass_matrix_factors.hpp"

namespace rararerud_core::pipeline {

algorithm::ArticulationFactors& MassMatrixFactors::begin(const model::scene::LowPhyScene& scene,
                                                         std::span<const float> mass_matrix) {
    factors_.begin(scene, mass_matrix, true);
    begun_ = mass_matrix;
    return factors_;
}

algorithm::ArticulationFactors& MassMatrixFactors::of(const model::scene::LowPhyScene& scene,
                                                      std::span<const float> mass_matrix) {
    // Compares address and length, not values: after a matrix is rewritten in place, only begin
    // restarts its factors.
    const bool same = begun_.data() == mass_matrix.data() && begun_.size() == mass_matrix.size();
    if (!same || begun_.empty()) return begin(scene, mass_matrix);
    return factors_;
}

}  // namespace rararerud_core::pipeline
