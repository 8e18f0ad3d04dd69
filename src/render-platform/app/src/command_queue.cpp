/*
 * Stores commands of mixed types back to back in one aligned buffer, each as a `Header` followed
 * by its payload. Walks step from header to header by the stored size, and payloads are moved and
 * destroyed through the header's functions. A null `apply` marks a payload that must not be
 * touched again.
 */
#include <render_platform/app/command_queue.hpp>

#include <algorithm>

namespace render_platform::app {

CommandQueue::CommandQueue(CommandQueue&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

CommandQueue& CommandQueue::operator=(CommandQueue&& other) noexcept {
    if (this != &other) {
        clear();
        // Frees only the bytes, so `clear` has to destroy the payloads first.
        release();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
    }
    return *this;
}

CommandQueue::~CommandQueue() {
    clear();
    release();
}

void CommandQueue::release() noexcept {
    if (data_ != nullptr) ::operator delete(data_, std::align_val_t{kAlign});
    data_ = nullptr;
    capacity_ = 0;
}

std::byte* CommandQueue::grow(std::size_t bytes) {
    if (size_ + bytes > capacity_) {
        // At least doubles: with capacity 1024 and 1000 bytes used, asking for 100 more gives
        // 2048. Payloads are relocated one by one, since a plain byte copy would break types that
        // point into themselves.
        const std::size_t capacity = std::max({capacity_ * 2, size_ + bytes, std::size_t{1024}});
        auto* data = static_cast<std::byte*>(::operator new(capacity, std::align_val_t{kAlign}));
        std::size_t offset = 0;
        while (offset < size_) {
            Header* header = header_at(offset);
            new (data + offset) Header(*header);
            if (header->apply != nullptr) header->relocate(data_ + offset + kHeaderSize, data + offset + kHeaderSize);
            offset += kHeaderSize + header->size;
        }
        release();
        data_ = data;
        capacity_ = capacity;
    }
    std::byte* at = data_ + size_;
    size_ += bytes;
    return at;
}

void CommandQueue::drop_unrun() noexcept {
    std::size_t offset = 0;
    while (offset < size_) {
        Header* header = header_at(offset);
        if (header->apply != nullptr) {
            // Cleared before the call, so the payload is marked as gone while its destructor runs.
            header->apply = nullptr;
            header->drop(data_ + offset + kHeaderSize);
        }
        offset += kHeaderSize + header->size;
    }
    size_ = 0;
}

void CommandQueue::clear() noexcept { drop_unrun(); }

void CommandQueue::reclaim(CommandQueue&& used) noexcept {
    // Keeps the larger buffer for reuse, but only when nothing is queued here.
    if (size_ == 0 && used.capacity_ > capacity_) *this = std::move(used);
}

}  // namespace render_platform::app
