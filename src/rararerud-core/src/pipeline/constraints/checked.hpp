#pragma once

// Index checks of the constraint stages; a failure is a broken invariant.

#include "vorrik_utils/error.hpp"

#include <cstddef>
#include <cstdint>

namespace rararerud_core::pipeline::constraints::checked {

template <class List>
decltype(auto) at(List& list, std::uint64_t index) {
    if (index >= list.size()) {
        vorrik_utils::panic("index out of bounds: the len is {} but the index is {}", list.size(), index);
    }
    return list[index];
}

inline void check_range(std::uint64_t first, std::uint64_t count, std::size_t len) {
    if (first > len || count > len - first) {
        vorrik_utils::panic("range end index {} out of range for slice of length {}", first + count, len);
    }
}

}  // namespace rararerud_core::pipeline::constraints::checked
