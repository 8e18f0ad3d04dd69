#pragma once

// Segmentation ids: a mesh's `SegmentationTag` becomes tag + 1 (modulo 2^32)
// in the r32uint image of a segmentation view; 0 is the background.

#include <cstdint>
#include <span>
#include <vector>

namespace basic_render::render::segmentation {

/// A component on a mesh entity; meshes without one are not drawn in
/// segmentation views.
struct SegmentationTag {
    std::uint32_t id = 0;
};

/// One uniform slot per tagged mesh, addressed by a dynamic offset: slot k
/// starts at k x stride, stride = 4 rounded up to the device's uniform
/// offset alignment, and holds tag + 1.
struct SegmentationSlots {
    std::vector<std::byte> bytes;
    std::vector<std::uint32_t> offsets;

    /// Fills the slots of `tags`, in order.
    void write(std::span<const std::uint32_t> tags, std::uint64_t alignment);
};

}  // namespace basic_render::render::segmentation
