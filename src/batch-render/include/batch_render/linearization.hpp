#pragma once

// Linearisation: after every batch camera has drawn, one compute pass
// rewrites each output texture into a storage buffer in world-major order,
// [tile][row][column][channel], so block k holds world k. A host may ask for
// the data in storage-buffer assets of its own instead (`CpuReadBack`).

#include <batch_render/types.hpp>

#include <render_platform/render/storage_buffer.hpp>

#include <render_platform/app/handle.hpp>

#include <render_platform/gpu/resources.hpp>

#include <cstdint>
#include <string_view>
#include <vector>

namespace batch_render::linearization {

/// True writes the linearised outputs into `ComputeReadbackBuffers` instead
/// of `ComputeStorageBuffer` (a resource, default false).
struct CpuReadBack {
    bool value = false;
};

/// One storage-buffer asset per output record, in record order, supplied by
/// the host (a resource).
struct ComputeReadbackBuffers {
    std::vector<render_platform::app::Handle<render_platform::render::ShaderStorageBuffer>> buffers;
};

/// A linearised output on the GPU.
struct BatchRenderBuffer {
    render_platform::gpu::Buffer buffer;
    /// Bytes: width x height x channels x 4.
    std::uint64_t size = 0;
};

/// The linearised outputs, one per output record in record order, replaced
/// on every new ready generation of the outputs (a resource).
struct ComputeStorageBuffer {
    std::vector<BatchRenderBuffer> buffers;
};

/// The system set of the linearisation pass in `basic_render::Batch3d`; a
/// copy out of `ComputeStorageBuffer` is ordered after it.
struct LinearizationLabel {};
inline constexpr std::string_view LINEARIZATION_LABEL = "LinearizationLabel";

/// The uniform of the pass (20 bytes).
struct LinearizationUniform {
    std::uint32_t batch_resolution = 0;
    std::uint32_t tile_width = 0;
    std::uint32_t tile_height = 0;
    std::uint32_t texture_width = 0;
    std::uint32_t texture_height = 0;
};

/// Element index of channel `c` of pixel (x, y) of an output texture in its
/// linearised buffer.
std::uint64_t linear_index(std::uint32_t x, std::uint32_t y, std::uint32_t c, std::uint32_t tile_width, std::uint32_t tile_height,
                           std::uint32_t tiles_per_side, std::uint32_t channels) noexcept;

/// Work groups of 8 x 8 per side for an output texture edge.
std::uint32_t workgroups_per_side(std::uint32_t texture_size) noexcept;

}  // namespace batch_render::linearization
