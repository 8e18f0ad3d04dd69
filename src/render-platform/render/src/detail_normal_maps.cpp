// The detail normal map of an extended material: its texture, its uniform
// and its material set.

#include "detail_normal_maps.hpp"

#include "forward_common.hpp"

#include <vorrik_log/log.hpp>

#include <cstring>
#include <utility>

namespace render_platform::render::detail {

DetailNormalMaps::DetailNormalMaps(std::shared_ptr<gpu::GpuContext> context, std::span<const gpu::BindingLayoutEntry, 5> material_entries,
                                   gpu::Sampler sampler)
    : context_(std::move(context)), sampler_(std::move(sampler)) {
    constexpr VkShaderStageFlags kVertexFragmentCompute = kVertexFragment | VK_SHADER_STAGE_COMPUTE_BIT;
    const gpu::BindingLayoutEntry entries[] = {
        material_entries[0],
        material_entries[1],
        material_entries[2],
        material_entries[3],
        material_entries[4],
        {50, gpu::BindingType::uniform_buffer, kVertexFragmentCompute, 1},
        {51, gpu::BindingType::sampled_image, kVertexFragment, 1},
        {52, gpu::BindingType::sampler, kVertexFragment, 1},
    };
    layout_ = context_->bindings().layout(entries);
}

void DetailNormalMaps::begin_frame() {
    for (auto& [key, uniform] : uniforms_) uniform.used = false;
}

bool DetailNormalMaps::texture_of(RenderAssets& assets, const app::Assets<Image>& images, const StandardDraw& source,
                                  const gpu::Image*& texture) {
    texture = nullptr;
    if (source.detail.texture == nullptr) return true;
    // A detail normal map not in the store yet keeps the mesh out until it is.
    texture = assets.image(images, source.detail.texture->id());
    if (texture == nullptr) return false;
    // Binding 52 filters: a texture that does not sample as a float is refused.
    const gpu::FormatInfo& info = gpu::format_info(texture->format());
    if (!info.depth && !info.integer) return true;
    if (refused_.insert(source.entity.to_bits()).second) {
        vorrik_log::error(kLogTarget, "the detail normal map of {} is not drawn: binding 52 expects a filterable float texture, got {} ({})",
                          app::debug_string(source.entity), info.depth ? "depth" : "integer", info.name);
    }
    return false;
}

VkDescriptorSet DetailNormalMaps::material_set(std::span<const gpu::BindingResource, 5> material, const Eigen::Vector4f& detail,
                                               const gpu::Image& texture) {
    const gpu::BindingResource bindings[] = {
        material[0], material[1], material[2], material[3], material[4], {50, gpu::BufferBinding{uniform(detail)}}, {51, texture.view()}, {52, sampler_},
    };
    return context_->bindings().group(layout_, bindings);
}

void DetailNormalMaps::end_frame() {
    std::erase_if(uniforms_, [](const auto& entry) { return !entry.second.used; });
}

const gpu::Buffer& DetailNormalMaps::uniform(const Eigen::Vector4f& detail) {
    // Keyed by the bits, so that a NaN is a value like any other.
    std::array<std::uint32_t, 4> key;
    std::memcpy(key.data(), detail.data(), sizeof(key));
    Uniform& uniform = uniforms_[key];
    uniform.used = true;
    if (!uniform.buffer) {
        uniform.buffer = context_->create_buffer({"detail_uniform", sizeof(key), gpu::BufferUsage::uniform, gpu::MemoryLocation::upload});
        std::memcpy(uniform.buffer.mapped().data(), key.data(), sizeof(key));
    }
    return uniform.buffer;
}

}  // namespace render_platform::render::detail
