#pragma once

// One world's contacts after the narrow phase (`ContactData`, kept with the
// world) and the contact pipeline's per-thread step scratch
// (`ContactPipelineData`): active contacts with their constraint axes, the
// collider-to-contact lists, the contact rows and the contact forces.
// Every list is emptied, never freed, so steady steps reuse their storage.

#include "rararerud_collision/low/held_slip_memory.hpp"
#include "rararerud_collision/low/reference_mass_memory.hpp"
#include "rararerud_collision/low/slip_anchors.hpp"
#include "rararerud_collision/low/surface_vel.hpp"
#include "rararerud_core/utils/ordered_pair.hpp"
#include "tarquen_scene_descriptor/force.hpp"
#include "vorrik_utils/check.hpp"

#include <Eigen/Core>

#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <vector>

namespace rararerud_collision::low::data {

using rararerud_core::utils::OrderedPair;
using tarquen_scene_descriptor::force::ConstraintForceModel;

/// All bits set: "none" in index lists.
inline constexpr std::uint64_t kNone = std::numeric_limits<std::uint64_t>::max();

/// One contact point of a touching collider pair.
struct ContactRecord {
    /// Low-level link owning collider a; 0 for the world link and mocap bodies.
    std::uint64_t link_a = 0;
    std::uint64_t link_b = 0;
    std::uint64_t collider_a = 0;
    std::uint64_t collider_b = 0;
    /// Unit normal from collider a towards collider b, world axes.
    Eigen::Vector3f normal = Eigen::Vector3f::UnitZ();
    Eigen::Vector3f point = Eigen::Vector3f::Zero();
    /// Signed separation minus the margin (negative when overlapping), plus the gap once active.
    float depth = 0.0f;
    std::uint32_t feature_id = 0;
};

/// The contacts of one pair: a run of the contact list.
struct PairContacts {
    std::uint64_t collider_a = 0;
    std::uint64_t collider_b = 0;
    std::uint64_t first_contact = 0;
    std::uint64_t contact_count = 0;
};

struct ContactConstraints;

/// A run of an axis list; `present` false means the contact has none. 16
/// bytes: a pile keeps three per contact, and a contact has a few axes.
struct AxisRun {
    std::uint64_t first = 0;
    std::uint32_t count = 0;
    bool present = false;
};

/// A contact that takes part in the solve, with its runs of constraint axes.
struct ActiveContact {
    AxisRun slide_axes;
    /// At most one entry.
    AxisRun spin_axis;
    AxisRun roll_axes;
    std::uint64_t contact = 0;
    std::uint64_t force_entry = 0;

    /// Row k's axis: 0 the normal, then the slide directions, the spin axis and
    /// the roll directions. "local_constraint_index {} out of range for active contact {}" otherwise.
    Eigen::Vector3f get_axis(std::uint64_t k, std::span<const ContactRecord> contacts,
                             const ContactConstraints& constraints) const;
};

/// An active contact's force model after mixing and overrides.
struct ForceEntry {
    ConstraintForceModel model;
    /// Normal relative velocity; positive when separating.
    float normal_velocity = 0.0f;
    /// The pair's margin less its gap: the record's depth is the surfaces'
    /// separation minus this band.
    float band = 0.0f;
};

/// Where a contact touches its two bodies: the point on collider a's surface
/// and the one on collider b's. Rows anchored there act at the true contact,
/// so a rolling body keeps its lever arm and gains no energy.
struct ContactAnchors {
    Eigen::Vector3f a;
    Eigen::Vector3f b;
};

/// The anchors of record `c` whose point lies `band`/2 below collider a's surface.
ContactAnchors contact_anchors(const ContactRecord& c, float band);

/// A sliding-friction direction in the tangent plane.
struct SlideAxis {
    Eigen::Vector3f direction = Eigen::Vector3f::UnitX();
    float friction = 0.0f;
    float velocity = 0.0f;
};

/// The torsional-friction axis (the normal).
struct SpinAxis {
    Eigen::Vector3f axis = Eigen::Vector3f::UnitZ();
    float friction = 0.0f;
};

/// A rolling-friction direction.
struct RollAxis {
    Eigen::Vector3f direction = Eigen::Vector3f::UnitX();
    float friction = 0.0f;
};

/// The force entries and axis lists of a world's active contacts.
struct ContactConstraints {
    std::vector<ForceEntry> force_entries;
    std::vector<SlideAxis> slide_axes;
    std::vector<SpinAxis> spin_axes;
    std::vector<RollAxis> roll_axes;

    void clear();
};

/// Per collider the step's contacts it takes part in, as linked lists
/// through one flat entry list, so adding never moves another collider's entries.
struct ColliderToContactMap {
    struct Entry {
        std::uint64_t contact = 0;
        std::uint64_t next = kNone;
    };
    struct Head {
        std::uint64_t first = kNone;
        std::uint64_t last = kNone;
    };

    std::vector<Entry> entries;
    /// Indexed by collider; `first` is `kNone` for a collider without contacts.
    std::vector<Head> heads;

    /// Inline: the stage adds two entries per contact.
    void add(std::uint64_t collider, std::uint64_t contact) {
        const std::uint64_t entry = entries.size();
        entries.push_back({contact, kNone});
        Head& head = vorrik_utils::check::at(heads, collider);
        if (head.first == kNone) {
            head = {entry, entry};
        } else {
            entries[head.last].next = entry;
            head.last = entry;
        }
    }
    /// Calls `visit(contact)` for each contact of `collider`, in list order;
    /// nothing for a collider beyond the table.
    template <class Visit>
    void for_each_contact(std::uint64_t collider, Visit&& visit) const {
        if (collider >= heads.size()) return;
        for (std::uint64_t e = heads[collider].first; e < entries.size(); e = entries[e].next) visit(entries[e].contact);
    }
    /// Empties the lists for `num_colliders` colliders.
    void clear(std::uint64_t num_colliders);
};

/// What a contact row constrains.
enum class ContactRowKind : std::uint8_t { Normal = 0, Slide = 1, Spin = 2, Roll = 3 };

/// One row accepted into the unilateral buffer. 20 bytes: a pile keeps one
/// per contact row, and its rows and contacts stay far below 2^32.
struct ContactRow {
    /// Build-order index in the unilateral buffer.
    std::uint32_t row = 0;
    std::uint32_t active_contact = 0;
    std::uint32_t sub_index = 0;
    ContactRowKind kind = ContactRowKind::Normal;
    /// This row's own solved impulse, written after the solve.
    float lambda = 0.0f;
};

/// The key of a solved contact impulse.
struct ContactLambdaKey {
    std::uint64_t lower = 0;
    std::uint64_t higher = 0;
    std::uint32_t feature_id = 0;
    std::uint32_t sub_index = 0;

    friend bool operator==(const ContactLambdaKey&, const ContactLambdaKey&) = default;
    friend auto operator<=>(const ContactLambdaKey&, const ContactLambdaKey&) = default;
};

/// Impulses by key, kept sorted so lookups need no hashing and refills no allocation.
class ImpulseMap {
public:
    /// A key with its collider indices in four bytes, ordered as the key.
    struct StoredKey {
        std::uint32_t lower = 0;
        std::uint32_t higher = 0;
        std::uint32_t feature_id = 0;
        std::uint32_t sub_index = 0;

        friend bool operator==(const StoredKey&, const StoredKey&) = default;
        friend auto operator<=>(const StoredKey&, const StoredKey&) = default;
    };
    /// 24 bytes: a pile keeps one per contact row.
    struct Entry {
        StoredKey key;
        float lambda = 0.0f;
        /// Push position, so that the later of equal keys wins.
        std::uint32_t order = 0;
    };

    /// The impulses of one contact's rows: the entries that share a key's
    /// colliders and feature, by sub-index. A contact's rows look up their
    /// impulses here after one search of the whole map.
    class ContactImpulses {
    public:
        ContactImpulses() = default;
        explicit ContactImpulses(std::span<const Entry> entries) : entries_(entries) {}
        /// The impulse `find` gives for the contact's key with `sub_index`.
        std::optional<float> find(std::uint32_t sub_index) const {
            for (const Entry& e : entries_) {
                if (e.key.sub_index == sub_index) return e.lambda;
            }
            return std::nullopt;
        }

    private:
        std::span<const Entry> entries_;
    };

    void clear() { entries_.clear(); }
    /// Room for `n` entries in all, so a refill of known size does not grow by doubling.
    void reserve(std::size_t n);
    /// Appends; `finish` must run before the next lookup. Past 2^32 entries
    /// the push order no longer fits its field, and past collider 2^32 - 1
    /// the key no longer fits its entry: the push fails.
    void push(const ContactLambdaKey& key, float lambda);
    /// Sorts by key; of equal keys the one pushed last stays.
    void finish();
    std::optional<float> find(const ContactLambdaKey& key) const;
    /// The impulses of `key`'s contact, whatever its sub-index; valid until
    /// the next push. The search starts at entry `from`, which it moves past
    /// the contact's entries: contacts looked up in key order are found
    /// without a search of the whole map.
    ContactImpulses find_contact(const ContactLambdaKey& key, std::size_t& from) const;
    std::size_t size() const noexcept { return entries_.size(); }
    bool empty() const noexcept { return entries_.empty(); }

private:
    std::vector<Entry> entries_;
};

/// One force and one torque per active contact, world axes.
struct ContactForces {
    std::vector<Eigen::Vector3f> forces;
    std::vector<Eigen::Vector3f> torques;
};

/// The contacts of one world.
struct ContactSet {
    std::vector<ContactRecord> contacts;
    std::vector<ActiveContact> active_contacts;
    /// Per contact its active contact, `kNone` when inactive.
    std::vector<std::uint64_t> contact_to_active;
    /// One entry per pair with contacts, sorted by pair after the narrow phase.
    std::vector<std::pair<OrderedPair, PairContacts>> pair_map;
    /// The previous solve's impulses, the warm start of the next build.
    ImpulseMap impulses;
    /// The masses the last build softened the normal rows against.
    ReferenceMassMemory reference_masses;
    /// Where the last build's sticking contacts stuck.
    SlipAnchors slip_anchors;
    /// What the last build's fits of held islands gave.
    HeldSlipMemory held_slips;
    std::uint64_t slide_axis_count = 0;
    std::uint64_t spin_axis_count = 0;
    std::uint64_t roll_axis_count = 0;

    /// The pair's entry, if it produced contacts this step.
    const PairContacts* find_pair(const OrderedPair& pair) const;
    /// Empties everything but the impulses.
    void clear_contacts();
};

/// The world's contacts (world component).
struct ContactData {
    ContactSet set;
};

/// The contact pipeline's entry in the per-thread step scratch.
struct ContactPipelineData {
    ContactConstraints constraints;
    ColliderToContactMap collider_to_contact;
    std::vector<ContactRow> rows;
    /// Filled after detection, used up by the next row build.
    surface_vel::SurfaceVels surface_vels;
    ContactForces forces;

    void clear();
};

}  // namespace rararerud_collision::low::data
