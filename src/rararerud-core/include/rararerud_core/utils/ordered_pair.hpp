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
    [[gnu::always_inline]] static OrderedPair from(std::pair<std::uint64_t, std::uint64_t> pair) {
        const auto [a, b] = pair;
        if (a == b) same_indices();
        return {std::min(a, b), std::max(a, b)};
    }

    friend bool operator==(const OrderedPair&, const OrderedPair&) = default;
    friend auto operator<=>(const OrderedPair&, const OrderedPair&) = default;

private:
    /// Kept out of line: `from` is inlined into loops that make pairs one by one.
    [[noreturn, gnu::noinline, gnu::cold]] static void same_indices() {
        vorrik_utils::panic("OrderedPair cannot have the same indices");
    }
};

}  // namespace rararerud_core::utils
