/*
 * Remembers a square matrix per island signature from one round to the next. New matrices gather
 * in a second set while lookups still read the finished one, until finish sorts the new set and
 * swaps it in.
 */
#include "rararerud_collision/low/held_slip_memory.hpp"

#include "vorrik_utils/check.hpp"

#include <algorithm>

namespace rararerud_collision::low::data {

// A matching signature with another row count is a miss. The span views the stored floats, so it
// must not be used after finish.
std::optional<std::span<const float>> HeldSlipMemory::find(std::uint64_t signature, std::size_t rows) const {
    const auto it = std::lower_bound(islands_.begin(), islands_.end(), signature,
                                     [](const Island& island, std::uint64_t s) { return island.signature < s; });
    if (it == islands_.end() || it->signature != signature || it->rows != rows) return std::nullopt;
    return std::span<const float>(projections_).subspan(it->first, rows * rows);
}

void HeldSlipMemory::keep(std::uint64_t signature, std::size_t rows, std::span<const float> projection) {
    vorrik_utils::check::that(projection.size() == rows * rows, "projection.size() == rows * rows");
    // The offset is taken before the floats are appended: after a first island of 3 rows, the next
    // starts at 9.
    next_islands_.push_back({signature, next_projections_.size(), rows});
    next_projections_.insert(next_projections_.end(), projection.begin(), projection.end());
}

void HeldSlipMemory::finish() {
    std::sort(next_islands_.begin(), next_islands_.end(),
              [](const Island& a, const Island& b) { return a.signature < b.signature; });
    islands_.swap(next_islands_);
    projections_.swap(next_projections_);
    next_islands_.clear();
    next_projections_.clear();
}

}  // namespace rararerud_collision::low::data
