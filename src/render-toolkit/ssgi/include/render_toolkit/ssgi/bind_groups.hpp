#pragma once

// Each frame, a view's twenty bind groups over its working textures and
// buffers, the shared records and the view frame's prepass products (last
// frame's depth among them), with its two view records written into its own
// uniform buffers.

#include <render_toolkit/ssgi/frame_preparation.hpp>
#include <render_toolkit/ssgi/pipelines.hpp>
#include <render_toolkit/ssgi/view_bind_groups.hpp>

#include <render_platform/gpu/binding.hpp>
#include <render_platform/gpu/context.hpp>
#include <render_platform/gpu/resources.hpp>
#include <render_platform/render/view_nodes.hpp>

#include <Eigen/Core>

#include <memory>
#include <optional>

namespace render_toolkit::ssgi {

/// The records every view's groups bind, as the frame's preparation left them.
struct SsgiSharedBindings {
    gpu::Buffer sample_data;
    gpu::Buffer settings;
    gpu::Buffer denoise_params;
    /// The deferred lighting's layout of the resolve group; none without that pass.
    gpu::BindGroupLayout resolve_layout;
};

/// Resource: the shared records, handed to the node that makes the groups.
struct SsgiSharedBindingsResource {
    std::shared_ptr<SsgiSharedBindings> shared = std::make_shared<SsgiSharedBindings>();
};

/// Copies this frame's shared records into `SsgiSharedBindingsResource`.
void share_ssgi_bindings(render_platform::app::World& world);

/// This frame's groups of `view`, whose camera's view frame gave `uniforms`
/// and `textures` with its viewport at `viewport_origin`; none until the
/// shared records exist, or when the view has no resources or offsets, or
/// the frame lacks last frame's depth, normals, motion vectors or the G-buffer.
std::optional<ScreenSpaceGiBindGroups> prepare_screen_space_gi_bind_group(gpu::GpuContext& context, const ScreenSpaceGiPipelines& pipelines,
                                                                          const SsgiSharedBindings& shared, SsgiView& view,
                                                                          const render_platform::render::ViewUniforms& uniforms,
                                                                          const render_platform::render::ViewTextures& textures,
                                                                          const Eigen::Vector2f& viewport_origin);

}  // namespace render_toolkit::ssgi
