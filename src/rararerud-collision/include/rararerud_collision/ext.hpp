#pragma once

// Read-only questions about the contacts a world's last step found: whether
// two geometries touch, how many contacts there are, which geometries touch
// one, and the net contact wrench on each of a list of links.

#include "rararerud_core/data/instance_state.hpp"
#include "rararerud_hl/model/viewer.hpp"

#include <cstdint>
#include <span>
#include <unordered_set>

namespace rararerud_collision::ext {

using rararerud_hl::model::viewer::SceneTreeViewer;

/// Contact lookups by geometry over one world's contacts of the last step.
class ContactQuery {
public:
    ContactQuery(const SceneTreeViewer& viewer, const rararerud_core::data::InstanceState& state)
        : viewer_(viewer), state_(state) {}

    /// Whether a collider of `g1` and one of `g2` produced contacts in the
    /// last step. "OrderedPair cannot have the same indices" for a geometry
    /// with colliders against itself.
    bool is_colliding(std::uint64_t g1, std::uint64_t g2) const;

    /// Every contact record of the last step, active or not.
    std::uint64_t num_contacts() const;

    /// Empties `out`, then puts in it every other geometry one of `g`'s
    /// colliders touched, once each. Stays empty while the contacting-geoms
    /// report is off.
    void collect_contacting_geoms(std::uint64_t g, std::unordered_set<std::uint64_t>& out) const;

private:
    const SceneTreeViewer& viewer_;
    const rararerud_core::data::InstanceState& state_;
};

/// Six values per requested apparent link into `out`, in request order: the
/// net contact force, then the net contact torque about the link's centre of
/// mass, world axes, from the last step's contact-force report (all zeros
/// without it). A link requested more than once gets its wrench in each of
/// its rows. `out` must hold exactly six values per link; a link index
/// beyond the links fails before anything is written.
void fill_link_net_contact_wrenches(const SceneTreeViewer& viewer, const rararerud_core::data::InstanceState& state,
                                    std::span<const std::uint64_t> links, std::span<float> out);

}  // namespace rararerud_collision::ext
