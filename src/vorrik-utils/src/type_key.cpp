/*
 * Hands out a new index on each call, counting up from 0 across all threads.
 */
#include "vorrik_utils/type_key.hpp"

#include <atomic>

namespace vorrik_utils::detail {

std::size_t next_type_index() noexcept {
    static std::atomic<std::size_t> next{0};
    // Relaxed order is enough: the atomic add alone keeps the values distinct.
    return next.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace vorrik_utils::detail
