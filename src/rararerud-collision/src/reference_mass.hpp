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
#include <utility>
#include <vector>

namespace rararerud_collision::plugin {

/// Per-thread scratch: the two rows of one articulation, interleaved DOF by DOF.
struct ReferenceMassScratch {
    std::vector<float> rows;
};

class ReferenceMass {
public:
    ReferenceMass(const rararerud_core::model::scene::LowPhyScene& scene,
                  const rararerud_core::model::link::LinkInertias& inertias,
                  const rararerud_core::data::kinematics::GlobalTransforms& transforms,
                  rararerud_core::algorithm::ArticulationFactors& factors, ReferenceMassScratch& scratch);

    /// World position of link `link`'s centre of mass.
    Eigen::Vector3f center_of_mass(std::uint64_t link) const;

    /// Link `link`'s mass.
    float mass(std::uint64_t link) const;

    /// r M⁻¹ rᵀ of row `first` and, when given, of row `second` over the
    /// same DOF list, which they then share the articulations' walk over;
    /// 0 for each when an articulation they reach has no positive-definite
    /// mass matrix.
    std::pair<float, float> inverse_masses(const rararerud_core::pipeline::constraints::buffer::PairDofRow& first,
                                           const rararerud_core::pipeline::constraints::buffer::PairDofRow* second);

private:
    const rararerud_core::model::scene::LowPhyScene& scene_;
    const rararerud_core::model::link::LinkInertias& inertias_;
    const rararerud_core::data::kinematics::GlobalTransforms& transforms_;
    rararerud_core::algorithm::ArticulationFactors& factors_;
    ReferenceMassScratch& scratch_;
};

}  // namespace rararerud_collision::plugin
