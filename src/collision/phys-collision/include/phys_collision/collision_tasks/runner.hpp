#pragma once

// The batch runner shared by every pair batch: records in groups of four,
// packed into lanes, tested, un-flipped, and reported lane by lane in record
// order, also when a lane has no contact. A batch whose tester is not built
// yet is skipped here, and only here.

#include "phys_collision/collision_tasks/batch_table.hpp"
#include "phys_collision/collision_tasks/reduction.hpp"
#include "phys_collision/collision_tasks/unsupported_pairs.hpp"

#include <algorithm>
#include <span>
#include <type_traits>

namespace phys_collision::shapes {
class ShapeContainer;
}

namespace phys_collision::collision_tasks {

template <class T>
inline constexpr bool is_built = true;
template <TesterName Name>
inline constexpr bool is_built<NotBuiltYet<Name>> = false;

namespace detail {

/// The tester's offsets lie on the record's A and its normal points from B
/// to A; a flipped lane turns them to the caller's order.
template <std::size_t Slots>
void unflip(Convex4ContactManifoldWide& out, lanes::Mask4 flip, const lanes::Vec3x4& offset) {
    for (std::size_t slot = 0; slot < Slots; ++slot) {
        const lanes::Vec3x4 moved = out.offsets[slot] + out.normal * out.depths[slot] - offset;
        out.offsets[slot] = lanes::select(flip, moved, out.offsets[slot]);
    }
    out.normal = lanes::select(flip, -out.normal, out.normal);
}

template <std::size_t Slots, class Record>
void deliver(const Convex4ContactManifoldWide& out, const PairWide<Record>& pair, BatchesReductionContext& context,
             CollisionCallBack& callback) {
    const lanes::Vec3x4 reported_offset = lanes::select(pair.flip, -pair.offset, pair.offset);
    ConvexContactManifold manifold;
    for (std::size_t n = 0; n < pair.pair_count; ++n) {
        const int lane = static_cast<int>(n);
        manifold.count = 0;
        for (std::size_t slot = 0; slot < Slots; ++slot) {
            if (!out.flags[slot].lane(lane)) continue;
            manifold.contacts[manifold.count++] = ContactPoint{
                out.offsets[slot].lane(lane), out.depths[slot].lane(lane), out.feature_ids[slot].lane(lane)};
        }
        if (manifold.count > 0) {
            manifold.offset = reported_offset.lane(lane);
            manifold.normal = out.normal.lane(lane);
        }
        context.on_pair_complete(pair.keys[n], manifold, callback);
    }
}

}  // namespace detail

template <BatchId Id>
void execute_batch(std::span<const typename BatchSpec<Id>::Record> records, BatchesReductionContext& context,
                   CollisionCallBack& callback, const shapes::ShapeContainer* container) {
    using Spec = BatchSpec<Id>;
    using Record = typename Spec::Record;
    using Tester = typename Spec::Tester;
    if (records.empty()) return;
    if constexpr (!is_built<Tester>) {
        skip_not_built(static_cast<std::size_t>(Id), Spec::name, records.size());
    } else {
        Convex4ContactManifoldWide out;
        for (std::size_t first = 0; first < records.size(); first += 4) {
            const auto group = records.subspan(first, std::min<std::size_t>(4, records.size() - first));
            const PairWide<Record> pair = PairWide<Record>::write_wide(group);
            if constexpr (Spec::clears_flags) out.clear_flags();
            const PairWideView view{pair.margin, pair.pair_count, container,
                                    pair.offset, pair.rotation_a, pair.rotation_b};
            Tester::test(pair.shape_a, pair.shape_b, view, out);
            if (pair.flip.any()) detail::unflip<Spec::slots>(out, pair.flip, pair.offset);
            detail::deliver<Spec::slots>(out, pair, context, callback);
        }
    }
}

}  // namespace phys_collision::collision_tasks
