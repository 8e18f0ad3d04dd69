/*
 * Turns a frame of ImGui draw data into GPU commands. The constructor sets up what stays the same:
 * font atlas, sampler, shaders and pipeline. record() then packs the vertices and indices of the
 * draw lists into two mapped buffers, resolves the textures the draws name into textures_, and
 * draws in one rendering pass. Textures other than the atlas come from a GuiTextureSource, which
 * may be null; a draw whose texture is not found is left out.
 */
#include "render_platform/window/gui_renderer.hpp"

#include "gui_shaders.hpp"

#include "render_platform/window/gui_images.hpp"

#include <render_platform/gpu/binding.hpp>
#include <render_platform/gpu/shader.hpp>

#include <imgui.h>

#include <algorithm>
#include <cstring>

namespace render_platform::window {
namespace {

// SetTexID() puts this id on draws that use the font atlas; record() and texture() compare against
// it to pick atlas_.
ImTextureID atlas_id() { return reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(GuiImages::kAtlasId)); }

// Must match the Frame push-constant block of the vertex shader: two vec2, 16 bytes.
struct FramePush {
    float scale[2];
    float translate[2];
};

}  // namespace

// Needs a current ImGui context. The fonts are baked and uploaded once, here, so a font added
// later would not be in the atlas image.
GuiRenderer::GuiRenderer(gpu::GpuContext& context, gpu::Format target_format) : context_(&context) {
    ImGuiIO& io = ImGui::GetIO();
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    gpu::ImageDesc atlas;
    atlas.label = "gui_font_atlas";
    atlas.width = static_cast<std::uint32_t>(width);
    atlas.height = static_cast<std::uint32_t>(height);
    atlas.format = gpu::Format::rgba8_unorm;
    atlas.usage = gpu::ImageUsage::sampled | gpu::ImageUsage::copy_dst;
    atlas_ = context.create_image(atlas);
    context.write_image(atlas_, 0, std::as_bytes(std::span(pixels, std::size_t(width) * height * 4)));
    io.Fonts->SetTexID(atlas_id());
    sampler_ = context.create_sampler(gpu::SamplerDesc{});

    gpu::ShaderLibrary& library = context.shaders().library();
    // The library belongs to the context, so another renderer may have added the sources before.
    if (library.find(detail::kGuiVertexPath) == nullptr) library.add(detail::kGuiVertexPath, detail::kGuiVertex);
    if (library.find(detail::kGuiFragmentPath) == nullptr) library.add(detail::kGuiFragmentPath, detail::kGuiFragment);
    const gpu::BindingLayoutEntry entry{0, gpu::BindingType::combined_image_sampler, VK_SHADER_STAGE_FRAGMENT_BIT};
    layout_ = context.bindings().layout(std::span(&entry, 1));
    gpu::GraphicsPipelineDesc desc;
    desc.label = "gui";
    desc.vertex = {detail::kGuiVertexPath, gpu::ShaderStage::vertex};
    desc.fragment = gpu::ShaderSource{detail::kGuiFragmentPath, gpu::ShaderStage::fragment};
    // Locations 0 to 2 match the vertex shader's inputs. unorm8x4 turns the four colour bytes into
    // floats from 0 to 1.
    desc.vertex_buffers = {{sizeof(ImDrawVert), false,
                            {{0, gpu::VertexFormat::float32x2, offsetof(ImDrawVert, pos)},
                             {1, gpu::VertexFormat::float32x2, offsetof(ImDrawVert, uv)},
                             {2, gpu::VertexFormat::unorm8x4, offsetof(ImDrawVert, col)}}}};
    // The vertex shader flips y, which reverses the winding; without culling that makes no
    // difference.
    desc.cull = VK_CULL_MODE_NONE;
    gpu::ColorTarget color;
    color.format = target_format;
    color.blend = gpu::BlendMode::alpha;
    desc.color_targets = {color};
    desc.layout.sets = {layout_};
    desc.layout.push_constants = {{VK_SHADER_STAGE_VERTEX_BIT, 0, sizeof(FramePush)}};
    pipeline_ = context.pipelines().queue(std::move(desc));
    context.pipelines().process();
}

// Makes room but copies nothing. A buffer that is too small is replaced and its contents dropped;
// record() writes its data anew after this call. Sizes double from 16384, so a need of 40000 bytes
// gives 65536 and a slowly growing GUI rarely reallocates.
void GuiRenderer::upload(gpu::Buffer& buffer, std::uint64_t size, gpu::BufferUsage usage, const char* label) {
    if (buffer && buffer.size() >= size) return;
    std::uint64_t grown = 16384;
    while (grown < size) grown *= 2;
    buffer = context_->create_buffer({label, grown, usage, gpu::MemoryLocation::upload});
}

// Null both for an id record() did not list and for one whose source gave no image.
const gpu::Image* GuiRenderer::texture(ImTextureID id) const {
    if (id == atlas_id()) return &atlas_;
    for (const auto& [known, image] : textures_) {
        if (known == id) return image;
    }
    return nullptr;
}

void GuiRenderer::record(gpu::CommandRecorder& commands, const gpu::Image& target, const ImDrawData& data,
                         GuiTextureSource* textures) {
    // Also keeps the divisions by DisplaySize below away from zero.
    if (data.TotalVtxCount == 0 || data.DisplaySize.x <= 0.0f || data.DisplaySize.y <= 0.0f) return;
    upload(vertices_, std::uint64_t(data.TotalVtxCount) * sizeof(ImDrawVert), gpu::BufferUsage::vertex, "gui_vertices");
    upload(indices_, std::uint64_t(data.TotalIdxCount) * sizeof(std::uint32_t), gpu::BufferUsage::index, "gui_indices");
    std::byte* vertex_out = vertices_.mapped().data();
    // The GPU layer draws 32-bit indices; ImGui's are 16-bit.
    auto* index_out = reinterpret_cast<std::uint32_t*>(indices_.mapped().data());
    // The lists are packed end to end. The draw loop below walks them in the same order to work
    // out its offsets.
    for (int n = 0; n < data.CmdListsCount; ++n) {
        const ImDrawList& list = *data.CmdLists[n];
        std::memcpy(vertex_out, list.VtxBuffer.Data, std::size_t(list.VtxBuffer.Size) * sizeof(ImDrawVert));
        vertex_out += std::size_t(list.VtxBuffer.Size) * sizeof(ImDrawVert);
        index_out = std::copy(list.IdxBuffer.begin(), list.IdxBuffer.end(), index_out);
    }

    // Every image is resolved and made ready for sampling before the pass.
    textures_.clear();
    for (int n = 0; n < data.CmdListsCount; ++n) {
        for (const ImDrawCmd& draw : data.CmdLists[n]->CmdBuffer) {
            if (draw.UserCallback != nullptr || draw.TextureId == atlas_id()) continue;
            const bool known = std::any_of(textures_.begin(), textures_.end(),
                                           [&](const auto& entry) { return entry.first == draw.TextureId; });
            if (known) continue;
            const gpu::Image* image = textures == nullptr ? nullptr : textures->image(draw.TextureId);
            if (image != nullptr) commands.use(*image, gpu::Access::sampled);
            // A missing image is stored as null too, so the source is asked about an id once per
            // call.
            textures_.emplace_back(draw.TextureId, image);
        }
    }
    commands.use(atlas_, gpu::Access::sampled);
    commands.use(vertices_, gpu::Access::vertex);
    commands.use(indices_, gpu::Access::index);
    const gpu::ColorAttachment color{target.view(), std::nullopt};
    commands.begin_rendering(gpu::RenderingDesc{std::span(&color, 1)});
    // Without a usable pipeline the pass is still opened and closed, with nothing drawn in it.
    if (commands.bind_pipeline(pipeline_)) {
        ImTextureID bound = nullptr;
        commands.bind_vertex_buffer(0, vertices_);
        commands.bind_index_buffer(indices_);
        FramePush push;
        // Maps GUI coordinates to -1..1. For DisplaySize.x 800 and DisplayPos.x 100, scale is
        // 0.0025 and translate -1.25, so x = 100 gives -1 and x = 900 gives 1.
        push.scale[0] = 2.0f / data.DisplaySize.x;
        push.scale[1] = 2.0f / data.DisplaySize.y;
        push.translate[0] = -1.0f - data.DisplayPos.x * push.scale[0];
        push.translate[1] = -1.0f - data.DisplayPos.y * push.scale[1];
        commands.push_constants(VK_SHADER_STAGE_VERTEX_BIT, 0, std::as_bytes(std::span(&push, 1)));
        const float width = static_cast<float>(target.width());
        const float height = static_cast<float>(target.height());
        // Indices restart at 0 in each list, so the bases add what came before: after a list of
        // 100 vertices, index 5 of the next one means vertex 105.
        std::int32_t vertex_base = 0;
        std::uint32_t index_base = 0;
        for (int n = 0; n < data.CmdListsCount; ++n) {
            const ImDrawList& list = *data.CmdLists[n];
            for (const ImDrawCmd& draw : list.CmdBuffer) {
                // Draws with a user callback are passed over; the callback is not called.
                const gpu::Image* image = draw.UserCallback != nullptr ? nullptr : texture(draw.TextureId);
                if (image == nullptr) continue;
                // Vulkan does not allow a negative scissor offset, and a clip rectangle may reach
                // past the target: -10 to 50 becomes 0 to 50. One wholly outside collapses to
                // nothing and is skipped.
                const float x0 = std::clamp(draw.ClipRect.x - data.DisplayPos.x, 0.0f, width);
                const float y0 = std::clamp(draw.ClipRect.y - data.DisplayPos.y, 0.0f, height);
                const float x1 = std::clamp(draw.ClipRect.z - data.DisplayPos.x, 0.0f, width);
                const float y1 = std::clamp(draw.ClipRect.w - data.DisplayPos.y, 0.0f, height);
                if (x1 <= x0 || y1 <= y0) continue;
                if (draw.TextureId != bound) {
                    const gpu::BindingResource sampled{0, gpu::ImageSampler{image->view(), sampler_}};
                    commands.bind_group(0, context_->bindings().group(layout_, std::span(&sampled, 1)));
                    bound = draw.TextureId;
                }
                commands.set_scissor(static_cast<std::int32_t>(x0), static_cast<std::int32_t>(y0), static_cast<std::uint32_t>(x1 - x0),
                                     static_cast<std::uint32_t>(y1 - y0));
                commands.draw_indexed(draw.ElemCount, 1, index_base + draw.IdxOffset, vertex_base + static_cast<std::int32_t>(draw.VtxOffset));
            }
            vertex_base += list.VtxBuffer.Size;
            index_base += static_cast<std::uint32_t>(list.IdxBuffer.Size);
        }
    }
    commands.end_rendering();
}

}  // namespace render_platform::window
