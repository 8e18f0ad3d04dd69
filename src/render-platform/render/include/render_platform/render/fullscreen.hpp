#pragma once

// Passes that fill a whole target from a fragment shader: one triangle from
// "render/fullscreen.vert" (no vertex buffers; `uv` (0, 0) at the target's
// top left, (1, 1) at its bottom right).

#include <render_platform/render/views.hpp>

#include <render_platform/gpu/binding.hpp>
#include <render_platform/gpu/format.hpp>
#include <render_platform/gpu/frame.hpp>
#include <render_platform/gpu/pipeline.hpp>
#include <render_platform/gpu/shader.hpp>

#include <vulkan/vulkan.h>

#include <string>

namespace render_platform::render {

/// One colour target of `format`, no blending, no culling, no depth, `layout` as set 0.
gpu::GraphicsPipelineDesc fullscreen_pipeline(std::string label, gpu::ShaderSource fragment, gpu::Format format,
                                              const gpu::BindGroupLayout& layout);

/// The viewport and scissor of a full-screen pass over `view`'s rectangle,
/// at the whole depth range.
void set_fullscreen_rect(gpu::CommandRecorder& commands, const ExtractedView& view);

/// Clears `target` to transparent black, then draws the triangle with `pipeline` and `group` as set 0.
void draw_fullscreen(gpu::CommandRecorder& commands, const gpu::ImageView& target, gpu::PipelineId pipeline, VkDescriptorSet group);

}  // namespace render_platform::render
