/*
 * Sorts boxes into a two-dimensional grid laid over the two wider axes of their bounds. `layout`
 * picks axes and cell counts, `stage` records each box in the cells it touches while counting
 * members per cell, and `build_cells` turns those counts into contiguous member ranges. If staging
 * passes its budget, `coarsen_if_crowded` enlarges the cells and discards what was staged, so
 * everything has to be staged again before building. Cells are created on first use and found
 * through one table, which is either indexed directly or hashed.
 */
#include "rararerud_broadphase/spatial_acc/grid.hpp"

#include "rararerud_broadphase/broad_phase/error.hpp"

#include "vorrik_utils/format.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <tuple>

namespace rararerud_broadphase::spatial_acc::grid {

namespace {

// Marks a free table slot, so no cell index may reach this value.
constexpr std::uint32_t kEmptySlot = std::numeric_limits<std::uint32_t>::max();
// Keeps flat bounds from producing cells of size zero.
constexpr float kMinExtent = 0.001f;
constexpr std::uint64_t kIdsPerCell = 10;

/// Float to unsigned integer: NaN and negatives give 0, large values saturate.
std::uint64_t saturating_u64(double x) {
    // Written as a negation because comparisons with NaN are false: `x <= 0.0` would let NaN
    // through to the cast.
    if (!(x > 0.0)) return 0;
    // The limit is 2^64. Casting a double this large to a 64-bit integer would be undefined
    // behaviour.
    if (x >= 1.8446744073709552e19) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(x);
}

std::string box_text(const Aabb3& box) {
    const auto v = [](const Eigen::Vector3f& p) {
        return vorrik_utils::format::list(std::array<float, 3>{p.x(), p.y(), p.z()}, vorrik_utils::format::debug_f32);
    };
    return fmt::format("min {} max {}", v(box.min), v(box.max));
}

}  // namespace

// `table_` keeps its old contents. That does no harm to lookups, since `find_cell` returns null
// while `cells_` is empty, and `set_cells` refills the table.
void GridInfo::reset() {
    dropped_axis_ = 2;
    origin_.setZero();
    upper_.setZero();
    cells_u_ = 0;
    cells_v_ = 0;
    cell_size_.setZero();
    set_lanes();
    has_second_set_ = false;
    entries_.clear();
    staged_.clear();
    cells_.clear();
}

std::pair<int, int> GridInfo::kept_axes() const {
    if (dropped_axis_ == 0) return {1, 2};
    if (dropped_axis_ == 1) return {0, 2};
    return {0, 1};
}

void GridInfo::require_finite(const Aabb3& box) {
    if (!box.min.allFinite() || !box.max.allFinite()) {
        throw BroadPhaseError(fmt::format("broad-phase bounds are not finite: {}", box_text(box)));
    }
}

// Drops the narrowest axis, with ties going to x before y, and aims at about ten ids per cell,
// shaped roughly square. Example: extents 10, 4 and 1 with 100 ids drop z; the target is 10 cells,
// t = ceil(sqrt(10 * 10 / 4)) = 5, and the other axis gets (10 + 5 - 1) / 5 = 2, so the grid is 5
// by 2 with cells 2 units wide.
void GridInfo::layout(const Aabb3& bounds, std::uint64_t id_count) {
    require_finite(bounds);
    const Eigen::Vector3f extent3 = bounds.max - bounds.min;
    if (extent3.x() <= extent3.y() && extent3.x() <= extent3.z()) {
        dropped_axis_ = 0;
    } else if (extent3.y() <= extent3.z()) {
        dropped_axis_ = 1;
    } else {
        dropped_axis_ = 2;
    }
    const auto [ku, kv] = kept_axes();
    // Taking min and max again accepts bounds whose corners are swapped along an axis.
    origin_ = {std::min(bounds.min[ku], bounds.max[ku]), std::min(bounds.min[kv], bounds.max[kv])};
    upper_ = {std::max(bounds.min[ku], bounds.max[ku]), std::max(bounds.min[kv], bounds.max[kv])};
    const Eigen::Vector2f extent = (upper_ - origin_).cwiseMax(kMinExtent);
    const std::uint64_t target = std::max<std::uint64_t>(1, (id_count + kIdsPerCell - 1) / kIdsPerCell);
    const std::uint64_t t = saturating_u64(
        std::ceil(std::sqrt(static_cast<double>(target) * static_cast<double>(extent.x()) / extent.y())));
    // t can be 0 although the bounds are finite: if both differences overflow to infinity their
    // ratio is NaN, which becomes 0. The check then avoids a division by zero.
    set_cells(std::max<std::uint64_t>(2, t), std::max<std::uint64_t>(2, t == 0 ? target : (target + t - 1) / t), id_count);
}

// Starts an empty grid with the given cell counts over the current origin and upper corner. Staged
// members and cells refer to the old layout and are dropped.
void GridInfo::set_cells(std::uint64_t cells_u, std::uint64_t cells_v, std::uint64_t id_count) {
    cells_u_ = cells_u;
    cells_v_ = cells_v;
    staged_budget_ = kMaxStagedPerId * id_count + kStagedSlack;
    const Eigen::Vector2f extent = (upper_ - origin_).cwiseMax(kMinExtent);
    cell_size_ = {extent.x() / static_cast<float>(cells_u_), extent.y() / static_cast<float>(cells_v_)};
    set_lanes();

    // Cells are found as ids are staged. A grid not much larger than the id
    // count is indexed directly, and that table never collides; otherwise
    // the open-addressing table grows as cells are added.
    entries_.clear();
    staged_.clear();
    cells_.clear();
    // The product saturates instead of wrapping; a wrapped value could look small enough for
    // direct indexing.
    const std::uint64_t dense_cells = cells_u_ <= std::numeric_limits<std::uint64_t>::max() / cells_v_
                                          ? cells_u_ * cells_v_
                                          : std::numeric_limits<std::uint64_t>::max();
    dense_ = dense_cells <= 4 * id_count + 1024;
    // The hashed size must be a power of two, since `slot_of` masks with size - 1. With 100 ids,
    // up to 1424 cells are indexed directly; beyond that the table starts at bit_ceil(200) = 256
    // slots.
    table_.assign(dense_ ? dense_cells : std::bit_ceil(std::max<std::uint64_t>(16, 2 * id_count)), kEmptySlot);
}

// Halves both cell counts, rounding up and stopping at 2, so 5 by 2 becomes 3 by 2. True means the
// staged boxes are gone and the caller must stage them again.
bool GridInfo::coarsen_if_crowded(std::uint64_t id_count) {
    if (staged_.size() <= staged_budget_) return false;
    if (cells_u_ <= 2 && cells_v_ <= 2) return false;
    set_cells(std::max<std::uint64_t>(2, (cells_u_ + 1) / 2), std::max<std::uint64_t>(2, (cells_v_ + 1) / 2), id_count);
    return true;
}

// Derived from the dropped axis, origin and cell size, so it has to run again whenever one of them
// changes. Each pair is repeated as (u, v, u, v).
void GridInfo::set_lanes() {
    std::tie(kept_u_, kept_v_) = kept_axes();
    origin_lanes_ = lanes::F32x4::from_lanes(origin_.x(), origin_.y(), origin_.x(), origin_.y());
    cell_lanes_ = lanes::F32x4::from_lanes(cell_size_.x(), cell_size_.y(), cell_size_.x(), cell_size_.y());
}

inline std::uint32_t GridInfo::find_or_add_cell(std::uint64_t u, std::uint64_t v) {
    if (dense_) {
        // A dense table has one slot per cell: nothing to compare.
        std::uint32_t& index = table_[u * cells_v_ + v];
        if (index == kEmptySlot) {
            index = static_cast<std::uint32_t>(cells_.size());
            cells_.push_back({u, v, 0, 0, 0});
        }
        return index;
    }
    return find_or_add_hashed_cell(u, v);
}

void GridInfo::stage(std::uint64_t id, const Aabb3& box, bool second) {
    const CellRange range = calc_cell_coords_bounds(box);
    if (range.empty()) return;
    const auto entry = static_cast<std::uint32_t>(entries_.size());
    // The box is stored once, however many cells it touches; staged records refer to it by index.
    entries_.push_back({id, box});
    if (range.first_u == range.last_u && range.first_v == range.last_v) {
        // Most boxes lie in one cell: it starts there along both axes.
        const std::uint32_t cell = find_or_add_cell(range.first_u, range.first_v);
        ++(second ? cells_[cell].count_b : cells_[cell].count_a);
        staged_.push_back({entry, cell, second, kStartsHere});
        return;
    }
    for (std::uint64_t u = range.first_u; u <= range.last_u; ++u) {
        for (std::uint64_t v = range.first_v; v <= range.last_v; ++v) {
            const std::uint32_t cell = find_or_add_cell(u, v);
            ++(second ? cells_[cell].count_b : cells_[cell].count_a);
            // Bit 0 marks the box's first column and bit 1 its first row. A box over u 1 to 2 and
            // v 3 to 4 gets 3 in cell (1, 3), 1 in (1, 4), 2 in (2, 3) and 0 in (2, 4), so exactly
            // one of its cells carries both bits.
            const auto starts = static_cast<std::uint8_t>((u == range.first_u ? 1u : 0u) | (v == range.first_v ? 2u : 0u));
            staged_.push_back({entry, cell, second, starts});
            // Past the budget the layout is redone anyway.
            if (staged_.size() > staged_budget_) return;
        }
    }
}

std::size_t GridInfo::slot_of(std::uint64_t u, std::uint64_t v) const {
    const std::uint64_t h = (u * 0x9E3779B97F4A7C15ULL) ^ (v * 0xC2B2AE3D27D4EB4FULL);
    return static_cast<std::size_t>((h ^ (h >> 29)) & (table_.size() - 1));
}

std::uint32_t GridInfo::find_or_add_hashed_cell(std::uint64_t u, std::uint64_t v) {
    // Linear probing ends because growth keeps at least half of the slots free.
    for (std::size_t slot = slot_of(u, v);; slot = (slot + 1) & (table_.size() - 1)) {
        const std::uint32_t index = table_[slot];
        if (index == kEmptySlot) {
            const auto added = static_cast<std::uint32_t>(cells_.size());
            table_[slot] = added;
            cells_.push_back({u, v, 0, 0, 0});
            // Growing moves slots but not cells, so `added` stays valid.
            if (2 * cells_.size() > table_.size()) grow_table();
            return added;
        }
        if (cells_[index].u == u && cells_[index].v == v) return index;
    }
}

void GridInfo::grow_table() {
    table_.assign(2 * table_.size(), kEmptySlot);
    // The cells are distinct already, so reinsertion looks for a free slot without comparing
    // coordinates.
    for (std::uint32_t index = 0; index < cells_.size(); ++index) {
        std::size_t slot = slot_of(cells_[index].u, cells_[index].v);
        while (table_[slot] != kEmptySlot) slot = (slot + 1) & (table_.size() - 1);
        table_[slot] = index;
    }
}

const GridCell* GridInfo::find_cell(std::uint64_t u, std::uint64_t v) const {
    if (cells_.empty() || u >= cells_u_ || v >= cells_v_) return nullptr;
    if (dense_) {
        const std::uint32_t index = table_[u * cells_v_ + v];
        return index == kEmptySlot ? nullptr : &cells_[index];
    }
    for (std::size_t slot = slot_of(u, v);; slot = (slot + 1) & (table_.size() - 1)) {
        const std::uint32_t index = table_[slot];
        if (index == kEmptySlot) return nullptr;
        if (cells_[index].u == u && cells_[index].v == v) return &cells_[index];
    }
}

// Turns counts into offsets, then reuses the zeroed counts as write positions. Cells with counts
// (2, 1) and (1, 0) begin at 0 and 3; the first cell holds its first-set members at 0 and 1 and
// its second-set member at 2.
void GridInfo::build_cells() {
    std::uint32_t begin = 0;
    for (GridCell& cell : cells_) {
        cell.begin = begin;
        begin += cell.count_a + cell.count_b;
        cell.count_a = 0;
        cell.count_b = 0;
    }
    // Every slot up to `begin` is written below, so the lists only grow:
    // filling them first would write each slot twice.
    if (ids_.size() < begin) {
        ids_.resize(begin);
        starts_.resize(begin);
        for (int k = 0; k < 3; ++k) {
            lo_[k].resize(begin + kPlanePadding);
            hi_[k].resize(begin + kPlanePadding);
        }
    }
    // Second-set members are written after the first set's: the A counts
    // are final once every first-set member is placed.
    for (const Staged& s : staged_) {
        if (s.second) continue;
        GridCell& cell = cells_[s.cell];
        place(cell.begin + cell.count_a++, s);
    }
    if (has_second_set_) {
        for (const Staged& s : staged_) {
            if (!s.second) continue;
            GridCell& cell = cells_[s.cell];
            place(cell.begin + cell.count_a + cell.count_b++, s);
        }
    }
    // Cleared only now, because `place` reads the boxes through the staged entry indices.
    staged_.clear();
    entries_.clear();
}

void GridInfo::place(std::size_t at, const Staged& staged) {
    const GridMember& member = entries_[staged.entry];
    ids_[at] = member.id;
    for (int k = 0; k < 3; ++k) {
        lo_[k][at] = member.box.min[k];
        hi_[k][at] = member.box.max[k];
    }
    starts_[at] = staged.starts;
}

}  // namespace rararerud_broadphase::spatial_acc::grid
