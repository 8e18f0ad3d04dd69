#pragma once

// The standard length-equality assertion of the solver code.

#include <vorrik_utils/error.hpp>

#include <cstddef>

namespace algebra_sparse {

inline void assert_eq(std::size_t left, std::size_t right) {
    if (left != right) vorrik_utils::panic("assertion `left == right` failed\n  left: {}\n right: {}", left, right);
}

}  // namespace algebra_sparse
