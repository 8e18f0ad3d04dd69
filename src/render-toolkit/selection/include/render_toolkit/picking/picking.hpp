#pragma once

// Pointer picking of meshes. Every pre-update a ray from the cursor through
// the camera under it (the hovered viewport's camera in the editor, else the
// active window camera whose image holds the cursor) is tested against the
// CPU positions and indices of every pickable mesh: a bounding sphere first,
// then each triangle; the nearest hit is the hovered entity. A press of a
// button over an entity sends a `PointerEvent<Press>`; its release over the
// same entity a `PointerEvent<Click>`. Nothing is hovered while the GUI wants
// the pointer. A mesh entity is pickable unless it carries `Pickable` with
// `enabled` off, or is hidden, or lies on no render layer of the camera.
//
// PreUpdate sets, in order: `PickSet::ProcessInput`, `PickSet::Hover`
// ("render_toolkit::picking::update_hover" and the events),
// `PickSet::PostHover`, `PickSet::Last`.

#include <render_platform/app/entity.hpp>
#include <render_platform/app/plugin.hpp>
#include <render_platform/window/keys.hpp>

#include <Eigen/Core>

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace render_toolkit::picking {

namespace PickSet {
inline constexpr std::string_view ProcessInput = "render_toolkit::picking::PickSet::ProcessInput";
inline constexpr std::string_view Hover = "render_toolkit::picking::PickSet::Hover";
inline constexpr std::string_view PostHover = "render_toolkit::picking::PickSet::PostHover";
inline constexpr std::string_view Last = "render_toolkit::picking::PickSet::Last";
}  // namespace PickSet

/// Which pointer an entity stands for (a component of the pointer's entity).
struct PointerId {
    enum class Kind : std::uint8_t { Mouse, Touch, Custom };
    Kind kind = Kind::Mouse;
    std::uint64_t id = 0;
    friend bool operator==(const PointerId&, const PointerId&) = default;
};

/// Where a pointer is: the camera whose image it is over and its position
/// there, in logical pixels from the image's top left.
struct Location {
    render_platform::app::Entity camera = render_platform::app::Entity::PLACEHOLDER;
    Eigen::Vector2f position = Eigen::Vector2f::Zero();
};

/// A component of the pointer's entity; none while it is over no camera.
struct PointerLocation {
    std::optional<Location> location;
};

enum class PointerButton : std::uint8_t { Primary, Secondary, Middle };

/// Opts a mesh out of picking (`enabled` off).
struct Pickable {
    bool enabled = true;
};

/// The pointer's relation to a pickable entity (a component the picking
/// keeps on every pickable mesh).
enum class Interaction : std::uint8_t { None, Hovered, Pressed };
struct PickingInteraction {
    Interaction state = Interaction::None;
    friend bool operator==(const PickingInteraction&, const PickingInteraction&) = default;
};

/// A button went down over the target.
struct Press {
    PointerButton button = PointerButton::Primary;
};
/// A button went up over the target it went down on.
struct Click {
    PointerButton button = PointerButton::Primary;
};

/// A pointer event with payload `E` aimed at `target`.
template <class E>
struct PointerEvent {
    PointerId pointer_id;
    Location pointer_location;
    render_platform::app::Entity target = render_platform::app::Entity::PLACEHOLDER;
    E event;
};

/// The nearest hit of the ray `origin + t direction` (t > 0, `direction` of
/// unit length) with a triangle of `positions` and `indices` placed by
/// `world_from_mesh`: its distance, or none.
std::optional<float> ray_mesh_distance(const Eigen::Vector3f& origin, const Eigen::Vector3f& direction,
                                       const Eigen::Matrix4f& world_from_mesh, std::span<const Eigen::Vector3f> positions,
                                       std::span<const std::uint32_t> indices, const Eigen::Vector4f& bounding_sphere);

/// Orders the `PickSet`s in pre-update, after the GUI's new frame.
void configure_pick_sets(render_platform::app::App& app);

/// The centre (xyz) and radius (w) of a sphere holding every position.
Eigen::Vector4f bounding_sphere(std::span<const Eigen::Vector3f> positions);

/// Spawns the mouse's pointer entity, registers the press and click events
/// and adds the hover step.
class PickingPlugin final : public render_platform::app::Plugin {
public:
    void build(render_platform::app::App& app) override;
};

}  // namespace render_toolkit::picking
