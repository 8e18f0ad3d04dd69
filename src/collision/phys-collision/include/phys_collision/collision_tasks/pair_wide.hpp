#pragma once

// Four records transposed into four lanes, and the pair operand a tester sees.
// Lane i of a group holds record i; lanes no record fills keep the neutral
// defaults: zero sizes, offset and margin, identity orientations, the none
// pair key and a cleared flip mask.

#include "phys_collision/collision_tasks/pairs.hpp"
#include "phys_collision/collision_tasks/shape_wide.hpp"

#include "lanes/vec3x4.hpp"
#include "vorrik_utils/check.hpp"

#include <array>
#include <cstddef>
#include <span>

namespace phys_collision::shapes {
class ShapeContainer;
}

namespace phys_collision::collision_tasks {

/// One group of up to four records of one batch (the standard, sphere-including
/// and flipless wide pairs in one form; the flip mask stays clear for flipless
/// records).
template <class Record>
struct PairWide {
    lanes::Quat3x4 rotation_a = lanes::Quat3x4::identity();
    lanes::Quat3x4 rotation_b = lanes::Quat3x4::identity();
    std::array<PairKey, 4> keys{NONE_PAIR_KEY, NONE_PAIR_KEY, NONE_PAIR_KEY, NONE_PAIR_KEY};
    Wide<typename Record::ShapeA> shape_a{};
    Wide<typename Record::ShapeB> shape_b{};
    lanes::Mask4 flip;
    lanes::Vec3x4 offset;
    lanes::F32x4 margin;
    std::size_t pair_count = 0;

    /// Packs 1 to 4 records.
    static PairWide write_wide(std::span<const Record> records) {
        vorrik_utils::check::that(!records.empty() && records.size() <= 4, "pair_count must in range");
        PairWide out;
        out.pair_count = records.size();
        bool flips[4] = {false, false, false, false};
        for (std::size_t n = 0; n < records.size(); ++n) {
            const Record& record = records[n];
            const int i = static_cast<int>(n);
            out.rotation_a.set_lane(i, record.orientation_a());
            out.rotation_b.set_lane(i, record.orientation_b());
            out.keys[n] = record.key;
            out.shape_a.set_lane(i, record.shape_a());
            out.shape_b.set_lane(i, record.shape_b());
            flips[n] = record.flipped();
            out.offset.set_lane(i, record.offset);
            out.margin.set_lane(i, record.margin);
        }
        out.flip = lanes::Mask4::from_lanes(flips[0], flips[1], flips[2], flips[3]);
        return out;
    }
};

/// What every tester receives beside its two shape operands.
struct PairWideView {
    lanes::F32x4 margin;
    /// Used lanes, 1 to 4; the others hold neutral defaults.
    std::size_t pair_count;
    /// Only the hull testers read it.
    const shapes::ShapeContainer* container;
    /// B's centre minus A's centre, world axes.
    const lanes::Vec3x4& offset;
    const lanes::Quat3x4& rotation_a;
    const lanes::Quat3x4& rotation_b;
};

}  // namespace phys_collision::collision_tasks
