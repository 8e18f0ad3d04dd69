/*
 * Builds the descriptor set layouts of the lighting pass once and turns a pipeline key into a
 * complete pipeline description. The constructor also registers the shader sources that the
 * descriptions later name by path. Specialising first derives the shader defines from the key,
 * then picks colour targets and the optional fourth set from the same ssgi and ssao flags, so a
 * new key field that changes bindings has to be handled in both steps.
 */
#include <render_toolkit/deferred/deferred_lighting.hpp>

#include "embedded_shaders.hpp"

#include <render_platform/render/render_device.hpp>
#include <render_platform/render/tonemapping.hpp>
#include <render_platform/render/view_nodes.hpp>

#include <Eigen/Core>

#include <span>

namespace render_toolkit::deferred {
namespace render = render_platform::render;

namespace {

constexpr VkShaderStageFlags kFragment = VK_SHADER_STAGE_FRAGMENT_BIT;

// The span points into the initializer list's backing array, which lives only until the end of the
// caller's full expression, so the entries may be used during this call but not kept as a view.
gpu::BindGroupLayout layout_of(gpu::GpuContext& context, std::initializer_list<gpu::BindingLayoutEntry> entries) {
    return context.bindings().layout(std::span(entries.begin(), entries.size()));
}

}  // namespace

DeferredLightingLayout::DeferredLightingLayout(gpu::GpuContext& context)
    : view_layout(render::view_layout(context)),
      textures_layout(layout_of(context, {{0, gpu::BindingType::sampled_image, kFragment, 1},
                                          {1, gpu::BindingType::sampled_image, kFragment, 1},
                                          {2, gpu::BindingType::sampled_image, kFragment, 1}})),
      pass_id_layout(layout_of(context, {{0, gpu::BindingType::uniform_buffer, VK_SHADER_STAGE_VERTEX_BIT | kFragment, 1}})),
      resolve_layout(layout_of(context, {{0, gpu::BindingType::sampled_image, kFragment, 1},
                                         {1, gpu::BindingType::sampled_image, kFragment, 1},
                                         {2, gpu::BindingType::dynamic_uniform_buffer, kFragment, 1}})),
      ssao_layout(layout_of(context, {{0, gpu::BindingType::sampled_image, kFragment, 1}})) {
    gpu::ShaderLibrary& library = context.shaders().library();
    render::add_render_shaders(library);
    render::add_shader_files(library, detail::embedded_shaders());
}

bool key_carries_format(gpu::Format format) noexcept {
    return format == gpu::Format::rgba8_unorm || format == gpu::Format::rgba8_srgb || format == gpu::Format::rgba16_float;
}

std::vector<gpu::ShaderDefine> deferred_lighting_defines(const DeferredLightingPipelineKey& key) {
    // The first define has a name and no value; the lookup table indices below are the ones that
    // carry a value.
    std::vector<gpu::ShaderDefine> defines{{"DEFERRED_LIGHTING_PIPELINE"}};
    if (key.tonemap_in_shader) {
        defines.push_back({"TONEMAP_IN_SHADER"});
        // The platform's curves are closed forms: no lookup table is bound
        // at these indices, and an operator outside them maps nothing.
        defines.push_back({"TONEMAPPING_LUT_TEXTURE_BINDING_INDEX", "18"});
        defines.push_back({"TONEMAPPING_LUT_SAMPLER_BINDING_INDEX", "19"});
        if (key.tonemapping <= static_cast<std::uint8_t>(render::Tonemapping::agx)) {
            defines.push_back({render::tonemap_method_define(static_cast<render::Tonemapping>(key.tonemapping))});
        }
        // Dithering counts only together with tone-mapping in the shader; a key with deband_dither
        // alone yields no define.
        if (key.deband_dither) defines.push_back({"DEBAND_DITHER"});
    }
    if (key.ssao) defines.push_back({"SCREEN_SPACE_AMBIENT_OCCLUSION"});
    if (key.ssgi) defines.push_back({"SCREEN_SPACE_GLOBAL_ILLUMINATION"});
    if (key.environment_map) defines.push_back({"ENVIRONMENT_MAP"});
    if (key.normal_prepass) defines.push_back({"NORMAL_PREPASS"});
    if (key.depth_prepass) defines.push_back({"DEPTH_PREPASS"});
    if (key.motion_vector_prepass) defines.push_back({"MOTION_VECTOR_PREPASS"});
    if (key.distance_fog) defines.push_back({"DISTANCE_FOG"});
    defines.push_back({"DEFERRED_PREPASS"});
    // Exactly one filter define results for each of the three listed methods; a value outside them
    // would add none, as there is no default case.
    switch (key.shadow_filter) {
        case render::ShadowFilteringMethod::hardware_2x2: defines.push_back({"SHADOW_FILTER_METHOD_HARDWARE_2X2"}); break;
        case render::ShadowFilteringMethod::gaussian: defines.push_back({"SHADOW_FILTER_METHOD_GAUSSIAN"}); break;
        case render::ShadowFilteringMethod::temporal: defines.push_back({"SHADOW_FILTER_METHOD_TEMPORAL"}); break;
    }
    // The shader encodes colour itself where the target stores plain unorm bytes.
    if (key.format == gpu::Format::rgba8_unorm) defines.push_back({"SRGB_ENCODE"});
    return defines;
}

gpu::GraphicsPipelineDesc DeferredLightingLayout::specialize(const DeferredLightingPipelineKey& key) const {
    const std::vector<gpu::ShaderDefine> defines = deferred_lighting_defines(key);
    gpu::GraphicsPipelineDesc desc;
    desc.label = "deferred_lighting_pipeline";
    desc.vertex = {"render_toolkit/deferred/deferred_lighting.vert", gpu::ShaderStage::vertex, defines};
    desc.fragment = gpu::ShaderSource{"render_toolkit/deferred/deferred_lighting.frag", gpu::ShaderStage::fragment, defines};
    desc.cull = VK_CULL_MODE_NONE;
    if (key.ssgi) {
        // With SSGI the pass writes two float targets whatever key.format says: the lit colour and
        // the radiance for the next frame.
        desc.color_targets = {{gpu::Format::rgba16_float}, {gpu::Format::rgba16_float}};
    } else {
        desc.color_targets = {{key.format}};
    }
    // Under EQUAL a fragment passes only where the stored depth is identical to its own, so the
    // vertex shader's depth must match the 16-bit stored value exactly.
    desc.depth = gpu::DepthState{gpu::Format::d16_unorm, true, false, VK_COMPARE_OP_EQUAL};
    desc.layout.sets = {view_layout, textures_layout, pass_id_layout};
    if (key.ssgi) {
        // Set 3 is either the resolve set or the SSAO set. SSGI wins when both flags are on,
        // although both defines are then present.
        desc.layout.sets.push_back(resolve_layout);
    } else if (key.ssao) {
        desc.layout.sets.push_back(ssao_layout);
    }
    // Twenty floats make 80 bytes, visible to the fragment stage alone.
    desc.layout.push_constants = {{VK_SHADER_STAGE_FRAGMENT_BIT, 0, 20 * sizeof(float)}};
    return desc;
}

}  // namespace render_toolkit::deferred
