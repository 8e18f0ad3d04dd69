#include <basic_render/render/segmentation.hpp>

#include <render_platform/gpu/binding.hpp>

#include <cstring>

namespace basic_render::render::segmentation {

void SegmentationSlots::write(std::span<const std::uint32_t> tags, std::uint64_t alignment) {
    // Written in place: the slots' storage is kept from frame to frame.
    const std::uint64_t stride = render_platform::gpu::DynamicUniformWriter::stride_for(sizeof(std::uint32_t), alignment);
    offsets.clear();
    bytes.assign(tags.size() * stride, std::byte{0});
    for (std::size_t k = 0; k < tags.size(); ++k) {
        const std::uint32_t id = tags[k] + 1u;  // wraps modulo 2^32
        std::memcpy(bytes.data() + k * stride, &id, sizeof(id));
        offsets.push_back(static_cast<std::uint32_t>(k * stride));
    }
}

}  // namespace basic_render::render::segmentation
