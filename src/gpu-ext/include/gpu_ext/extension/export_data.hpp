#pragma once

// The records of buffer export: what is asked for (`ExportBufferDesc`),
// what is handed out (`ExportBuffer`: a shared file-descriptor handle, the
// size and the tensor layout), and the GPU-layer buffers behind them.

#include <gpu_ext/extension/vulkan_access.hpp>

#include <render_platform/gpu/resources.hpp>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace gpu_ext::extension {

/// The type of one value of a buffer: u32 for segmentation ids, f32 otherwise.
enum class ElementType : std::uint8_t { f32 = 0, u32 = 1 };

/// One requested buffer.
struct ExportBufferDesc {
    std::uint64_t size = 0;
    std::uint32_t batch = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t channels = 0;
    ElementType element = ElementType::f32;
    friend bool operator==(const ExportBufferDesc&, const ExportBufferDesc&) = default;
};

/// The requested buffers, in request order (a resource).
struct ExportDescriptor {
    std::vector<ExportBufferDesc> buffers;
};

/// A tensor layout: four extents, slowest first.
struct DataShape {
    /// Nchw: batch, channels, height, width. Nhwc: batch, height, width, channels.
    enum class Layout : std::uint8_t { Nchw = 0, Nhwc = 1 };
    Layout layout = Layout::Nhwc;
    std::array<std::uint32_t, 4> extents{0, 0, 0, 0};
    friend bool operator==(const DataShape&, const DataShape&) = default;
};

enum class Platform : std::uint8_t { Unsupported = 0, Windows = 1, Linux = 2 };

/// One exported descriptor, shared by every copy of its `ExportBuffer`. When
/// the last reference goes it is closed, unless its ownership was marked
/// transferred (an importer took it).
class BufferHandle {
public:
    explicit BufferHandle(std::int64_t raw_handle) noexcept : raw_handle_(raw_handle) {}
    ~BufferHandle();
    BufferHandle(const BufferHandle&) = delete;
    BufferHandle& operator=(const BufferHandle&) = delete;

    std::int64_t raw_handle() const noexcept { return raw_handle_; }
    /// From any thread, once another owner holds the descriptor.
    void mark_ownership_transferred() noexcept { transferred_.store(true, std::memory_order_release); }
    bool ownership_transferred() const noexcept { return transferred_.load(std::memory_order_acquire); }

private:
    std::int64_t raw_handle_;
    std::atomic<bool> transferred_{false};
};

struct ExportBuffer {
    std::shared_ptr<BufferHandle> handle;
    /// The requested size in bytes, not the allocation's.
    std::uint64_t size = 0;
    DataShape shape;
    Platform platform = Platform::Linux;
    ElementType element = ElementType::f32;
};

/// The exported buffers in request order (a resource).
struct ExportData {
    std::vector<ExportBuffer> buffers;

    /// Appends the buffer of `raw_handle`, shaped Nhwc (batch, height, width, channels).
    void add_buffer(std::int32_t raw_handle, const ExportBufferDesc& desc);
    /// A copy of every buffer, sharing the handles; an `ExportError` (`Empty`) when there is none.
    std::vector<ExportBuffer> get_all_buffers() const;
};

/// The GPU-layer buffers of the export, buffer i for request i, and the
/// Vulkan access they were made with (a resource).
struct GpuData {
    std::vector<render_platform::gpu::Buffer> buffers;
    vulkan_access::RawVulkanAccess raw;

    /// Drops every buffer; `raw` stays.
    void clear() { buffers.clear(); }
};

/// Its presence asks for the export to be released (a resource).
struct ClearParam {};

}  // namespace gpu_ext::extension
