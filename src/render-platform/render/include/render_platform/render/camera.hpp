#pragma once

// Cameras. A `Camera` draws the entities whose render layers meet its own
// into its target, in increasing `order`; its `Projection` and
// `GlobalTransform` place the view. Cameras look down their local -Z with +Y
// up. Depth is reversed (1 at the near plane, 0 far away).

#include <render_platform/render/image.hpp>
#include <render_platform/render/projection.hpp>

#include <render_platform/app/handle.hpp>
#include <render_platform/app/transform.hpp>
#include <render_platform/app/visibility.hpp>

#include <Eigen/Core>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace render_platform::render {

/// A linear RGBA colour.
using Color = Eigen::Vector4f;

/// The window a camera draws into: the image of the `WindowImage` resource,
/// which the window shell shows; without that resource nothing is drawn.
struct WindowTarget {
    friend bool operator==(const WindowTarget&, const WindowTarget&) = default;
};
/// The image the window shows, kept at the window's physical size by the
/// window shell (a resource).
struct WindowImage {
    app::Handle<Image> image;
};
/// An image of `Assets<Image>` used as a colour target.
struct ImageTarget {
    app::Handle<Image> image;
    friend bool operator==(const ImageTarget& a, const ImageTarget& b) { return a.image == b.image; }
};
/// No target: the camera draws nothing.
struct NoTarget {
    friend bool operator==(const NoTarget&, const NoTarget&) = default;
};
using RenderTarget = std::variant<WindowTarget, ImageTarget, NoTarget>;

/// A sub-rectangle of the target in pixels, with its depth range.
struct Viewport {
    Eigen::Matrix<std::uint32_t, 2, 1> physical_position{0, 0};
    Eigen::Matrix<std::uint32_t, 2, 1> physical_size{0, 0};
    float min_depth = 0.0f;
    float max_depth = 1.0f;
};

/// What the camera clears its target to before drawing.
struct ClearColorDefault {};
struct ClearColorCustom {
    Color color;
};
struct ClearColorNone {};
using ClearColorConfig = std::variant<ClearColorDefault, ClearColorCustom, ClearColorNone>;

/// The clear colour of cameras whose config is `ClearColorDefault` (a resource).
struct ClearColor {
    Color color{0.168f, 0.168f, 0.168f, 1.0f};
};

/// Physical exposure of a view: the colour written is the scene's luminance
/// times 1 / (1.2 * 2^ev100), the photometric camera's exposure.
struct Exposure {
    float ev100 = 9.7f;
    float exposure() const noexcept;
};

struct Camera {
    using Required = app::Requires<Projection, app::Transform, app::Visibility, Exposure>;

    bool is_active = true;
    /// Cameras draw in increasing order; ties keep entity order.
    std::int32_t order = 0;
    RenderTarget target = WindowTarget{};
    std::optional<Viewport> viewport;
    ClearColorConfig clear_color = ClearColorDefault{};
};

/// The graph of the ordinary 3D cameras, which the render step draws.
inline constexpr std::string_view CORE_3D_GRAPH = "Core3d";

/// The graph of 2D cameras (the GUI's), which the 3D render step leaves alone.
inline constexpr std::string_view CORE_2D_GRAPH = "Core2d";

/// The schedule that draws a camera: cameras naming another one than
/// `CORE_3D_GRAPH` are left to the step that runs it. A camera without this
/// component is an ordinary 3D camera.
struct CameraRenderGraph {
    std::string label{CORE_3D_GRAPH};
    friend bool operator==(const CameraRenderGraph&, const CameraRenderGraph&) = default;
};

/// A camera drawing 3D meshes with a depth buffer.
struct Camera3d {
    using Required = app::Requires<Camera>;
    TextureUsages depth_texture_usages = TextureUsages::render_attachment;
};

/// A camera drawing 2D content (the GUI) over the 3D views; give it
/// `CameraRenderGraph{CORE_2D_GRAPH}` so the 3D render step leaves it alone.
struct Camera2d {
    using Required = app::Requires<Camera>;
};

}  // namespace render_platform::render
