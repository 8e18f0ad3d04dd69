#include <basic_render/render/segmentation.hpp>

#include <render_platform/gpu/binding.hpp>

#include <cstring>

namespace basic_render::render::segmentation {

void SegmentationSlots::write(std::span<const std::uint32_t> tags, std::uint64_t alignment) {
    // The platform writer rounds the 4-byte record to any power-of-two alignment.
    render_platform::gpu::DynamicUniformWriter writer(sizeof(std::uint32_t), alignment);
    offsets.clear();
    for (const std::uint32_t tag : tags) {
        const std::uint32_t id = tag + 1u;  // wraps modulo 2^32
        offsets.push_back(writer.push(std::as_bytes(std::span(&id, 1))));
    }
    bytes.assign(writer.bytes().begin(), writer.bytes().end());
}

}  // namespace basic_render::render::segmentation
