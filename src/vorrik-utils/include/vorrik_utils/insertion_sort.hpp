#pragma once

// Stable in-place insertion sort, for the short and nearly sorted lists of the
// per-step paths: it allocates nothing and is quick when little is out of order.

#include <cstddef>
#include <functional>
#include <utility>

namespace vorrik_utils {

/// Sorts `list` ascending by `key(element)`; equal keys keep their order.
template <class List, class Key = std::identity>
void insertion_sort(List& list, Key key = {}) {
    for (std::size_t i = 1; i < list.size(); ++i) {
        auto moving = std::move(list[i]);
        const auto moving_key = key(std::as_const(moving));
        std::size_t j = i;
        for (; j > 0 && moving_key < key(std::as_const(list[j - 1])); --j) list[j] = std::move(list[j - 1]);
        list[j] = std::move(moving);
    }
}

}  // namespace vorrik_utils
