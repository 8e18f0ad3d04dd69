#pragma once

// What the render step draws, gathered from the world: the active cameras
// with an offscreen target in draw order, and per camera the meshes it sees
// (visible, on a shared render layer, with a mesh and a standard material).

#include <render_platform/render/camera.hpp>

#include <render_platform/app/entity.hpp>
#include <render_platform/app/render_layers.hpp>
#include <render_platform/app/world.hpp>

#include <Eigen/Core>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace render_platform::render {

struct ExtractedView {
    app::Entity entity;
    std::int32_t order = 0;
    app::Handle<Image> target;
    /// Pixel rectangle drawn (the viewport, or the whole target).
    Eigen::Matrix<std::uint32_t, 2, 1> position{0, 0};
    Eigen::Matrix<std::uint32_t, 2, 1> size{0, 0};
    float min_depth = 0.0f;
    float max_depth = 1.0f;
    Eigen::Matrix4f view_from_world = Eigen::Matrix4f::Identity();
    Eigen::Matrix4f clip_from_view = Eigen::Matrix4f::Identity();
    Eigen::Vector3f world_position = Eigen::Vector3f::Zero();
    /// The camera's +Z in the world: the direction towards an orthographic camera.
    Eigen::Vector3f world_back = Eigen::Vector3f::UnitZ();
    bool orthographic = false;
    ClearColorConfig clear_color = ClearColorDefault{};
    float exposure = 1.0f;
    /// The camera carries `DrawnWhenRead`.
    bool drawn_when_read = false;
};

/// A resource: while the world holds it no camera draws, so every target
/// (the window's too) keeps the last picture drawn into it. A scene whose
/// textures are still loading is held so, rather than shown without them.
struct DrawingOnHold {};

/// The image a target draws into: an image target's, or the window's while a
/// `WindowImage` exists; none otherwise.
const app::Handle<Image>* resolve_target(const RenderTarget& target, const WindowImage* window) noexcept;

/// The physical size of the image a target draws into (the window's for a
/// window target); none when there is no such image.
std::optional<std::array<std::uint32_t, 2>> target_size(const app::World& world, const RenderTarget& target);

/// The active cameras whose target resolves to an image of the store, in
/// increasing order (ties in entity order). Fits each projection to its
/// viewport or target size first. Cameras drawing into nothing or into a
/// window that does not exist, and cameras of another render graph than the
/// core 3D one, are left out; none while `DrawingOnHold` is a resource.
void extract_views(app::World& world, std::vector<ExtractedView>& views);

/// Whether a camera on `camera_layers` draws an entity on `entity_layers`.
bool sees(const app::RenderLayers& camera_layers, const app::RenderLayers& entity_layers) noexcept;

}  // namespace render_platform::render
