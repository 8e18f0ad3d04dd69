/*
 * Hands out aligned ranges from a fixed span by first fit, keeping the free ranges by offset.
 * Releasing merges a range with the free neighbours it touches, so a fully released span becomes
 * one range again.
 */
#include "render_platform/gpu/free_list.hpp"

#include "render_platform/gpu/vk_low_level.hpp"

#include <iterator>

namespace render_platform::gpu {

FreeList::FreeList(std::uint64_t capacity) : capacity_(capacity), free_bytes_(capacity) {
    if (capacity > 0) ranges_.emplace(0, capacity);
}

std::optional<std::uint64_t> FreeList::allocate(std::uint64_t size, std::uint64_t alignment) {
    if (size == 0) return std::nullopt;
    for (auto it = ranges_.begin(); it != ranges_.end(); ++it) {
        const std::uint64_t start = it->first;
        const std::uint64_t end = start + it->second;
        // From a free range 10..110, a request for 20 bytes aligned to 16 gets offset 16, leaving
        // 10..16 and 36..110 free.
        const std::uint64_t aligned = align_up(start, alignment);
        if (aligned + size > end) continue;
        ranges_.erase(it);
        if (aligned > start) ranges_.emplace(start, aligned - start);
        if (aligned + size < end) ranges_.emplace(aligned + size, end - aligned - size);
        free_bytes_ -= size;
        return aligned;
    }
    return std::nullopt;
}

// Offset and size must be those of an earlier allocate. Alignment padding never left the free
// ranges, so it is not part of size.
void FreeList::release(std::uint64_t offset, std::uint64_t size) {
    auto it = ranges_.emplace(offset, size).first;
    free_bytes_ += size;
    const auto next = std::next(it);
    if (next != ranges_.end() && offset + size == next->first) {
        it->second += next->second;
        ranges_.erase(next);
    }
    if (it != ranges_.begin()) {
        const auto previous = std::prev(it);
        if (previous->first + previous->second == offset) {
            previous->second += it->second;
            ranges_.erase(it);
        }
    }
}

}  // namespace render_platform::gpu
