#pragma once

#include <cstdint>

namespace render_platform::gpu {

/// The type of one 4-byte value of a buffer read by a tensor consumer: u32
/// for segmentation ids, f32 otherwise.
enum class ElementType : std::uint8_t { f32 = 0, u32 = 1 };

} // namespace render_platform::gpu
