#pragma once

// Counts the bytes this test program holds through `operator new`, as the
// allocator's usable sizes, and the blocks it handed out; defined apart
// from the tests so that the replaced allocation functions are never
// inlined into them.

#include <cstddef>

namespace vorrik_utils::testing::heap {

/// Restarts the peak from the bytes held now, and returns them.
std::size_t reset_peak() noexcept;
/// The most bytes held at once since the last `reset_peak`.
std::size_t peak() noexcept;
/// The blocks `operator new` has handed out so far.
std::size_t allocations() noexcept;

}  // namespace vorrik_utils::testing::heap
