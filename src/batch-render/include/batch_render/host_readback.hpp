#pragma once

// Host read-back of the linearised outputs: one storage-buffer asset per
// output, written by the linearisation instead of its GPU buffers
// (`CpuReadBack`), copied into kept host-visible memory after the frame's
// GPU work and handed out per output as an (N, tile height, tile width, C)
// array of the first N worlds. On a device whose memory is host memory
// (lavapipe) the arrays are the storage buffers themselves and nothing is
// copied. The arrays are rewritten by each update and valid until the
// outputs' next generation. Add after `BatchRenderPlugin`.

#include <render_platform/app/plugin.hpp>

#include <render_platform/gpu/element_type.hpp>
#include <render_platform/gpu/resources.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace batch_render::readback {

using ElementType = render_platform::gpu::ElementType;

struct HostOutput {
    /// Worlds, tile rows, tile columns, channels.
    std::array<std::size_t, 4> shape{0, 0, 0, 0};
    /// u32 for a segmentation output, f32 otherwise.
    ElementType element_type = ElementType::f32;
    /// shape[0] x shape[1] x shape[2] x shape[3] elements of 4 bytes, in
    /// host-visible memory that the read-back writes.
    std::span<const std::byte> bytes;

    template <class T>
    std::span<const T> values() const noexcept {
        static_assert(sizeof(T) == 4);
        return {reinterpret_cast<const T*>(bytes.data()), bytes.size() / 4};
    }
    std::size_t world_stride() const noexcept { return shape[1] * shape[2] * shape[3]; }
};

/// The outputs read back (a resource), one per output record in record order.
struct HostOutputs {
    std::vector<HostOutput> outputs;
    /// The memory of `outputs`, one host-visible buffer each (the storage
    /// buffers where they are host memory; empty before the first read-back).
    std::vector<render_platform::gpu::Buffer> memory;
    /// Counts the frames read back; the arrays hold the outputs of that frame.
    std::uint64_t frame = 0;
    /// `BatchRenderOutputs::generation` the arrays belong to.
    std::uint32_t generation = 0;
};

class HostReadbackPlugin final : public render_platform::app::Plugin {
public:
    void build(render_platform::app::App& app) override;
};

}  // namespace batch_render::readback
