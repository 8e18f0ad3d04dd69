/*
 * Fills the output values of contact sensors from the current contact set and the solved forces.
 * Each sensor lists collider pairs; their contacts are either summed into one net result or ranked
 * and cut to a maximum number of slots. Both routes write the enabled fields through a Writer in
 * the same order: force, torque, dist, pos, normal, tangent. Forces and torques are looked up by
 * active row, which a contact may lack, while geometry comes from the contact record. The optional
 * found value sits in front of the slots and is written last.
 */
#include "rararerud_sensors/low/batch/contact.hpp"

#include <rararerud_collision/low/data.hpp>
#include <rararerud_core/utils/ordered_pair.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace rararerud_sensors::low::batch {

namespace col = rararerud_collision::low::data;

std::pair<Eigen::Vector3f, Eigen::Vector3f> tangents_of(const Eigen::Vector3f& n) {
    // The helper axis must not be nearly parallel to n, or the cross product would vanish and
    // could not be normalized. For n = (1, 0, 0) the y axis is used, giving t1 = (0, 0, 1) and t2
    // = (0, -1, 0).
    const Eigen::Vector3f axis = std::abs(n.x()) < 0.9f ? Eigen::Vector3f::UnitX() : Eigen::Vector3f::UnitY();
    const Eigen::Vector3f t1 = n.cross(axis).normalized();
    return {t1, n.cross(t1)};
}

namespace {

struct Picked {
    std::uint64_t contact;
    std::uint64_t first_collider;
};

// A cursor over one slot. It does no bounds check, so the enabled fields must add up to no more
// than the span's length.
class Writer {
public:
    explicit Writer(std::span<float> out) : out_(out) {}
    void put(const Eigen::Vector3f& v) {
        for (int a = 0; a < 3; ++a) out_[at_++] = v[a];
    }
    void put(float v) { out_[at_++] = v; }
    // Moves on without writing, which leaves the existing values in place and keeps later fields
    // at their offsets.
    void skip(std::size_t n) { at_ += n; }

private:
    std::span<float> out_;
    std::size_t at_ = 0;
};

const col::PairContacts* run_of(const col::ContactSet& set, std::uint64_t a, std::uint64_t b) {
    // Runs are keyed with the smaller collider first, so pair (7, 3) finds the run of (3, 7). The
    // result is null when the set has no run for the pair.
    return set.find_pair(rararerud_core::utils::OrderedPair{std::min(a, b), std::max(a, b)});
}

const col::ContactRecord& record(const col::ContactSet& set, std::uint64_t j) {
    if (j >= set.contacts.size()) vorrik_utils::panic("invalid contact index");
    return set.contacts[j];
}

std::uint64_t row_of(const col::ContactSet& set, std::uint64_t j) {
    // kNone marks a contact without a solved force. An index past the end of the map is treated
    // the same way.
    return j < set.contact_to_active.size() ? set.contact_to_active[j] : col::kNone;
}

Eigen::Vector3f projected(const Eigen::Vector3f& v, const Eigen::Vector3f& n, const Eigen::Vector3f& t1,
                          const Eigen::Vector3f& t2) {
    // The result is in contact axes: normal component first, then the two tangents.
    return {v.dot(n), v.dot(t1), v.dot(t2)};
}

// Returns whether the slot was written; cancelling normals or forces without
// magnitude have no direction or weighted point, so the slot stays zero.
bool net_force(const ContactSensor& s, const col::ContactSet& set, const col::ContactPipelineData& step,
               std::span<float> slot) {
    std::size_t count = 0;
    Eigen::Vector3f f_sum = Eigen::Vector3f::Zero(), n_sum = f_sum, p_sum = f_sum, t_sum = f_sum;
    float w_sum = 0.0f, d_sum = 0.0f;
    for (const auto& [a, b] : s.pairs) {
        const col::PairContacts* run = run_of(set, a, b);
        if (run == nullptr) continue;
        for (std::uint64_t j = run->first_contact; j < run->first_contact + run->contact_count; ++j) {
            const std::uint64_t row = row_of(set, j);
            // Contacts without a force row are left out of every sum, including the normal and the
            // depth average.
            if (row == col::kNone) continue;
            const col::ContactRecord& c = record(set, j);
            const Eigen::Vector3f& f = step.forces.forces.at(row);
            ++count;
            f_sum += f;
            n_sum += c.normal;
            w_sum += f.norm();
            // Points are weighted by force magnitude: forces of 1 and 3 at x = 0 and x = 4 give (0
            // + 12) / 4 = 3.
            p_sum += f.norm() * c.point;
            if (s.report.torque) t_sum += step.forces.torques.at(row);
            if (s.report.dist) d_sum += c.depth;
        }
    }
    const float n_len = n_sum.norm();
    // The negated comparisons also catch NaN, and they guard the divisions by n_len and w_sum
    // below.
    if (count == 0 || !(n_len > 0.0f) || !(w_sum > 0.0f)) return false;
    const Eigen::Vector3f n = n_sum / n_len;
    const auto [t1, t2] = tangents_of(n);
    Writer w(slot);
    if (s.report.force) w.put(projected(f_sum, n, t1, t2));
    if (s.report.torque) w.put(projected(t_sum, n, t1, t2));
    // Depth is a plain mean over the counted contacts, unlike the force-weighted position.
    if (s.report.dist) w.put(d_sum / static_cast<float>(count));
    if (s.report.pos) w.put(Eigen::Vector3f(p_sum / w_sum));
    if (s.report.normal) w.put(n);
    if (s.report.tangent) w.put(t1);
    return true;
}

void reduced(const ContactSensor& s, const col::ContactSet& set, const col::ContactPipelineData& step,
             vorrik_utils::mem::ObjectPools& pools, std::span<float> slots) {
    auto picked = pools.take<std::vector<Picked>>();
    for (const auto& [a, b] : s.pairs) {
        const col::PairContacts* run = run_of(set, a, b);
        if (run == nullptr) continue;
        const std::size_t start = picked->size();
        for (std::uint64_t j = run->first_contact; j < run->first_contact + run->contact_count; ++j) {
            // The pair's first collider is kept because the lookup ignores its order, and the
            // direction of the output depends on it later.
            picked->push_back({j, a});
        }
        // Within a pair, contacts go by feature so the order never depends on detection order.
        std::stable_sort(picked->begin() + static_cast<std::ptrdiff_t>(start), picked->end(),
                         [&](const Picked& x, const Picked& y) {
                             return record(set, x.contact).feature_id < record(set, y.contact).feature_id;
                         });
        // Without ranking, the first max_num contacts in pair order win, so further pairs cannot
        // matter. The other modes must see every contact before they sort.
        if (s.reduce == ContactSensor::None_ && picked->size() >= s.max_num) break;
    }
    const auto force_sq = [&](const Picked& p) {
        const std::uint64_t row = row_of(set, p.contact);
        // A contact without a force row ranks as zero force, so it is not dropped and can still
        // fill a slot.
        return row == col::kNone ? 0.0f : step.forces.forces.at(row).squaredNorm();
    };
    if (s.reduce == ContactSensor::MinDist) {
        // Smallest depth comes first. The stable sort keeps ties in pair order and then feature
        // order, as does the force ranking below.
        std::stable_sort(picked->begin(), picked->end(), [&](const Picked& x, const Picked& y) {
            return record(set, x.contact).depth < record(set, y.contact).depth;
        });
    } else if (s.reduce == ContactSensor::MaxForce) {
        std::stable_sort(picked->begin(), picked->end(),
                         [&](const Picked& x, const Picked& y) { return force_sq(x) > force_sq(y); });
    }
    // Slots past this count are not touched.
    const std::size_t kept = std::min<std::size_t>(picked->size(), s.max_num);
    const std::size_t size = s.slot_size();
    for (std::size_t slot = 0; slot < kept; ++slot) {
        const Picked& p = (*picked)[slot];
        const col::ContactRecord& c = record(set, p.contact);
        // Tells whether the sensor's first collider is the record's collider_a. When it is not,
        // position, normal and tangent are converted to the other side below.
        const bool same = p.first_collider == c.collider_a;
        const auto [t1, t2] = tangents_of(c.normal);
        const std::uint64_t row = row_of(set, p.contact);
        Writer w(slots.subspan(slot * size, size));
        if (s.report.force) {
            if (row != col::kNone) w.put(projected(step.forces.forces.at(row), c.normal, t1, t2));
            else w.skip(3);
        }
        if (s.report.torque) {
            if (row != col::kNone) w.put(projected(step.forces.torques.at(row), c.normal, t1, t2));
            else w.skip(3);
        }
        if (s.report.dist) w.put(c.depth);
        // Seen from the other collider, the point shifts by depth along the normal: point (0, 0,
        // 1), normal (0, 0, 1) and depth -0.1 give (0, 0, 0.9).
        if (s.report.pos) w.put(same ? c.point : Eigen::Vector3f(c.point + c.depth * c.normal));
        if (s.report.normal) w.put(same ? c.normal : Eigen::Vector3f(-c.normal));
        if (s.report.tangent) w.put(same ? t1 : Eigen::Vector3f(-t1));
    }
}

}  // namespace

void ContactSensorBatch::compute_sensor_values(const SensorComputeContext& ctx) const {
    const auto* contacts = ctx.state.components.find<col::ContactData>();
    // Without contact data the values are left as they are, found included.
    if (contacts == nullptr) return;
    const auto& step = ctx.pipeline.entries.get<col::ContactPipelineData>();
    const col::ContactSet& set = contacts->set;
    for (std::size_t i = 0; i < sensors.size(); ++i) {
        const ContactSensor& s = sensors[i];
        const std::span<float> out = block(ctx.values, i, value_count(s));
        // When found is reported it takes the first float of the block, so the slots start one
        // later.
        const std::span<float> slots = out.subspan(s.report.found ? 1 : 0);
        // Only the net force route can clear this flag; the other modes write found even when the
        // total is 0.
        bool found = true;
        if (s.reduce == ContactSensor::NetForce) found = net_force(s, set, step, slots);
        else reduced(s, set, step, ctx.pools, slots);
        if (s.report.found && found) {
            std::uint64_t total = 0;
            for (const auto& [a, b] : s.pairs) {
                // Counts every contact of the listed pairs, including those without a force row or
                // beyond max_num, so it can exceed the number of filled slots.
                if (const col::PairContacts* run = run_of(set, a, b)) total += run->contact_count;
            }
            out[0] = static_cast<float>(total);
        }
    }
}

}  // namespace rararerud_sensors::low::batch
