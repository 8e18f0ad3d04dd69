#pragma once

// Draws other plug-ins add to every view's pass: recorded after the view's
// meshes, with blending, before the gizmos; on a view drawn through phases
// after its post-process phase, without the camera's jitter, so temporal
// filtering never blends them with older frames. A plug-in pushes its `ViewDraw`
// onto the `ViewDraws` resource; the renderer calls it for every frame and
// every view it draws.

#include <render_platform/render/render_assets.hpp>
#include <render_platform/render/views.hpp>

#include <render_platform/app/render_layers.hpp>
#include <render_platform/app/world.hpp>

#include <render_platform/gpu/binding.hpp>
#include <render_platform/gpu/format.hpp>
#include <render_platform/gpu/frame.hpp>
#include <render_platform/gpu/pipeline.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace render_platform::render {

/// One view as a view draw sees it. Set 0 of its pipelines is
/// `view_layout`: the view's uniforms ("render/view.glsl"), bound with
/// `view_offset` as the dynamic offset.
struct ViewDrawTarget {
    /// Position of the view among this frame's drawn views.
    std::size_t index = 0;
    const ExtractedView* view = nullptr;
    const app::RenderLayers* layers = nullptr;
    gpu::Format format = gpu::Format::rgba8_srgb;
    gpu::BindGroupLayout view_layout;
    VkDescriptorSet view_set = VK_NULL_HANDLE;
    std::uint32_t view_offset = 0;
};

class ViewDraw {
public:
    virtual ~ViewDraw() = default;
    /// Once per frame before any view: gathers and uploads what is drawn.
    virtual void prepare(app::World& world, RenderAssets& assets) = 0;
    /// Once per view before the pipelines are built: picks what the view
    /// shows and queues the pipelines it needs. `view_set` is not made yet.
    virtual void prepare_view(const ViewDrawTarget& target) = 0;
    /// Inside the view's pass, viewport and scissor set.
    virtual void record(gpu::CommandRecorder& commands, const ViewDrawTarget& target) = 0;
};

/// The pipeline of a view draw blended over the view: `vertex` and
/// `fragment` (given "SRGB_ENCODE" on a plain unorm target, whose colour the
/// shader encodes as the meshes do), no culling, alpha blending into the
/// target's format, depth tested without writing it. The caller adds its
/// vertex buffers and sets.
gpu::GraphicsPipelineDesc blended_view_draw_pipeline(const ViewDrawTarget& target, std::string label, std::string vertex,
                                                     std::string fragment);

/// A resource: the view draws, called in order.
struct ViewDraws {
    std::vector<std::shared_ptr<ViewDraw>> draws;
};

}  // namespace render_platform::render
