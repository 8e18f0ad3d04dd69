#pragma once

// The hull builder's short lists: the project's inline vector, which keeps its
// first N elements in place and, once grown, its heap room across `clear`.

#include "vorrik_utils/small_vector.hpp"

#include <cstddef>

namespace qchull {

template <class T, std::size_t N>
using SmallVec = vorrik_utils::SmallVector<T, N>;

}  // namespace qchull
