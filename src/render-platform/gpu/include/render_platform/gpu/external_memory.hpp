#pragma once

// Buffer memory handed out as an opaque POSIX file descriptor
// (VK_KHR_external_memory_fd), and the record that owns such a descriptor.

#include "render_platform/gpu/context.hpp"
#include "render_platform/gpu/error.hpp"
#include "render_platform/gpu/resources.hpp"

#include <atomic>
#include <cstdint>
#include <memory>

namespace render_platform::gpu {

/// Closes `fd`; a negative value does nothing.
void close_fd(int fd) noexcept;

/// Owns one descriptor: closed exactly once, when the record goes, unless its
/// ownership was marked transferred (another owner, such as a CUDA import, took it).
/// Shared between threads through `std::shared_ptr`; the flag is atomic.
class FdHandle {
public:
    explicit FdHandle(int fd) noexcept : fd_(fd) {}
    ~FdHandle();
    FdHandle(const FdHandle&) = delete;
    FdHandle& operator=(const FdHandle&) = delete;

    int raw() const noexcept { return fd_; }
    void mark_ownership_transferred() noexcept { transferred_.store(true, std::memory_order_release); }
    bool ownership_transferred() const noexcept { return transferred_.load(std::memory_order_acquire); }

private:
    int fd_;
    std::atomic<bool> transferred_{false};
};

/// A new descriptor for the memory of an exportable buffer (`BufferDesc::exportable`).
Outcome<std::shared_ptr<FdHandle>> export_memory_fd(GpuContext& context, const Buffer& buffer);

}  // namespace render_platform::gpu
