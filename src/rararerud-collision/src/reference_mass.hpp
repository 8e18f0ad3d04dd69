#pragma once

// The inverse mass a contact's normal row softens against: the row taken at
// its two links' centres of mass instead of at the contact points,
// n·(v_b(c_b) − v_a(c_a)), through the world's joint-space mass matrix. It
// holds the bodies' resistance to being pushed apart, which the lever of a
// point near a joint's axis does not take away.

#include "rararerud_core/algorithm/articulation_factors.hpp"
#include "rararerud_core/data/kinematics.hpp"
#include "rararerud_core/model/link.hpp"
#include "rararerud_core/model/scene.hpp"
#include "rararerud_core/pipeline/constraints/buffer.hpp"

#include <algebra_sparse/ltl.hpp>

#include <Eigen/Core>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace rararerud_collision::plugin {

/// Per-thread scratch: each articulation's factor, made at most once per
/// build, and the dense row of one articulation.
struct ReferenceMassScratch {
    rararerud_core::algorithm::ArticulationFactors factors;
    std::vector<float> row;
    std::vector<std::pair<std::uint64_t, float>> entries;
};

class ReferenceMass {
public:
    ReferenceMass(const rararerud_core::model::scene::LowPhyScene& scene,
                  const rararerud_core::model::link::LinkInertias& inertias,
                  const rararerud_core::data::kinematics::GlobalTransforms& transforms,
                  std::span<const float> mass_matrix, ReferenceMassScratch& scratch);

    /// World position of link `link`'s centre of mass.
    Eigen::Vector3f center_of_mass(std::uint64_t link) const;

    /// r M⁻¹ rᵀ of the row `row` over the DOFs of its paths; 0 when an
    /// articulation it reaches has no positive-definite mass matrix.
    float inverse_mass(const rararerud_core::pipeline::constraints::buffer::PairDofRow& row);

private:
    const rararerud_core::model::scene::LowPhyScene& scene_;
    const rararerud_core::model::link::LinkInertias& inertias_;
    const rararerud_core::data::kinematics::GlobalTransforms& transforms_;
    ReferenceMassScratch& scratch_;
};

}  // namespace rararerud_collision::plugin
