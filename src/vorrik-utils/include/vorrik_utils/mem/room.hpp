#pragma once

// Growing a list that is about to be filled to a count known beforehand.

#include <cstddef>
#include <vector>

namespace vorrik_utils::mem {

/// Room for `n` elements in `list`. A list that must grow takes an eighth
/// more than asked, not twice its size: a list sized from a known count
/// holds little unused room, and a count that creeps up over later calls
/// does not reallocate on every call.
template <class T, class A>
void make_room(std::vector<T, A>& list, std::size_t n) {
    if (list.capacity() < n) list.reserve(n + n / 8);
}

}  // namespace vorrik_utils::mem
