/*
 * Answers contact questions from an instance's state: whether two geometries touch, which
 * geometries touch a given one, how many contacts there are, and what net wrench they put on
 * chosen links. Contacts are stored per collider, so queries either expand a geometry into its
 * contiguous collider range or map a collider back to its geometry and on to its link. The wrench
 * sum reads the contact set and the reported forces side by side, and absent results count as no
 * contact force.
 */
#include "rararerud_collision/ext.hpp"

#include "rararerud_collision/low/data.hpp"
#include "rararerud_collision/low/report.hpp"

#include "rararerud_core/index_error.hpp"
#include "rararerud_core/query.hpp"
#include "vorrik_utils/check.hpp"
#include "vorrik_utils/mem/object.hpp"

#include <Eigen/Core>

#include <algorithm>
#include <vector>

namespace rararerud_collision::ext {

namespace {

namespace rc = rararerud_core;
using Geometry = rararerud_hl::model::apparent::GeomLowMap;
using low::data::ContactData;
using low::report::ContactReport;

const Geometry& geometry_of(const SceneTreeViewer& viewer, std::uint64_t g) {
    return vorrik_utils::check::at(viewer.apparent().geom_low_maps, g);
}

/// The geometry collider `c` was compiled from, `kNoIndex` for none.
std::uint64_t collider_geometry(const SceneTreeViewer& viewer, std::uint64_t c) {
    return vorrik_utils::check::at(viewer.apparent().low_collider_owner, c);
}

// Stands for three cases alike: a collider without geometry, a geometry without link, and a link
// that was not requested.
constexpr std::uint64_t kNotRequested = rc::kNoIndex;

/// Per apparent link its row in the request (the last when requested twice).
struct RequestRows {
    // Borrowed, so the vector must outlive this view; it is indexed by link, not by request row.
    std::vector<std::uint64_t>& rows;

    /// The row of the link owning collider `c`'s geometry, or `kNotRequested`.
    std::uint64_t of_collider(const SceneTreeViewer& viewer, std::uint64_t c) const {
        const std::uint64_t g = collider_geometry(viewer, c);
        // Must come before the lookup below, since `kNoIndex` is no valid geometry index.
        if (g == rc::kNoIndex) return kNotRequested;
        const auto& link = vorrik_utils::check::at(viewer.apparent().geometries, g).link;
        return link ? vorrik_utils::check::at(rows, *link) : kNotRequested;
    }
};

}  // namespace

// Looks up each pairing of the two collider ranges: colliders 4 and 5 against 9 try {4, 9} and {5,
// 9}. A geometry without colliders touches nothing.
bool ContactQuery::is_colliding(std::uint64_t g1, std::uint64_t g2) const {
    const Geometry& a = geometry_of(viewer_, g1);
    const Geometry& b = geometry_of(viewer_, g2);
    const auto& contacts = rc::query::query<const ContactData>(state_.components).set;
    for (std::uint64_t i = a.first_collider; i < a.first_collider + a.collider_count; ++i) {
        for (std::uint64_t j = b.first_collider; j < b.first_collider + b.collider_count; ++j) {
            if (contacts.find_pair(rc::utils::OrderedPair::from({i, j})) != nullptr) return true;
        }
    }
    return false;
}

// Counts all records of the set, whereas the wrenches below sum only those listed in
// `active_contacts`.
std::uint64_t ContactQuery::num_contacts() const {
    return rc::query::query<const ContactData>(state_.components).set.contacts.size();
}

void ContactQuery::collect_contacting_geoms(std::uint64_t g, std::unordered_set<std::uint64_t>& out) const {
    // Cleared before the early returns, so a caller's old entries never survive.
    out.clear();
    const auto& report = rc::query::query<const ContactReport>(state_.components);
    if (!report.contacts) return;
    const auto& contacts = rc::query::query<const ContactData>(state_.components).set.contacts;
    const Geometry& geometry = geometry_of(viewer_, g);
    const auto& lists = *report.contacts;
    if (geometry.collider_count == 0 || lists.heads.empty()) return;
    for (std::uint64_t c = geometry.first_collider; c < geometry.first_collider + geometry.collider_count; ++c) {
        // `heads` gives a collider's first entry and `next` links the rest until `kNone`.
        for (std::uint64_t e = vorrik_utils::check::at(lists.heads, c).first; e != low::data::kNone;
             e = lists.entries[e].next) {
            const auto& record = vorrik_utils::check::at(contacts, lists.entries[e].contact);
            const std::uint64_t other = record.collider_a == c ? record.collider_b : record.collider_a;
            const std::uint64_t other_geometry = collider_geometry(viewer_, other);
            // Contacts among the geometry's own colliders are left out; the set merges repeated
            // neighbours.
            if (other_geometry != rc::kNoIndex && other_geometry != g) out.insert(other_geometry);
        }
    }
}

// Each request row takes six floats: force, then torque about the link's centre of mass.
void fill_link_net_contact_wrenches(const SceneTreeViewer& viewer, const rc::data::InstanceState& state,
                                    std::span<const std::uint64_t> links, std::span<float> out) {
    vorrik_utils::check::eq(out.size(), 6 * links.size());
    const std::uint64_t link_count = viewer.apparent().links.size();
    for (const std::uint64_t link : links) {
        // Checked before `out` is written; the unchecked `rows` indexing below relies on it.
        if (link >= link_count) vorrik_utils::check::index_out_of_bounds(link_count, link);
    }
    // Zeroed ahead of the return below, so missing forces read as zero wrenches.
    std::fill(out.begin(), out.end(), 0.0f);
    const auto* report = state.components.find<ContactReport>();
    const auto* data = state.components.find<ContactData>();
    if (report == nullptr || !report->forces || data == nullptr) return;

    auto rows = vorrik_utils::mem::mem_pool().take_sized<std::uint64_t>(link_count);
    std::fill(rows->begin(), rows->end(), kNotRequested);
    // For links {7, 3, 7}, link 7 maps to row 2 and link 3 to row 1; row 0 is copied from row 2 at
    // the end.
    for (std::uint64_t r = 0; r < links.size(); ++r) (*rows)[links[r]] = r;

    auto centres = vorrik_utils::mem::mem_pool().take_sized<Eigen::Vector3f>(links.size());
    for (std::uint64_t r = 0; r < links.size(); ++r) (*centres)[r] = viewer.link(links[r]).get_com_pose(state).translation;

    const auto& set = data->set;
    const auto& forces = *report->forces;
    // Entry k of all three arrays describes the same active contact, so the loop stops at the
    // shortest.
    const std::uint64_t count =
        std::min({set.active_contacts.size(), forces.forces.size(), forces.torques.size()});
    const RequestRows requested{*rows};
    // The sign flips force and torque together, so callers pass the moment of the unflipped force.
    const auto add = [&](std::uint64_t r, float sign, const Eigen::Vector3f& f, const Eigen::Vector3f& t) {
        for (int k = 0; k < 3; ++k) {
            out[6 * r + k] += sign * f[k];
            out[6 * r + 3 + k] += sign * t[k];
        }
    };
    for (std::uint64_t k = 0; k < count; ++k) {
        const std::uint64_t index = set.active_contacts[k].contact;
        if (index >= set.contacts.size()) vorrik_utils::panic("invalid contact index");
        const auto& record = set.contacts[index];
        const Eigen::Vector3f& f = forces.forces[k];
        const Eigen::Vector3f& t = forces.torques[k];
        if (const std::uint64_t r = requested.of_collider(viewer, record.collider_b); r != kNotRequested) {
            // Link b's lever arm starts `depth` along the normal from the recorded point. With
            // depth 0, an arm of (1, 0, 0) and force (0, 0, 10) give the moment (0, -10, 0).
            const Eigen::Vector3f at = record.point + record.depth * record.normal - (*centres)[r];
            add(r, 1.0f, f, at.cross(f) + t);
        }
        // Not an else branch: when both links are requested, each gets its share, with opposite
        // forces.
        if (const std::uint64_t r = requested.of_collider(viewer, record.collider_a); r != kNotRequested) {
            add(r, -1.0f, f, (record.point - (*centres)[r]).cross(f) + t);
        }
    }
    // A link requested again gets the same wrench in each of its rows.
    for (std::uint64_t r = 0; r < links.size(); ++r) {
        const std::uint64_t filled = (*rows)[links[r]];
        if (filled != r) std::copy_n(out.begin() + 6 * filled, 6, out.begin() + 6 * r);
    }
}

}  // namespace rararerud_collision::ext
