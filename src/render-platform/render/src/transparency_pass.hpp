#pragma once

// Blended meshes beyond sorting by their centres, as a pass of the render
// step: per view with `OrderIndependentTransparencySettings`, per-pixel
// fragment lists its blended meshes append to and their resolve, blending
// each pixel's nearest fragments in depth order over the view's colour;
// per view with a transmissive mesh, the copy of its opaque colour that
// the mesh sees through. Both are set 3 of the view's blended pipelines
// ("render/fragment_lists.glsl", "render/transmission.glsl"). A camera's
// lists and copy are kept from frame to frame at its target's size, and a
// frame whose lists overflow grows them for the next.

#include <render_platform/render/views.hpp>

#include <render_platform/app/entity.hpp>
#include <render_platform/app/world.hpp>

#include <render_platform/gpu/binding.hpp>
#include <render_platform/gpu/context.hpp>
#include <render_platform/gpu/frame.hpp>
#include <render_platform/gpu/pipeline.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace render_platform::render::detail {

class TransparencyPass {
public:
    /// `view_layout`, `draw_layout` and `material_layout`: sets 0 to 2 of the resolve's pipelines.
    TransparencyPass(std::shared_ptr<gpu::GpuContext> context, gpu::BindGroupLayout view_layout, gpu::BindGroupLayout draw_layout,
                     gpu::BindGroupLayout material_layout);

    /// Set 3 of the blended pipelines: the fragment lists and the opaque copy.
    const gpu::BindGroupLayout& layout() const noexcept { return layout_; }

    /// Before the views: forgets last frame's.
    void begin_frame();
    /// The camera's fragment lists for this frame, `width` × `height` over a
    /// colour of `format`, when it has `OrderIndependentTransparencySettings`;
    /// returns whether it has them.
    bool prepare_lists(const app::World& world, app::Entity camera, std::uint32_t width, std::uint32_t height, gpu::Format format);
    /// The camera's copy of `color`, for a view with a transmissive mesh.
    void prepare_opaque_copy(app::Entity camera, const gpu::Image& color);
    /// Keeps the camera's lists and copy through this frame, drawn or not.
    void keep(app::Entity camera);
    /// Set 3 for each prepared camera, placeholders standing for what it does not use.
    void bind();

    /// What the camera's blended pipelines bind, while it has lists or a copy.
    struct Bound {
        VkDescriptorSet set = VK_NULL_HANDLE;
        /// With fragment lists: the threshold their pipelines push.
        std::optional<float> alpha_threshold;
    };
    std::optional<Bound> bound(app::Entity camera) const;

    /// Empties the camera's lists; recorded outside a pass, before its forward pass.
    void clear_lists(gpu::CommandRecorder& commands, app::Entity camera) const;
    /// Copies `color`, the camera's colour so far, into its opaque copy; recorded outside a pass.
    void copy_opaque(gpu::CommandRecorder& commands, app::Entity camera, const gpu::Image& color) const;
    /// Blends the camera's lists over `color` in a pass it leaves open on
    /// `view`'s rectangle, with `depth` loaded; recorded outside a pass.
    void resolve(gpu::CommandRecorder& commands, const ExtractedView& view, const gpu::Image& color, const gpu::DepthAttachment& depth) const;

    /// After the frame's work: grows the lists that overflowed, logging once per camera.
    void check_overflow();
    /// Drops what no camera used this frame.
    void end_frame();

private:
    /// A camera's resources, kept from frame to frame.
    struct Kept {
        gpu::Image heads;
        gpu::Buffer nodes;
        gpu::Buffer count;
        /// The count copied for the host, read after the frame.
        gpu::Buffer count_read;
        gpu::Image opaque_copy;
        /// The most fragments a frame of the camera asked for.
        std::uint64_t fragments_needed = 0;
        /// An overflow of the fragment buffer is logged once per camera.
        bool overflow_logged = false;
        bool used = false;
    };
    /// A prepared camera of this frame.
    struct View {
        app::Entity camera;
        Kept* kept = nullptr;
        bool lists = false;
        std::uint32_t capacity = 0;
        float alpha_threshold = 0.0f;
        gpu::PipelineId resolve = 0;
        bool opaque_copy = false;
        VkDescriptorSet set = VK_NULL_HANDLE;
    };

    View& view(app::Entity camera);
    const View* find(app::Entity camera) const;
    gpu::PipelineId resolve_pipeline(gpu::Format format, std::int32_t layer_count);

    std::shared_ptr<gpu::GpuContext> context_;
    gpu::BindGroupLayout view_layout_;
    gpu::BindGroupLayout draw_layout_;
    gpu::BindGroupLayout material_layout_;
    gpu::BindGroupLayout layout_;
    gpu::Sampler sampler_;
    /// What a view's set 3 holds where it has no lists or no copy, made when first needed.
    gpu::Image placeholder_heads_;
    gpu::Buffer placeholder_buffer_;
    gpu::Image white_;
    /// By colour format and layer count.
    std::map<std::pair<gpu::Format, std::int32_t>, gpu::PipelineId> resolve_pipelines_;
    std::unordered_map<std::uint64_t, Kept> kept_;
    std::vector<View> views_;
};

}  // namespace render_platform::render::detail
