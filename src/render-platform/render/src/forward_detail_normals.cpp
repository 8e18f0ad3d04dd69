// The detail normal map of an extended material: its texture and its uniform.

#include "forward_common.hpp"
#include "forward_renderer.hpp"

#include <vorrik_log/log.hpp>

#include <cstring>

namespace render_platform::render::detail {

const gpu::Buffer& ForwardRenderer::detail_uniform(const Eigen::Vector4f& detail) {
    // Keyed by the bits, so that a NaN is a value like any other.
    std::array<std::uint32_t, 4> key;
    std::memcpy(key.data(), detail.data(), sizeof(key));
    DetailUniform& uniform = detail_uniforms_[key];
    uniform.used = true;
    if (!uniform.buffer) {
        uniform.buffer = context_->create_buffer({"detail_uniform", sizeof(key), gpu::BufferUsage::uniform, gpu::MemoryLocation::upload});
        std::memcpy(uniform.buffer.mapped().data(), key.data(), sizeof(key));
    }
    return uniform.buffer;
}

bool ForwardRenderer::detail_texture_of(RenderAssets& assets, const app::Assets<Image>& images, const StandardDraw& source,
                                        const gpu::Image*& texture) {
    texture = nullptr;
    if (source.detail.texture == nullptr) return true;
    // A detail normal map not in the store yet keeps the mesh out until it is.
    texture = assets.image(images, source.detail.texture->id());
    if (texture == nullptr) return false;
    // Binding 52 filters: a texture that does not sample as a float is refused.
    const gpu::FormatInfo& info = gpu::format_info(texture->format());
    if (!info.depth && !info.integer) return true;
    if (refused_details_.insert(source.entity.to_bits()).second) {
        vorrik_log::error(kLogTarget, "the detail normal map of {} is not drawn: binding 52 expects a filterable float texture, got {} ({})",
                          app::debug_string(source.entity), info.depth ? "depth" : "integer", info.name);
    }
    return false;
}

}  // namespace render_platform::render::detail
