#pragma once

// Bounds on what one MJCF document may nest, so that no walk over a document
// runs out of stack. Every recursive walk of a document keeps them.

#include <cstddef>

namespace mjcf {

inline constexpr std::size_t kMaxElementDepth = 1000;
inline constexpr std::size_t kMaxIncludeDepth = 64;
/// Elements of one document with its includes written out: a few small
/// files including each other many times would otherwise expand without end.
inline constexpr std::size_t kMaxExpandedElements = std::size_t{1} << 20;

/// Fails with `ParseError::InvalidModel` "elements nested deeper than {}
/// levels" when a walk over records (built by the reader or by hand) enters
/// one level past `kMaxElementDepth`; `depth` counts from 1.
void check_walk_depth(std::size_t depth);

}  // namespace mjcf
