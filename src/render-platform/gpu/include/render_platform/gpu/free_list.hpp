#pragma once

// The free ranges of one memory block, sorted by offset and merged with
// their neighbours on release; first fit.

#include <cstdint>
#include <map>
#include <optional>

namespace render_platform::gpu {

class FreeList {
public:
    explicit FreeList(std::uint64_t capacity);

    /// The offset of a range of `size` bytes aligned to `alignment` (a power of two), or none.
    std::optional<std::uint64_t> allocate(std::uint64_t size, std::uint64_t alignment);
    /// Returns a range handed out by `allocate`.
    void release(std::uint64_t offset, std::uint64_t size);

    std::uint64_t capacity() const noexcept { return capacity_; }
    std::uint64_t free_bytes() const noexcept { return free_bytes_; }
    bool unused() const noexcept { return free_bytes_ == capacity_; }
    std::size_t range_count() const noexcept { return ranges_.size(); }

private:
    std::uint64_t capacity_;
    std::uint64_t free_bytes_;
    std::map<std::uint64_t, std::uint64_t> ranges_;  // offset -> size
};

}  // namespace render_platform::gpu
