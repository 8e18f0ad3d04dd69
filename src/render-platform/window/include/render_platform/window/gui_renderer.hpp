#pragma once

// Dear ImGui's draw data drawn on the GPU layer: the font atlas as one
// texture, vertices and indices in upload buffers that only grow, one
// pipeline alpha-blending onto the window image. Draws that name another
// texture than the atlas are skipped: GUI images join with their panels.

#include <render_platform/gpu/context.hpp>
#include <render_platform/gpu/frame.hpp>
#include <render_platform/gpu/pipeline.hpp>

struct ImDrawData;

namespace render_platform::window {

class GuiRenderer {
public:
    /// Uploads the current ImGui context's font atlas.
    GuiRenderer(gpu::GpuContext& context, gpu::Format target_format);

    /// Draws `data` onto `target` (loaded, not cleared).
    /// Uploads the context's font atlas again, after its fonts changed
    /// (between GUI frames).
    void upload_font_atlas();

    void record(gpu::CommandRecorder& commands, const gpu::Image& target, const ImDrawData& data);

    gpu::PipelineId pipeline() const noexcept { return pipeline_; }

private:
    void upload(gpu::Buffer& buffer, std::uint64_t size, gpu::BufferUsage usage, const char* label);

    gpu::GpuContext* context_;
    gpu::Image atlas_;
    gpu::Sampler sampler_;
    gpu::BindGroupLayout layout_;
    gpu::PipelineId pipeline_ = 0;
    gpu::Buffer vertices_;
    gpu::Buffer indices_;
};

}  // namespace render_platform::window
