#pragma once

// The bilateral filter's eight parameter records, in one uniform buffer at
// a 256-byte stride so that a pass picks its record by dynamic offset and
// no bind group changes between passes.

#include <render_toolkit/ssgi/screen_space_global_illumination.hpp>

#include <render_platform/gpu/context.hpp>
#include <render_platform/gpu/resources.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace render_toolkit::ssgi {

namespace gpu = render_platform::gpu;

/// Three horizontal-then-vertical pairs of growing range, then a narrow pair.
inline const std::array<DenoiseParams, 8> kDenoiseParams{{
    {{4, 0}, 8},
    {{0, 4}, 8},
    {{4, 0}, 16},
    {{0, 4}, 16},
    {{4, 0}, 32},
    {{0, 4}, 32},
    {{1, 0}, 4},
    {{0, 1}, 4},
}};
inline constexpr std::uint32_t kDenoiseParamsStride = 256;
/// The uniform form of one record: `radius`, `range`, padded to 16 bytes.
inline constexpr std::uint32_t kDenoiseParamsUniformSize = 16;

/// The buffer's contents: each record at its stride, the last one unpadded
/// (7 x 256 + 16 = 1808 bytes), with the records' offsets.
struct DenoiseParamsContents {
    std::vector<std::byte> bytes;
    std::vector<std::uint32_t> offsets;
};
DenoiseParamsContents denoise_params_contents();

/// Resource: the records on the GPU (uniform, copy destination, no label)
/// with their dynamic offsets, made once.
struct DenoiseParamsBuffer {
    gpu::Buffer buffer;
    std::vector<std::uint32_t> offsets;

    explicit DenoiseParamsBuffer(gpu::GpuContext& context);
};

}  // namespace render_toolkit::ssgi
