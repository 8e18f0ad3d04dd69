/*
 * Draws a product image over a whole view target, converting it by kind: segmentation in two
 * variants, depth or colour. The constructor makes the binding layouts and the sampler once,
 * `prepare` builds four pipelines for a target format the first time it is seen, and `record`
 * picks one by format and kind and draws with it. So `prepare` must have run for a target's format
 * before `record` can draw to it.
 */
#include <basic_render/resolve.hpp>

#include "shader_library.hpp"

#include <fmt/format.h>

namespace basic_render::resolve {
namespace gpu = render_platform::gpu;
namespace {

constexpr const char* kFullscreen = "basic_render/fullscreen.glsl";
constexpr const char* kResolve = "basic_render/resolve.glsl";

}  // namespace

// Nearest filtering everywhere keeps a sampled value equal to one stored texel; blending
// neighbouring depths would yield a depth that no surface has.
gpu::SamplerDesc nearest_sampler() {
    gpu::SamplerDesc desc;
    desc.mag = desc.min = desc.mipmap = gpu::Filter::nearest;
    desc.max_lod = 32.0f;
    return desc;
}

// Mirrors the digits of `index` in the given base behind the radix point. Index 6 in base 2 is
// 110, which becomes 0.011, that is 0 + 1/4 + 1/8 = 0.375. Index 0 gives 0, and results stay below
// 1 up to rounding. The base must be at least 2, as with 1 the loop would not end.
float halton(std::uint32_t index, std::uint32_t base) noexcept {
    float f = 1.0f / static_cast<float>(base);
    float h = 0.0f;
    for (std::uint32_t n = index; n > 0;) {
        const std::uint32_t q = n / base;
        h += f * static_cast<float>(n - q * base);
        f /= static_cast<float>(base);
        n = q;
    }
    return h;
}

PostResolvePassPipeline::PostResolvePassPipeline(gpu::GpuContext& context) : context_(&context) {
    // The shaders must be in the library before any pipeline names them.
    detail::add_shaders(context_->shaders().library());
    // Segmentation binds the image without a sampler; the layout must match the resources that
    // `record` passes for each kind.
    const gpu::BindingLayoutEntry segmentation[] = {{0, gpu::BindingType::sampled_image, VK_SHADER_STAGE_FRAGMENT_BIT, 1}};
    const gpu::BindingLayoutEntry sampled[] = {{0, gpu::BindingType::sampled_image, VK_SHADER_STAGE_FRAGMENT_BIT, 1},
                                               {1, gpu::BindingType::sampler, VK_SHADER_STAGE_FRAGMENT_BIT, 1}};
    segmentation_layout_ = context_->bindings().layout(segmentation);
    depth_layout_ = context_->bindings().layout(sampled);
    rgba_layout_ = depth_layout_;
    sampler_ = context_->create_sampler(nearest_sampler());
}

void PostResolvePassPipeline::prepare(gpu::Format target_format) {
    if (ids_.contains(target_format)) return;
    // Serves only the pipelines' labels, such as "Post Resolve Pass Depth HDR".
    const char* range = target_format == gpu::Format::rgba16_float ? "HDR" : "LDR";
    std::vector<gpu::ShaderDefine> rgba_defines{{"RGBA"}};
    // Affects the colour variant alone; targets of plain `rgba8_unorm` go without the define.
    if (target_format != gpu::Format::rgba8_unorm) rgba_defines.push_back({"SRGB_DECODE"});
    struct Variant {
        const char* label;
        std::vector<gpu::ShaderDefine> defines;
        const gpu::BindGroupLayout* layout;
    };
    // The order must be that of the `ResolveKind` values, because `record` uses the kind as an
    // index into the ids made from this list.
    const Variant variants[] = {
        {"Post Resolve Pass Segmentation Colorful {}", {{"SEGMENTAION"}, {"COLOR"}}, &segmentation_layout_},
        {"Post Resolve Pass Segmentation {}", {{"SEGMENTAION"}}, &segmentation_layout_},
        {"Post Resolve Pass Depth {}", {{"DEPTH"}}, &depth_layout_},
        {"Post Resolve Pass RGBA {}", rgba_defines, &rgba_layout_},
    };
    std::array<gpu::PipelineId, 4> ids{};
    for (std::size_t i = 0; i < 4; ++i) {
        gpu::GraphicsPipelineDesc desc;
        // `fmt::runtime` is needed because the label comes from a table and cannot be checked at
        // compile time.
        desc.label = fmt::format(fmt::runtime(variants[i].label), range);
        desc.vertex = {kFullscreen, gpu::ShaderStage::vertex, {}};
        desc.fragment = gpu::ShaderSource{kResolve, gpu::ShaderStage::fragment, variants[i].defines};
        desc.cull = VK_CULL_MODE_NONE;
        desc.color_targets = {gpu::ColorTarget{target_format}};
        desc.layout.sets = {*variants[i].layout};
        ids[i] = context_->pipelines().queue(std::move(desc));
    }
    // Stored by format, so later calls for the same format return at the first line.
    ids_.emplace(target_format, ids);
    context_->pipelines().process();
}

// Returns false, having recorded nothing, when the format was not prepared or its pipeline is not
// ready.
bool PostResolvePassPipeline::record(gpu::CommandRecorder& commands, ResolveKind kind, const gpu::Image& product, const gpu::Image& target) {
    const auto found = ids_.find(target.format());
    if (found == ids_.end()) return false;
    const gpu::PipelineId id = found->second[static_cast<std::size_t>(kind)];
    if (context_->pipelines().state(id) != gpu::PipelineState::ready) return false;
    VkDescriptorSet group = VK_NULL_HANDLE;
    if (kind == ResolveKind::segmentation_colorful || kind == ResolveKind::segmentation) {
        const gpu::BindingResource resources[] = {{0, product.view()}};
        group = context_->bindings().group(segmentation_layout_, resources);
    } else {
        const gpu::BindingResource resources[] = {{0, product.view()}, {1, sampler_}};
        group = context_->bindings().group(kind == ResolveKind::depth ? depth_layout_ : rgba_layout_, resources);
    }
    // Both uses are declared before rendering begins, since Vulkan does not allow image layout
    // changes inside a dynamic rendering scope.
    commands.use(product, gpu::Access::sampled);
    commands.use(target, gpu::Access::color_attachment);
    gpu::ColorAttachment color;
    color.view = target.view();
    color.clear = VkClearColorValue{};
    commands.begin_rendering({std::span(&color, 1), nullptr});
    commands.bind_pipeline(id);
    commands.bind_group(0, group);
    // No vertex buffer is bound, so the vertex shader has to make the triangle's three corners
    // itself.
    commands.draw(3);
    commands.end_rendering();
    return true;
}

}  // namespace basic_render::resolve
