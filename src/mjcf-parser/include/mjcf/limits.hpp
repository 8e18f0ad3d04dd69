#pragma once

// Bounds on what one MJCF document may nest, so that no walk over a document
// runs out of stack. Every recursive walk of a document keeps them.

#include <cstddef>

namespace mjcf {

inline constexpr std::size_t kMaxElementDepth = 1000;
inline constexpr std::size_t kMaxIncludeDepth = 64;

}  // namespace mjcf
