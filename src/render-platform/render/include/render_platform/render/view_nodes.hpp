#pragma once

// The phases of a view frame and the nodes plug-ins record into them. A
// camera carrying a prepass marker is drawn as the ordered phases below,
// each node in its own pass of the render step's frame; the built-in main
// pass is the forward one. Cameras without a marker are drawn as before.

#include <render_platform/render/views.hpp>

#include <render_platform/app/world.hpp>

#include <render_platform/gpu/frame.hpp>
#include <render_platform/gpu/resources.hpp>

#include <Eigen/Core>

#include <cstdint>
#include <functional>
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
/// 0 where nothing was drawn), both written by the prepass.
struct ViewTextures {
    const gpu::Image& target;
    const gpu::Image& depth;
    const gpu::Image* normals = nullptr;
};

struct ViewNodeContext {
    const ExtractedView& view;
    const ViewUniforms& uniforms;
    const ViewTextures& textures;
    gpu::CommandRecorder& commands;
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

private:
    std::vector<ViewNode> nodes_;
};

/// Whether a camera is drawn through the view phases: it carries a prepass marker.
bool uses_view_phases(const app::World& world, app::Entity camera);

}  // namespace render_platform::render
