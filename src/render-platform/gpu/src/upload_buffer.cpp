/*
 * Copies bytes into a host-visible buffer, replacing it only when it is missing or too small.
 */
#include "render_platform/gpu/upload_buffer.hpp"

#include <cstdint>
#include <cstring>

namespace render_platform::gpu {

void upload_buffer(GpuContext& context, Buffer& buffer, std::span<const std::byte> bytes, BufferUsage usage, const char* label) {
    if (bytes.empty()) return;
    if (!buffer || buffer.size() < bytes.size()) {
        // Sizes double from 4096, so 5000 bytes get 8192 and slow growth seldom reallocates.
        std::uint64_t size = 4096;
        while (size < bytes.size()) size *= 2;
        buffer = context.create_buffer({label, size, usage, MemoryLocation::upload});
    }
    std::memcpy(buffer.mapped().data(), bytes.data(), bytes.size());
}

}  // namespace render_platform::gpu
