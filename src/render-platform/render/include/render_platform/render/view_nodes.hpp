#pragma once

// The phases of a view frame and the nodes plug-ins record into them. A
// camera carrying a prepass marker is drawn as the ordered phases below,
// each node in its own pass of the render step's frame; the built-in main
// pass is the forward one, unless a plug-in lights the deferred G-buffer
// (`ViewNodes::light_deferred`). Cameras without a marker are drawn as before.

#include <render_platform/render/render_device.hpp>
#include <render_platform/render/views.hpp>

#include <render_platform/app/world.hpp>

#include <render_platform/gpu/binding.hpp>
#include <render_platform/gpu/context.hpp>
#include <render_platform/gpu/format.hpp>
#include <render_platform/gpu/frame.hpp>
#include <render_platform/gpu/resources.hpp>

#include <Eigen/Core>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace render_platform::render {

enum class ViewPhase : std::uint8_t { prepass, after_prepass, main, transparent, post_process, output };

/// A view's matrices and sizes for this frame, and what the previous frame
/// of the same camera saw (this frame's, on the camera's first frame).
struct ViewUniforms {
    Eigen::Matrix4f view_from_world = Eigen::Matrix4f::Identity();
    Eigen::Matrix4f world_from_view = Eigen::Matrix4f::Identity();
    Eigen::Matrix4f clip_from_view = Eigen::Matrix4f::Identity();
    Eigen::Matrix4f view_from_clip = Eigen::Matrix4f::Identity();
    Eigen::Matrix4f clip_from_world = Eigen::Matrix4f::Identity();
    Eigen::Matrix4f previous_clip_from_world = Eigen::Matrix4f::Identity();
    /// Sub-pixel offset of the projection, in pixels.
    Eigen::Vector2f jitter = Eigen::Vector2f::Zero();
    /// The target's size and the drawn rectangle's, in pixels.
    Eigen::Vector2f target_size = Eigen::Vector2f::Zero();
    Eigen::Vector2f viewport_size = Eigen::Vector2f::Zero();
};

/// The view's textures: its colour target, its reversed-Z depth (d32float)
/// and, with `NormalPrepass`, its view-space unit normals (rgba16float, xyz;
/// 0 where nothing was drawn), both written by the prepass; with
/// `MotionVectorPrepass` its motion vectors (rg16float: uv now minus uv in
/// the previous frame, of the camera and of each mesh; 0 where nothing was
/// drawn). A view lit
/// deferred (`DeferredPrepass` while a plug-in lights the G-buffer) also has
/// its G-buffer (rgba32uint, packed as "render/gbuffer.glsl" says), the
/// lighting pass id of every pixel as a d16unorm depth (id / 255, 0 where
/// nothing was drawn), the lights each pixel's mesh skips (rgba32uint, its
/// `GpuDraw::skipped_lights`: a light lights a mesh only when their render
/// layers intersect) and, with `Hdr`, an rgba16float main texture that the
/// output phase tone-maps into the target. `main` is what the main,
/// transparent and post-process phases draw into: the HDR main texture, or
/// the target. With `DepthPrepassDoubleBuffer`, `previous_depth` is the depth
/// the camera wrote in the last frame it was drawn (its own `depth` on its
/// first frame and after a resize); null without.
struct ViewTextures {
    const gpu::Image& target;
    const gpu::Image& depth;
    const gpu::Image* normals = nullptr;
    const gpu::Image* motion_vectors = nullptr;
    const gpu::Image* gbuffer = nullptr;
    const gpu::Image* lighting_id = nullptr;
    const gpu::Image& main;
    const gpu::Image* previous_depth = nullptr;
    const gpu::Image* skipped_lights = nullptr;
};

/// A post-process node reads `source` (the view's main texture so far) and
/// writes `destination`, which is the view's main texture after the node.
struct PostProcessWrite {
    const gpu::Image& source;
    const gpu::Image& destination;
};

/// The view's main texture and its twin of the same format and size; each
/// post-process write swaps their roles.
class MainTextures {
public:
    MainTextures(const gpu::Image& main, const gpu::Image* twin) noexcept : current_(&main), other_(twin) {}
    const gpu::Image& current() const noexcept { return *current_; }
    /// Throws `std::logic_error` outside the post-process phase, where a view has no twin.
    PostProcessWrite post_process_write();

private:
    const gpu::Image* current_;
    const gpu::Image* other_;
};

/// A node's pipelines take the view's uniforms ("render/view.glsl": matrices,
/// exposure, lights) as set 0 of `view_layout(context)`, bound with
/// `view_set` and `view_offset` as its dynamic offset.
struct ViewNodeContext {
    const ExtractedView& view;
    const ViewUniforms& uniforms;
    const ViewTextures& textures;
    gpu::CommandRecorder& commands;
    VkDescriptorSet view_set = VK_NULL_HANDLE;
    std::uint32_t view_offset = 0;
    /// The ping-pong of the post-process phase (`textures.main` is its current).
    MainTextures* main_textures = nullptr;

    /// The source and destination of a post-process node; `textures.main`
    /// of the later nodes is the destination.
    PostProcessWrite post_process_write() const;
};

/// A node records nothing while its pipeline is pending; a node that throws
/// is logged and skipped, and the other nodes still run.
struct ViewNode {
    std::string label;
    ViewPhase phase = ViewPhase::post_process;
    /// Place among the phase's nodes, lowest first (ties in registration order).
    std::int32_t order = 0;
    std::function<void(const ViewNodeContext&)> record;
};

/// Resource: the view nodes of every plug-in, kept in phase and order.
class ViewNodes {
public:
    void add(ViewNode node);
    std::span<const ViewNode> nodes() const noexcept { return nodes_; }
    /// A plug-in's node lights the G-buffer in the main phase: views with
    /// `DeferredPrepass` write it in their prepass and draw only their
    /// blended meshes forward, in the transparent phase.
    void light_deferred() noexcept { deferred_ = true; }
    bool lights_deferred() const noexcept { return deferred_; }

private:
    std::vector<ViewNode> nodes_;
    bool deferred_ = false;
};

/// Whether a camera is drawn through the view phases: it carries a prepass marker.
bool uses_view_phases(const app::World& world, app::Entity camera);

/// Whether a camera is lit deferred: it carries `DeferredPrepass` while a
/// plug-in lights the G-buffer.
bool lit_deferred(const app::World& world, app::Entity camera);

/// The format of what a camera's main to post-process phases draw into: its
/// HDR main texture's (a camera lit deferred with `Hdr`) or its target's;
/// none without a target image in the store.
std::optional<gpu::Format> main_texture_format(const app::World& world, app::Entity camera);

/// The device a plug-in's view nodes draw with, with the render step's
/// shaders and `shaders` (embedded files with a `path` and a `source`) in its
/// library; null without a device or without `ViewNodes`.
template <class Files>
std::shared_ptr<gpu::GpuContext> view_node_context(app::World& world, const Files& shaders) {
    const auto* device = world.get_resource<RenderDevice>();
    if (device == nullptr || !world.contains_resource<ViewNodes>()) return nullptr;
    gpu::ShaderLibrary& library = device->context->shaders().library();
    add_render_shaders(library);
    add_shader_files(library, shaders);
    return device->context;
}

/// The layout of set 0 of the render step's passes: the view's uniforms and,
/// at bindings 1 to 3, its environment's diffuse and specular cubes and the
/// split-sum table ("render/pbr_shading.glsl" samples them).
gpu::BindGroupLayout view_layout(gpu::GpuContext& context);

}  // namespace render_platform::render
