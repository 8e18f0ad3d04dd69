#include "rararerud_collision/low/detect.hpp"

#include "rararerud_broadphase/step_budget.hpp"
#include "vorrik_utils/check.hpp"
#include "vorrik_utils/mem/room.hpp"

namespace rararerud_collision::low::detect {

namespace {

using phys_collision::ConcaveManifold;
using phys_collision::ConvexContactManifold;

std::uint64_t contact_count(const ConvexContactManifold& m) { return m.count; }
std::uint64_t contact_count(const ConcaveManifold& m) { return m.count; }
const phys_collision::ContactPoint& slot(const ConvexContactManifold& m, std::uint64_t j) {
    return vorrik_utils::check::at(m.contacts, j);
}
const phys_collision::ConcaveContact& slot(const ConcaveManifold& m, std::uint64_t j) {
    return vorrik_utils::check::at(m.contacts, j);
}
Eigen::Vector3f slot_normal(const ConvexContactManifold& m, std::uint64_t) { return m.normal; }
// A concave contact's `offset` is shape B's offset from A; its own place from A is `point`.
const Eigen::Vector3f& slot_offset(const phys_collision::ContactPoint& c) { return c.offset; }
const Eigen::Vector3f& slot_offset(const phys_collision::ConcaveContact& c) { return c.point; }
Eigen::Vector3f slot_normal(const ConcaveManifold& m, std::uint64_t j) { return m.contacts[j].normal; }

}  // namespace

void Callback::on_pair_complete(std::uint64_t user_value, const phys_collision::collision_tasks::PairManifold& manifold) {
    const PairInfo& pair = vorrik_utils::check::at(pairs_, user_value);
    std::visit(
        [&](const auto& ref) {
            const auto& m = ref.get();
            const std::uint64_t n = contact_count(m);
            // Checked as they come: a pile in one spot would make all of its
            // contacts before a check after the narrow phase.
            if (set_.contacts.size() + n > rararerud_broadphase::kMaxStepContacts) {
                rararerud_broadphase::over_step_budget(rararerud_broadphase::kMaxStepContacts, "contacts");
            }
            const auto key = data::OrderedPair::from({pair.collider_a, pair.collider_b});
            // A pile's contact lists are its largest: they grow by an eighth, not twice their size.
            vorrik_utils::mem::make_room(set_.pair_map, set_.pair_map.size() + 1);
            vorrik_utils::mem::make_room(set_.contacts, set_.contacts.size() + n);
            set_.pair_map.push_back({key, {pair.collider_a, pair.collider_b, set_.contacts.size(), n}});
            for (std::uint64_t j = 0; j < n; ++j) {
                const auto& c = slot(m, j);
                const Eigen::Vector3f manifold_normal = slot_normal(m, j);
                data::ContactRecord record;
                record.link_a = pair.link_a;
                record.link_b = pair.link_b;
                record.collider_a = pair.collider_a;
                record.collider_b = pair.collider_b;
                record.normal = -manifold_normal;
                record.point = pair.position_a + slot_offset(c) + (pair.margin / 2.0f) * manifold_normal;
                record.depth = -c.depth - pair.margin;
                record.feature_id = pair.trust_feature_ids ? c.feature_id : static_cast<std::uint32_t>(j);
                set_.contacts.push_back(record);
            }
        },
        manifold);
}

}  // namespace rararerud_collision::low::detect
