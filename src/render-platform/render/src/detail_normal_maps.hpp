#pragma once

// The detail normal maps of extended materials, as set 2 of the pipelines
// that blend one onto the base normal map: the standard material's five
// textures, then the detail values' uniform, its texture and the
// material sampler (bindings 50 to 52). A uniform is kept while a drawn
// material has its value.

#include <render_platform/render/extended_material.hpp>
#include <render_platform/render/image.hpp>
#include <render_platform/render/render_assets.hpp>

#include <render_platform/gpu/binding.hpp>
#include <render_platform/gpu/context.hpp>

#include <Eigen/Core>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <unordered_set>

namespace render_platform::render::detail {

class DetailNormalMaps {
public:
    /// `material_entries`: the standard material's set 2, which the detailed
    /// set extends; `sampler` filters the detail texture.
    DetailNormalMaps(std::shared_ptr<gpu::GpuContext> context, std::span<const gpu::BindingLayoutEntry, 5> material_entries,
                     gpu::Sampler sampler);

    /// Set 2 of a pipeline with a detail normal map.
    const gpu::BindGroupLayout& layout() const noexcept { return layout_; }

    /// Before the views: no value is in use yet.
    void begin_frame();
    /// The detail texture of `source` into `texture` (null without one);
    /// false while it is not in the store, or when its format is refused.
    bool texture_of(RenderAssets& assets, const app::Assets<Image>& images, const StandardDraw& source, const gpu::Image*& texture);
    /// Set 2 of a detailed draw, after `material`, its bindings 0 to 4.
    VkDescriptorSet material_set(std::span<const gpu::BindingResource, 5> material, const Eigen::Vector4f& detail, const gpu::Image& texture);
    /// Drops the uniforms of values no drawn material had this frame.
    void end_frame();

private:
    /// The 16-byte uniform of detail values, one buffer per distinct value.
    const gpu::Buffer& uniform(const Eigen::Vector4f& detail);

    struct Uniform {
        gpu::Buffer buffer;
        bool used = false;
    };

    std::shared_ptr<gpu::GpuContext> context_;
    gpu::BindGroupLayout layout_;
    gpu::Sampler sampler_;
    std::map<std::array<std::uint32_t, 4>, Uniform> uniforms_;
    // Entities whose detail texture was refused, logged once each.
    std::unordered_set<std::uint64_t> refused_;
};

}  // namespace render_platform::render::detail
