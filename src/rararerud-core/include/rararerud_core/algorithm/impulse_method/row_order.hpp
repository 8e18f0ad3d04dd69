#pragma once

// Each build-order row's position in island order. Rows built island after
// island (one island, as a pile forms) keep their build order, and then no
// list is held: a list would cost four bytes per row for the identity.

#include "vorrik_utils/check.hpp"

#include <cstdint>
#include <span>

namespace rararerud_core::algorithm::impulse_method {

class RowOrder {
public:
    RowOrder() = default;
    /// The positions of `num_rows` rows: `positions[row]`, or the identity
    /// when `positions` is empty.
    RowOrder(std::span<const std::uint32_t> positions, std::uint64_t num_rows)
        : positions_(positions), num_rows_(num_rows) {
        if (!positions.empty()) vorrik_utils::check::eq(positions.size(), num_rows);
    }

    /// Row `row`'s position; "index out of bounds" past the last row.
    std::uint64_t at(std::uint64_t row) const {
        if (row >= num_rows_) vorrik_utils::check::index_out_of_bounds(num_rows_, row);
        return positions_.empty() ? row : positions_[row];
    }
    std::uint64_t size() const noexcept { return num_rows_; }

private:
    std::span<const std::uint32_t> positions_;
    std::uint64_t num_rows_ = 0;
};

}  // namespace rararerud_core::algorithm::impulse_method
