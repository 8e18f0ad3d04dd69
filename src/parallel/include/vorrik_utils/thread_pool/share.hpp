#pragma once

// One worker's share of a loop's index range, from which its owner takes
// chunks at the front while idle workers take chunks at the back.

#include <atomic>
#include <cstdint>
#include <utility>

namespace vorrik_utils::thread_pool::native {

/// The indices [first, last) of a share not yet taken, packed in one word so
/// that the owner and the thieves agree with one compare-and-swap. On a cache
/// line of its own: every take writes it.
class alignas(64) Share {
public:
    using Chunk = std::pair<std::uint32_t, std::uint32_t>;

    void reset(std::uint32_t first, std::uint32_t last) noexcept {
        range_.store(pack(first, last), std::memory_order_relaxed);
    }

    /// Takes up to `grain` (at least 1) indices from the front; an empty
    /// chunk when none is left.
    Chunk take_front(std::uint32_t grain) noexcept {
        std::uint64_t range = range_.load(std::memory_order_relaxed);
        for (;;) {
            const auto [first, last] = unpack(range);
            if (first == last) return {first, first};
            const std::uint32_t taken = last - first < grain ? last : first + grain;
            if (range_.compare_exchange_weak(range, pack(taken, last), std::memory_order_relaxed)) return {first, taken};
        }
    }

    /// Takes up to `grain` (at least 1) indices from the back; an empty chunk
    /// when none is left.
    Chunk take_back(std::uint32_t grain) noexcept {
        std::uint64_t range = range_.load(std::memory_order_relaxed);
        for (;;) {
            const auto [first, last] = unpack(range);
            if (first == last) return {last, last};
            const std::uint32_t kept = last - first < grain ? first : last - grain;
            if (range_.compare_exchange_weak(range, pack(first, kept), std::memory_order_relaxed)) return {kept, last};
        }
    }

private:
    static constexpr std::uint64_t pack(std::uint32_t first, std::uint32_t last) noexcept {
        return static_cast<std::uint64_t>(last) << 32 | first;
    }
    static constexpr Chunk unpack(std::uint64_t range) noexcept {
        return {static_cast<std::uint32_t>(range), static_cast<std::uint32_t>(range >> 32)};
    }

    std::atomic<std::uint64_t> range_{0};
};

}  // namespace vorrik_utils::thread_pool::native
