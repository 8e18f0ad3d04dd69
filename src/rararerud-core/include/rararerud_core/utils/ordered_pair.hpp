#pragma once

#include "vorrik_utils/error.hpp"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace rararerud_core::utils {

/// Two distinct indices, the smaller first (collider or body pairs).
struct OrderedPair {
    std::uint64_t first = 0;
    std::uint64_t second = 0;

    /// Stops with "OrderedPair cannot have the same indices" when a == b.
    static OrderedPair from(std::pair<std::uint64_t, std::uint64_t> pair) {
        const auto [a, b] = pair;
        if (a == b) vorrik_utils::panic("OrderedPair cannot have the same indices");
        return {std::min(a, b), std::max(a, b)};
    }

    friend bool operator==(const OrderedPair&, const OrderedPair&) = default;
    friend auto operator<=>(const OrderedPair&, const OrderedPair&) = default;
};

}  // namespace rararerud_core::utils
