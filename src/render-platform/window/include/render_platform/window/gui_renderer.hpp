#pragma once

// Dear ImGui's draw data drawn on the GPU layer: the font atlas as one
// texture, vertices and indices in upload buffers that only grow, one
// pipeline alpha-blending onto the window image. Draws that name another
// texture than the atlas sample the GPU image the texture source gives for
// it, and are skipped when it gives none.

#include <render_platform/gpu/context.hpp>
#include <render_platform/gpu/frame.hpp>
#include <render_platform/gpu/pipeline.hpp>

#include <imgui.h>

#include <utility>
#include <vector>

namespace render_platform::window {

/// The GPU images of the textures other than the atlas that a frame draws.
class GuiTextureSource {
public:
    virtual ~GuiTextureSource() = default;
    /// Null when the texture cannot be drawn now.
    virtual const gpu::Image* image(ImTextureID texture) = 0;
};

class GuiRenderer {
public:
    /// Uploads the current ImGui context's font atlas.
    GuiRenderer(gpu::GpuContext& context, gpu::Format target_format);

    /// Draws `data` onto `target` (loaded, not cleared), other textures
    /// than the atlas through `textures` (none: their draws are skipped).
    void record(gpu::CommandRecorder& commands, const gpu::Image& target, const ImDrawData& data,
                GuiTextureSource* textures = nullptr);

    gpu::PipelineId pipeline() const noexcept { return pipeline_; }

private:
    void upload(gpu::Buffer& buffer, std::uint64_t size, gpu::BufferUsage usage, const char* label);
    /// The image a draw samples, null when it is skipped.
    const gpu::Image* texture(ImTextureID id) const;

    gpu::GpuContext* context_;
    gpu::Image atlas_;
    gpu::Sampler sampler_;
    gpu::BindGroupLayout layout_;
    gpu::PipelineId pipeline_ = 0;
    gpu::Buffer vertices_;
    gpu::Buffer indices_;
    /// The textures of the frame being recorded; kept to allocate once.
    std::vector<std::pair<ImTextureID, const gpu::Image*>> textures_;
};

}  // namespace render_platform::window
