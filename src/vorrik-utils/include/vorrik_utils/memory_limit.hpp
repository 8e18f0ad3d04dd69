#pragma once

// The memory this process can have, and whether something sized before it
// is made fits in it, so that what cannot fit is refused at once instead of
// paging the machine to a halt.

#include <cstdint>

namespace vorrik_utils::memory {

/// The machine's physical memory, or this process's control group's limit
/// or its address-space or data limit when lower.
std::uint64_t memory_limit_bytes();

/// `count` things of `bytes_each`, against `memory_limit_bytes`.
struct MemoryNeed {
    /// The product, or the largest 64-bit value when it does not fit in one.
    std::uint64_t needed = 0;
    std::uint64_t limit = 0;
    bool fits() const noexcept { return needed <= limit; }
};
MemoryNeed memory_need(std::uint64_t count, std::uint64_t bytes_each);

}  // namespace vorrik_utils::memory
