/*
 * Builds the pipeline description for draws blended over a view: tested against the view's depth
 * without writing it, and visible from both sides.
 */
#include <render_platform/render/view_draws.hpp>

#include <utility>
#include <vector>

namespace render_platform::render {

gpu::GraphicsPipelineDesc blended_view_draw_pipeline(const ViewDrawTarget& target, std::string label, std::string vertex,
                                                     std::string fragment) {
    gpu::GraphicsPipelineDesc desc;
    std::vector<gpu::ShaderDefine> defines;
    // This format stores the shader's output as it is, so the shader has to encode to sRGB itself;
    // an sRGB format encodes on write.
    if (target.format == gpu::Format::rgba8_unorm) defines.push_back({"SRGB_ENCODE"});
    desc.label = std::move(label);
    desc.vertex = {std::move(vertex), gpu::ShaderStage::vertex, defines};
    desc.fragment = gpu::ShaderSource{std::move(fragment), gpu::ShaderStage::fragment, defines};
    desc.cull = VK_CULL_MODE_NONE;
    gpu::ColorTarget color;
    color.format = target.format;
    color.blend = gpu::BlendMode::alpha;
    desc.color_targets = {color};
    gpu::DepthState depth;
    // Blended surfaces leave the depth alone, so they do not hide what is drawn behind them later.
    depth.write = false;
    // Reversed depth: nearer is greater.
    depth.compare = VK_COMPARE_OP_GREATER_OR_EQUAL;
    desc.depth = depth;
    return desc;
}

}  // namespace render_platform::render
