#pragma once

// The rows of a contact between a point on one link and a point on another,
// over the DOFs of the two links' paths: listed once for every row of the
// contacts that join the same two links.

#include "rararerud_collision/low/data.hpp"

#include "rararerud_core/model/scene.hpp"
#include "rararerud_core/pipeline/constraints/buffer.hpp"
#include "rararerud_core/pipeline/constraints/jacobi.hpp"

#include <Eigen/Core>

#include <cstdint>
#include <optional>
#include <span>
#include <utility>

namespace rararerud_collision::plugin {

/// One link's side of a row: its angular, then its linear weights.
inline rararerud_core::pipeline::constraints::jacobi::Vector6f weights(const Eigen::Vector3f& angular,
                                                                      const Eigen::Vector3f& linear) {
    rararerud_core::pipeline::constraints::jacobi::Vector6f w;
    w << angular, linear;
    return w;
}

/// Whether `a` and `b` are two moving links of one articulation.
bool of_one_articulation(const rararerud_core::model::scene::LowPhyScene& scene, std::uint64_t a, std::uint64_t b);

struct LinkPairRows {
    const rararerud_core::model::scene::LowPhyScene& scene;
    std::span<const float> dof_axes;
    rararerud_core::model::scene::LinkTraversalPath& path_a;
    rararerud_core::model::scene::LinkTraversalPath& path_b;
    /// The DOFs of the contact's two paths, shared by its rows and kept for
    /// the next contact when it joins the same two links.
    rararerud_core::pipeline::constraints::jacobi::LinkPairDofs& pair_dofs;
    /// The links `pair_dofs` lists the paths of; none before the first contact.
    std::optional<std::pair<std::uint64_t, std::uint64_t>> paired_links = std::nullopt;

    /// Lists the DOFs of the paths of `c`'s two links in `pair_dofs`.
    void pair_paths(const low::data::ContactRecord& c);

    /// The row along `d` between point `at_a` of link a and `at_b` of link b.
    rararerud_core::pipeline::constraints::buffer::PairDofRow row_along(const Eigen::Vector3f& d,
                                                                        const Eigen::Vector3f& at_a,
                                                                        const Eigen::Vector3f& at_b) const {
        return {pair_dofs.dofs, weights(d.cross(at_a), -d), weights(at_b.cross(d), d)};
    }
};

}  // namespace rararerud_collision::plugin
