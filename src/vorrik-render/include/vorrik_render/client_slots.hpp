#pragma once

// Client states and systems without a header of their own: the control
// ids and the gizmo commands with their system. The camera, input, capture
// and widget states are included from their own headers.

#include <vorrik_render/camera/camera_state.hpp>
#include <vorrik_render/capture/captures.hpp>
#include <vorrik_render/command.hpp>
#include <vorrik_render/gizmos/gizmo_shape.hpp>
#include <vorrik_render/input/input.hpp>
#include <vorrik_render/widget/widgets.hpp>

#include <cstdint>
#include <optional>
#include <vector>

namespace vorrik_render {

namespace gui {
/// The next inspector control id.
struct CtrlIdState {
    std::uint64_t next = 0;
};
}  // namespace gui

namespace gizmos {
/// Gizmo setting changes and shapes drawn since the last sync (the client
/// state); the shapes of one sync (the command, whose settings are empty);
/// the shapes the service draws every frame until the next sync (the
/// service's resource).
class GizmosCommands final : public command::SyncCommand {
public:
    std::vector<GizmoShape> shapes;
    std::vector<GizmosSettingsCommand> settings;

    void draw_sphere(const Vec3& position, const Rgba& color, float radius);
    void draw_cuboid(const Vec3& size, const Vec3& position, const Quat& rotation, const Rgba& color);
    void draw_capsule(const Vec3& position, const Quat& rotation, const Rgba& color, float half_height, float radius);
    void draw_cylinder(const Vec3& position, const Quat& rotation, const Rgba& color, float half_height, float radius);
    void draw_rect(const Vec3& position, const Quat& rotation, const Rgba& color, float width, float height);
    void draw_grid(std::uint32_t x_count, std::uint32_t y_count, std::uint32_t z_count, const Vec3& spacing,
                   const Vec3& position, const Quat& rotation, const Rgba& color);
    void draw_ray(const Vec3& start, const Vec3& vector, const Rgba& color);
    void draw_line(const Vec3& start, const Vec3& end, const Rgba& color);
    void draw_arrow(const Vec3& start, const Vec3& end, const Rgba& color);
    void draw_axes(const Vec3& position, const Quat& rotation, float length);
    void set_draw_site(bool on);
    void set_draw_joint(bool on);
    void set_draw_collider(bool on);
    void set_draw_convex_collider(bool on);
    void set_joint_size(float size);
    /// Stored clamped to 0..50.
    void set_line_width(float width);
    void set_joint_color(const Rgba& color);
    void set_collider_color(const Vec3& color);

    /// Becomes the service's list of shapes, replacing the earlier one.
    void apply(render_platform::app::World& world) override;
};

/// At every sync: each setting change as its own command, then one command
/// with the shapes, also when there are none (which clears the window's).
struct GizmosSyncSystem final : framework::system::ClientSystem {
    void flush(framework::state::ClientStateRegistry& states, command::CommandList& out) const override;
};
}  // namespace gizmos

}  // namespace vorrik_render
