// The forward renderer's pipelines, made once per key and kept.

#include "forward_common.hpp"
#include "forward_renderer.hpp"

#include <render_platform/render/fullscreen.hpp>

#include <string>
#include <utility>

namespace render_platform::render::detail {

// Turns a PipelineKey into a graphics pipeline description and queues each distinct key once.
// pipeline() looks the key up and, on a miss, queues the gizmo or mesh description and stores the
// id; mesh_pipeline hands the prepass kinds to add_prepass_targets, which replaces the colour
// targets and extends the same list of defines. The map compares nothing but the key, so whatever
// varies a description has to be a field of it. The lighting id pipeline stays outside the map,
// its one id kept in an optional.
gpu::PipelineId ForwardRenderer::pipeline(const PipelineKey& key) {
    if (const auto found = pipelines_.find(key); found != pipelines_.end()) return found->second;
    const bool gizmo = key.kind == PipelineKind::line || key.kind == PipelineKind::point;
    // This only queues the description; render() processes the queue after the views are prepared
    // and before the frame is recorded.
    const gpu::PipelineId id = context_->pipelines().queue(gizmo ? gizmo_pipeline(key) : mesh_pipeline(key));
    pipelines_.emplace(key, id);
    return id;
}

gpu::GraphicsPipelineDesc ForwardRenderer::gizmo_pipeline(const PipelineKey& key) const {
    gpu::GraphicsPipelineDesc desc;
    std::vector<gpu::ShaderDefine> defines;
    if (encodes_in_shader(key.format)) defines.push_back({"SRGB_ENCODE"});
    if (key.kind == PipelineKind::line) defines.push_back({"LINES"});
    desc.label = key.kind == PipelineKind::line ? "gizmo_lines" : "gizmo_points";
    desc.vertex = {"render/gizmo.vert", gpu::ShaderStage::vertex, defines};
    desc.fragment = gpu::ShaderSource{"render/gizmo.frag", gpu::ShaderStage::fragment, defines};
    // The stride of 48 bytes is the 12 floats that pack_gizmos writes for a gizmo: start at 0, end
    // at 12, colour at 24, size at 40 and style at 44. A change to either side needs the same
    // change in the other.
    desc.vertex_buffers = {{48, true,
                            {{0, gpu::VertexFormat::float32x3, 0},
                             {1, gpu::VertexFormat::float32x3, 12},
                             {2, gpu::VertexFormat::float32x4, 24},
                             {3, gpu::VertexFormat::float32, 40},
                             {4, gpu::VertexFormat::float32, 44}}}};
    desc.cull = VK_CULL_MODE_NONE;
    gpu::ColorTarget color;
    color.format = key.format;
    color.blend = gpu::BlendMode::alpha;
    desc.color_targets = {color};
    gpu::DepthState depth;
    // Gizmos leave the depth as it was, so a translucent one does not hide another drawn after it.
    depth.write = false;
    desc.depth = depth;
    desc.layout.sets = {view_layout_};
    return desc;
}

gpu::GraphicsPipelineDesc ForwardRenderer::mesh_pipeline(const PipelineKey& key) const {
    gpu::GraphicsPipelineDesc desc;
    std::vector<gpu::ShaderDefine> defines;
    if (encodes_in_shader(key.format)) defines.push_back({"SRGB_ENCODE"});
    gpu::ColorTarget color;
    color.format = key.format;
    gpu::DepthState depth;
    if (key.tangents) defines.push_back({"VERTEX_TANGENTS"});
    if (key.double_sided) defines.push_back({"DOUBLE_SIDED"});
    if ((key.textures & texture_base_color) != 0) defines.push_back({"BASE_COLOR_TEXTURE"});
    if ((key.textures & texture_normal_map) != 0) defines.push_back({"NORMAL_MAP"});
    if ((key.textures & texture_metallic_roughness) != 0) defines.push_back({"METALLIC_ROUGHNESS_TEXTURE"});
    if ((key.textures & texture_occlusion) != 0) defines.push_back({"OCCLUSION_TEXTURE"});
    if ((key.textures & texture_emissive) != 0) defines.push_back({"EMISSIVE_TEXTURE"});
    if (key.unlit) defines.push_back({"UNLIT"});
    if (key.environment) defines.push_back({"ENVIRONMENT_MAP"});
    const bool prepass = key.kind == PipelineKind::prepass || key.kind == PipelineKind::prepass_mask;
    if (key.fog) defines.push_back({prepass ? "FOG_OFF" : "DISTANCE_FOG"});
    desc.label = "pbr_forward";
    // Two attributes of three floats and one of two take 12 + 12 + 8 = 32 bytes; the tangent's
    // four floats start at 32 and bring the stride to 48.
    gpu::VertexBufferLayout layout{key.tangents ? 48u : 32u, false,
                                   {{0, gpu::VertexFormat::float32x3, 0},
                                    {1, gpu::VertexFormat::float32x3, 12},
                                    {2, gpu::VertexFormat::float32x2, 24}}};
    if (key.tangents) layout.attributes.push_back({3, gpu::VertexFormat::float32x4, 32});
    desc.vertex_buffers = {layout};
    desc.cull = key.double_sided ? VK_CULL_MODE_NONE : VK_CULL_MODE_BACK_BIT;
    if (key.kind == PipelineKind::mask || key.kind == PipelineKind::prepass_mask) defines.push_back({"ALPHA_MASK"});
    if (key.kind == PipelineKind::blend) {
        defines.push_back({"ALPHA_BLEND"});
        color.blend = gpu::BlendMode::alpha;
        // A blended surface leaves no depth behind, so it cannot reject another blended surface
        // that is drawn later.
        depth.write = false;
    }
    // A layout's position in this list is its set number: 0 for the view, 1 for the draws, 2 for
    // the material or its detail variant. The transparency layout, when pushed next, therefore
    // becomes set 3.
    desc.layout.sets = {view_layout_, draw_layout_, key.detail ? detail_normals_->layout() : material_layout_};
    if (key.fragment_lists || key.transmission) desc.layout.sets.push_back(transparency_->layout());
    if (key.transmission) defines.push_back({"TRANSMISSION"});
    if (key.fragment_lists) {
        // The fragments go to the lists; the colour is blended from them after the pass.
        defines.push_back({"FRAGMENT_LISTS"});
        color.blend = gpu::BlendMode::replace;
        // With a write mask of 0 the colour attachment stays part of the pipeline, but its
        // contents do not change.
        color.write_mask = 0;
        desc.layout.push_constants = {{VK_SHADER_STAGE_FRAGMENT_BIT, 0, sizeof(float)}};
    }
    // The forward pass after a prepass meets the depth the prepass wrote
    // with the same vertex stage (the defines that differ do not reach it).
    if (key.phasing == Phasing::after_prepass) depth.compare = VK_COMPARE_OP_GREATER_OR_EQUAL;
    // The depth and colour states are copied into the description here, so a later change to
    // either local would have no effect.
    desc.depth = depth;
    desc.color_targets = {color};
    if (prepass) add_prepass_targets(key, desc, defines);
    // The vertex stage copies the list once the prepass defines are in it, and the fragment stage
    // moves the list away, so a define meant for both stages has to be pushed before this line.
    desc.vertex = {"render/pbr.vert", gpu::ShaderStage::vertex, defines};
    // The detail normal map is the fragment stage's alone.
    if (key.detail) defines.push_back({"STANDARD_MATERIAL_EXT_DETAIL_NORMAL_MAP"});
    desc.fragment = gpu::ShaderSource{prepass ? "render/prepass.frag" : "render/pbr.frag", gpu::ShaderStage::fragment, std::move(defines)};
    return desc;
}

// Swaps the single colour target for one per image the key says is written. The order must match
// the attachments record_prepass binds, because a shader location is an index into both.
void ForwardRenderer::add_prepass_targets(const PipelineKey& key, gpu::GraphicsPipelineDesc& desc, std::vector<gpu::ShaderDefine>& defines) {
    desc.label = "prepass";
    desc.color_targets.clear();
    // Colour attachments in the order normals, motion vectors, G-buffer and its skipped lights.
    const auto location = [&] { return std::to_string(desc.color_targets.size()); };
    if ((key.prepass_writes & writes_normals) != 0) {
        defines.push_back({"NORMALS"});
        desc.color_targets.push_back(gpu::ColorTarget{gpu::Format::rgba16_float});
    }
    if ((key.prepass_writes & writes_motion_vectors) != 0) {
        defines.push_back({"MOTION_VECTORS"});
        // location() counts the targets so far, so it is read before its own target is pushed.
        // With normals, motion vectors and the G-buffer written, the locations are 0, 1, 2 and 3
        // for the skipped lights; without normals they shift down to 0, 1 and 2.
        defines.push_back({"MOTION_VECTORS_LOCATION", location()});
        desc.color_targets.push_back(gpu::ColorTarget{gpu::Format::rg16_float});
    }
    if ((key.prepass_writes & (writes_normals | writes_motion_vectors)) != 0) {
        // Two float matrices take 2 * 64 = 128 bytes, which is the smallest push constant limit
        // Vulkan guarantees, so a larger range would not work on every device.
        desc.layout.push_constants = {{kVertexFragment, 0, 2 * sizeof(Eigen::Matrix4f)}};
    }
    if ((key.prepass_writes & writes_gbuffer) != 0) {
        defines.push_back({"GBUFFER"});
        defines.push_back({"GBUFFER_LOCATION", location()});
        defines.push_back({"DEFERRED_LIGHTING_ID", "1"});
        desc.color_targets.push_back(gpu::ColorTarget{gpu::Format::rgba32_uint});
        defines.push_back({"SKIPPED_LIGHTS_LOCATION", location()});
        desc.color_targets.push_back(gpu::ColorTarget{gpu::Format::rgba32_uint});
    }
}

// Makes the pipeline on the first call and returns at once on later ones. record_lighting_id
// dereferences the stored id, so this has to have run before that pass is recorded.
void ForwardRenderer::queue_lighting_id_pipeline() {
    if (lighting_id_pipeline_) return;
    gpu::GraphicsPipelineDesc desc = fullscreen_pipeline("deferred_lighting_id", {"render/lighting_id.frag", gpu::ShaderStage::fragment},
                                                         gpu::Format::rgba8_unorm, texture_layout_);
    desc.color_targets.clear();
    // The lighting id is written as depth with no colour target. The compare passes every
    // fragment, so the cleared value never rejects one.
    desc.depth = gpu::DepthState{gpu::Format::d16_unorm, true, true, VK_COMPARE_OP_ALWAYS};
    lighting_id_pipeline_ = context_->pipelines().queue(std::move(desc));
}

}  // namespace render_platform::render::detail
