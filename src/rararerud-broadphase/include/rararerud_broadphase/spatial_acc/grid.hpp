#pragma once

// A uniform two-dimensional grid over two world axes (the one of smallest
// extent is dropped), about ten ids per cell, at least two cells per axis.
// Ids enter every cell their box covers, into list A (first set) or list B
// (second set); a pair of ids sharing cells is reported once, by the lowest
// cell of the overlap of their cell ranges. Storage (staging list, cell
// table, member lists) is cleared, never freed, so a steady rebuild
// allocates nothing; the member lists keep their length, and only the
// occupied cells say which of their slots are in use.

#include "rararerud_broadphase/broad_phase/bounds.hpp"

#include "lanes/f32x4.hpp"

#include <Eigen/Core>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <vector>

namespace rararerud_broadphase::spatial_acc::grid {

using broad_phase::Aabb3;

/// Inclusive cell range of a box; empty when a first index exceeds its last.
struct CellRange {
    std::uint64_t first_u = 0;
    std::uint64_t last_u = 0;
    std::uint64_t first_v = 0;
    std::uint64_t last_v = 0;

    bool empty() const { return first_u > last_u || first_v > last_v; }
};

/// An id in a cell with its box.
struct GridMember {
    std::uint64_t id = 0;
    Aabb3 box;
};

/// An occupied cell: its members are list A then list B, from `begin`.
struct GridCell {
    std::uint64_t u = 0;
    std::uint64_t v = 0;
    std::uint32_t begin = 0;
    std::uint32_t count_a = 0;
    std::uint32_t count_b = 0;
};

class GridInfo {
public:
    /// Empty grid: no cells, dropped axis 2, zero origin, corner and counts.
    void reset();

    /// Lays the grid over `bounds` for `id_count` ids (ids without a box
    /// included). `BroadPhaseError` when `bounds` is not finite.
    void layout(const Aabb3& bounds, std::uint64_t id_count);

    /// `BroadPhaseError` naming `box` unless all its corners are finite.
    static void require_finite(const Aabb3& box);

    /// Stages every id that `boxes(id)` (an optional box or a box pointer,
    /// null for none) gives a box into the
    /// cells of its range, list B when `second_set`; `build_cells` groups them.
    /// Stops early once the staging budget is passed.
    template <class Ids, class Boxes>
    void insert_set(const Ids& ids, bool second_set, const Boxes& boxes) {
        if (second_set) has_second_set_ = true;
        for (const std::uint64_t id : ids) {
            const auto box = boxes(id);
            if (box) stage(id, *box, second_set);
            if (staged_.size() > staged_budget_) return;
        }
    }

    /// Groups the staged ids by cell, keeping insertion order in each list.
    void build_cells();

    /// When the staged ids fill more than `kMaxStagedPerId` cells each on
    /// average (boxes piled on a spot far smaller than they are), halves the
    /// cells along both axes and drops what was staged, so that the ids are
    /// inserted again; false when the layout stands. Memory then stays
    /// linear in the ids; ordinary scenes never reach the bound and keep
    /// their layout.
    bool coarsen_if_crowded(std::uint64_t id_count);
    static constexpr std::uint64_t kMaxStagedPerId = 16;
    static constexpr std::uint64_t kStagedSlack = 4096;

    /// The inclusive cell range of `box`; empty on a grid without cells.
    /// Per kept axis: floor of the lower side's cell coordinate raised to 0
    /// (NaN gives 0, no upper clamp), and ceil of the upper side's minus one
    /// clamped to 0 … n − 1 (NaN gives 0). Both axes and both sides are
    /// worked in one set of lanes; which side of a border a box lies on is
    /// unpredictable, so nothing branches on it. Inlined: it runs once per
    /// gridded id and per collider near the world link's colliders.
    [[gnu::always_inline]] CellRange calc_cell_coords_bounds(const Aabb3& box) const {
        if (cells_u_ == 0 || cells_v_ == 0) return {1, 0, 1, 0};
        using lanes::F32x4;
        const float au = box.min[kept_u_], bu = box.max[kept_u_], av = box.min[kept_v_], bv = box.max[kept_v_];
        const F32x4 sides = F32x4::from_lanes(std::min(au, bu), std::min(av, bv), std::max(au, bu), std::max(av, bv));
        const F32x4 q = (sides - origin_lanes_) / cell_lanes_;
        const lanes::Mask4 upper_side = lanes::Mask4::from_lanes(false, false, true, true);
        const F32x4 rounded = lanes::select(upper_side, lanes::ceil(q), lanes::floor(q));
        // std::max(low, x): the low bound where x is not above it or is NaN.
        const F32x4 low = F32x4::from_lanes(0.0f, 0.0f, 1.0f, 1.0f);
        const F32x4 raised = lanes::select(low < rounded, rounded, low);
        // Below 2³¹ (nearly always) the lanes convert at once; only larger
        // values need the saturating conversion.
        if ((raised < F32x4::splat(0x1p31f)).all()) {
            const std::array<std::uint32_t, 4> cells = lanes::to_u32(raised).to_array();
            return {cells[0], std::min<std::uint64_t>(cells[2], cells_u_) - 1, cells[1],
                    std::min<std::uint64_t>(cells[3], cells_v_) - 1};
        }
        const std::array<float, 4> cells = raised.to_array();
        return {saturating_index(cells[0]), std::min(saturating_index(cells[2]), cells_u_) - 1,
                saturating_index(cells[1]), std::min(saturating_index(cells[3]), cells_v_) - 1};
    }

    /// The occupied cell (u, v), or nullptr.
    const GridCell* find_cell(std::uint64_t u, std::uint64_t v) const;

    /// Members `begin` … `end` − 1 of the member lists, each read as a
    /// `GridMember` from the id list and the box planes.
    class Members {
    public:
        class Iterator {
        public:
            using value_type = GridMember;
            using difference_type = std::ptrdiff_t;

            Iterator() = default;
            Iterator(const GridInfo* grid, std::size_t at) : grid_(grid), at_(at) {}

            [[gnu::always_inline]] GridMember operator*() const { return grid_->member(at_); }
            Iterator& operator++() {
                ++at_;
                return *this;
            }
            Iterator operator++(int) {
                Iterator before = *this;
                ++at_;
                return before;
            }
            friend bool operator==(const Iterator& a, const Iterator& b) { return a.at_ == b.at_; }

        private:
            const GridInfo* grid_ = nullptr;
            std::size_t at_ = 0;
        };

        Members(const GridInfo& grid, std::size_t begin, std::size_t end) : grid_(&grid), begin_(begin), end_(end) {}

        Iterator begin() const { return {grid_, begin_}; }
        Iterator end() const { return {grid_, end_}; }
        std::size_t size() const { return end_ - begin_; }
        bool empty() const { return begin_ == end_; }

    private:
        const GridInfo* grid_;
        std::size_t begin_;
        std::size_t end_;
    };

    Members list_a(const GridCell& cell) const { return {*this, cell.begin, cell.begin + cell.count_a}; }

    /// Occupied cells in the order they were first entered.
    std::span<const GridCell> occupied_cells() const { return cells_; }

    /// Calls `emit(x, y)` with the two members once for every pair of ids
    /// sharing a cell: within list A, or list A against list B once a second
    /// set was inserted. Returns the number of such pairs.
    template <class Emit>
    std::uint64_t for_each_pair(Emit&& emit) const {
        return for_each_pair_where([](const GridMember&, const GridMember&) { return true; }, emit);
    }

    /// `for_each_pair` emitting only the pairs for which `keep(x, y)` holds;
    /// still returns the number of pairs sharing a cell.
    template <class Keep, class Emit>
    std::uint64_t for_each_pair_where(Keep&& keep, Emit&& emit) const {
        std::uint64_t pairs = 0;
        const auto visit = [&](std::size_t x, std::size_t y) {
            // Both tests are hard to predict: one branch on their conjunction.
            const bool reported = reports_here(x, y);
            pairs += reported ? 1 : 0;
            if (reported) {
                const GridMember a = member(x), b = member(y);
                if (keep(a, b)) emit(a, b);
            }
        };
        for (const GridCell& cell : cells_) {
            const std::size_t a_end = cell.begin + cell.count_a;
            if (has_second_set_) {
                for (std::size_t x = cell.begin; x < a_end; ++x) {
                    for (std::size_t y = a_end; y < a_end + cell.count_b; ++y) visit(x, y);
                }
            } else {
                for (std::size_t x = cell.begin; x < a_end; ++x) {
                    for (std::size_t y = x + 1; y < a_end; ++y) visit(x, y);
                }
            }
        }
        return pairs;
    }

    /// `for_each_pair_where` keeping the pairs whose boxes overlap, tested
    /// many pairs at a time on the members' box planes.
    template <class Emit>
    void for_each_overlapping_pair(Emit&& emit) const {
        for (const GridCell& cell : cells_) {
            const std::size_t a_end = cell.begin + cell.count_a;
            if (has_second_set_) {
                for (std::size_t i = cell.begin; i < a_end; ++i) emit_overlaps(i, a_end, a_end + cell.count_b, emit);
            } else {
                for (std::size_t i = cell.begin; i + 1 < a_end; ++i) emit_overlaps(i, i + 1, a_end, emit);
            }
        }
    }

    std::uint64_t dropped_axis() const { return dropped_axis_; }
    const Eigen::Vector2f& origin() const { return origin_; }
    const Eigen::Vector2f& upper_corner() const { return upper_; }
    const Eigen::Vector2f& cell_size() const { return cell_size_; }
    std::uint64_t cells_u() const { return cells_u_; }
    std::uint64_t cells_v() const { return cells_v_; }
    bool has_second_set() const { return has_second_set_; }

    /// The two kept world axes (u, v) for the dropped axis.
    std::pair<int, int> kept_axes() const;

private:
    /// One id's entry into one cell; the id's member data is
    /// `entries_[entry]`, `starts` its start bits in that cell.
    struct Staged {
        std::uint32_t entry;
        std::uint32_t cell;
        bool second;
        std::uint8_t starts;
    };

    /// Calls `emit` for member `i` with each member of [`begin`, `end`), in
    /// order, that shares its reporting cell and whose box overlaps. Boxes
    /// are tested eight members at a time; the reporting cell only for the
    /// rare overlapping ones: one of the two members starts here along u,
    /// and one along v (both start at or before the cell).
    template <class Emit>
    void emit_overlaps(std::size_t i, std::size_t begin, std::size_t end, Emit& emit) const {
        using lanes::F32x8;
        const F32x8 lo_x = F32x8::splat(lo_[0][i]), lo_y = F32x8::splat(lo_[1][i]), lo_z = F32x8::splat(lo_[2][i]);
        const F32x8 hi_x = F32x8::splat(hi_[0][i]), hi_y = F32x8::splat(hi_[1][i]), hi_z = F32x8::splat(hi_[2][i]);
        const std::uint32_t starts_i = starts_[i];
        for (std::size_t block = begin; block < end; block += 8) {
            const lanes::Mask8 hit = (lo_x < eight(hi_[0], block)) & (eight(lo_[0], block) < hi_x) &
                                     (lo_y < eight(hi_[1], block)) & (eight(lo_[1], block) < hi_y) &
                                     (lo_z < eight(hi_[2], block)) & (eight(lo_[2], block) < hi_z);
            auto bits = static_cast<unsigned>(hit.bitmask()) & ((1u << std::min<std::size_t>(8, end - block)) - 1);
            while (bits != 0) {
                const std::size_t j = block + static_cast<std::size_t>(std::countr_zero(bits));
                bits &= bits - 1;
                if (((starts_i | starts_[j]) & kStartsHere) == kStartsHere) emit(member(i), member(j));
            }
        }
    }

    /// Members `at` … `at` + 7 of one box plane (the planes are padded).
    static lanes::F32x8 eight(const std::vector<float>& plane, std::size_t at) {
        return lanes::F32x8::load(plane.data() + at);
    }

    /// Member `at` of the member lists. Inlined, so that a reader of the id
    /// alone loads nothing else.
    [[gnu::always_inline]] GridMember member(std::size_t at) const {
        return {ids_[at], Aabb3{{lo_[0][at], lo_[1][at], lo_[2][at]}, {hi_[0][at], hi_[1][at], hi_[2][at]}}};
    }

    /// Non-negative float to unsigned integer, 2⁶³ and beyond saturating to
    /// the signed maximum; selected without branches.
    static std::uint64_t saturating_index(float x) {
        constexpr float kLimit = 9.223372e18f;
        const auto converted = static_cast<std::uint64_t>(static_cast<std::int64_t>(std::min(x, 0x1.fffffep62f)));
        return x >= kLimit ? static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) : converted;
    }

    /// Whether members `x` and `y` of one cell have it as their reporting
    /// cell: both ranges start at or before it, so the larger first index
    /// is the cell's exactly when one of them starts here, along u and along v.
    bool reports_here(std::size_t x, std::size_t y) const {
        return ((starts_[x] | starts_[y]) & kStartsHere) == kStartsHere;
    }

    /// Caches the kept axes, origin and cell size in the forms the cell ranges read.
    void set_lanes();
    /// Sets the cell counts and size over the laid-out extent and empties
    /// the cells and the staging lists.
    void set_cells(std::uint64_t cells_u, std::uint64_t cells_v, std::uint64_t id_count);
    void stage(std::uint64_t id, const Aabb3& box, bool second);
    std::uint32_t find_or_add_cell(std::uint64_t u, std::uint64_t v);
    /// `find_or_add_cell` through the open-addressing table.
    std::uint32_t find_or_add_hashed_cell(std::uint64_t u, std::uint64_t v);
    /// Doubles the open-addressing table and enters every cell again.
    void grow_table();
    /// Writes `member` of `cell` at `at`: its record, box planes and start bits.
    void place(std::size_t at, const Staged& staged);
    std::size_t slot_of(std::uint64_t u, std::uint64_t v) const;

    std::uint64_t dropped_axis_ = 2;
    /// The kept world axes, and origin and cell size as (u, v, u, v).
    int kept_u_ = 0;
    int kept_v_ = 1;
    lanes::F32x4 origin_lanes_;
    lanes::F32x4 cell_lanes_;
    Eigen::Vector2f origin_ = Eigen::Vector2f::Zero();
    Eigen::Vector2f upper_ = Eigen::Vector2f::Zero();
    std::uint64_t cells_v_ = 0;
    std::uint64_t cells_u_ = 0;
    Eigen::Vector2f cell_size_ = Eigen::Vector2f::Zero();
    bool has_second_set_ = false;

    std::vector<GridMember> entries_;
    std::vector<Staged> staged_;
    /// Staged entries past which `coarsen_if_crowded` redoes the layout.
    std::uint64_t staged_budget_ = 0;
    /// Cell (u, v) → occupied-cell index: a dense table of u · cells_v + v
    /// when the grid is small next to the ids, else open addressing
    /// (power-of-two size, linear probing, at most half full) in `table_`.
    bool dense_ = false;
    std::vector<std::uint32_t> table_;
    std::vector<GridCell> cells_;
    /// Per member: its id, its box by plane (x, y, z), and whether its cell is the
    /// first of its range along u (bit 0) and along v (bit 1). The planes
    /// hold `kPlanePadding` more entries so that eight can always be loaded.
    static constexpr std::size_t kPlanePadding = 7;
    static constexpr std::uint32_t kStartsHere = 3;
    std::vector<std::uint64_t> ids_;
    std::array<std::vector<float>, 3> lo_;
    std::array<std::vector<float>, 3> hi_;
    std::vector<std::uint32_t> starts_;
};

/// Rebuilds `grid` from the boxes of `first` (and `second`, when given, as
/// list B); its pairs then come from `for_each_pair`. Nothing is laid out
/// when no id has a box. `BroadPhaseError` for a box that is not finite.
/// Returns whether the grid was laid out.
template <class First, class Second, class Boxes>
bool grid_build(GridInfo& grid, const First& first, const Second* second, const Boxes& boxes) {
    grid.reset();
    bool any = false;
    // A box is read as two sets of lanes: (min x, min y, min z, max x) and
    // (min z, max x, max y, max z). The union is taken per lane as
    // std::min and std::max take it. x − x is 0 for a finite x and NaN
    // otherwise: one check after the loop finds any box that is not finite.
    using lanes::F32x4;
    F32x4 low = F32x4::splat(std::numeric_limits<float>::infinity());
    F32x4 high = F32x4::splat(-std::numeric_limits<float>::infinity());
    F32x4 finite;
    std::uint64_t count = 0;
    auto gather = [&](const auto& ids) {
        for (const std::uint64_t id : ids) {
            ++count;
            if (const auto box = boxes(id)) {
                any = true;
                const F32x4 lower = F32x4::load(box->min.data());
                const F32x4 upper = F32x4::load(box->min.data() + 2);
                finite += (lower - lower) + (upper - upper);
                low = lanes::std_min(low, lower);
                high = lanes::std_max(high, upper);
            }
        }
    };
    gather(first);
    if (second != nullptr) gather(*second);
    if (!any) return false;
    const std::array<float, 4> lo = low.to_array();
    const std::array<float, 4> hi = high.to_array();
    const Aabb3 bounds{{lo[0], lo[1], lo[2]}, {hi[1], hi[2], hi[3]}};
    if (lanes::is_nan(finite).any()) {
        auto require_each = [&](const auto& ids) {
            for (const std::uint64_t id : ids) {
                if (const auto box = boxes(id)) GridInfo::require_finite(*box);
            }
        };
        require_each(first);
        if (second != nullptr) require_each(*second);
    }
    grid.layout(bounds, count);
    do {
        grid.insert_set(first, false, boxes);
        if (second != nullptr) grid.insert_set(*second, true, boxes);
    } while (grid.coarsen_if_crowded(count));
    grid.build_cells();
    return true;
}

}  // namespace rararerud_broadphase::spatial_acc::grid
