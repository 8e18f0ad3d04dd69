#pragma once

// Host-visible buffers rewritten every frame (records, instances): grown by
// doubling, so that a stream that grows reallocates rarely and one that
// holds its size never does.

#include "render_platform/gpu/context.hpp"
#include "render_platform/gpu/resources.hpp"

#include <cstddef>
#include <span>

namespace render_platform::gpu {

/// Writes `bytes` at the start of `buffer`, made first (labelled `label`,
/// for `usage`, a power of two of at least 4 KiB) when it is empty or
/// smaller than `bytes`. No bytes leave the buffer as it is.
void upload_buffer(GpuContext& context, Buffer& buffer, std::span<const std::byte> bytes, BufferUsage usage, const char* label);

}  // namespace render_platform::gpu
