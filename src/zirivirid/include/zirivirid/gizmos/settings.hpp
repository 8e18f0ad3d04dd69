#pragma once

// The switches, colours and sizes of the debug drawing (a resource), the
// scratch of the body drawings, the marker of the scenes drawn for, and the
// plug-in that installs the drawing systems.

#include <render_platform/app/app.hpp>

#include <array>
#include <cstdint>
#include <unordered_set>

namespace zirivirid::gizmos {

/// Every colour is sRGB components in 0..1; every drawing is off at start.
struct GizmosSettings {
    /// RGBA.
    std::array<float, 4> joint_color{1.0f, 1.0f, 0.0f, 1.0f};
    /// RGBA.
    std::array<float, 4> bounding_volume_color{0.0f, 1.0f, 1.0f, 1.0f};
    /// RGBA.
    std::array<float, 4> contact_color{0.0f, 0.0f, 1.0f, 1.0f};
    /// RGBA.
    std::array<float, 4> camera_frustum_color{0.0f, 1.0f, 1.0f, 1.0f};
    /// Length of a contact arrow per unit of contact force.
    float contact_scale = 0.1f;
    /// Length of a hinge (or unlimited slide) joint arrow.
    float joint_size = 1.0f;
    /// RGB of dynamic colliders, drawn opaque.
    std::array<float, 3> collider_color{0.0f, 128.0f / 255.0f, 0.0f};
    /// RGB of static colliders, drawn opaque.
    std::array<float, 3> static_collider_color{0.991f, 0.199f, 0.292f};
    /// Percentage of a perspective camera's depth range its frustum covers.
    float frustum_depth_percent = 1.0f;
    bool draw_axes = false;
    bool draw_collider = false;
    bool draw_static_collider = false;
    /// Mesh colliders drawn as their runtime convex hulls.
    bool draw_convex_collider = false;
    bool draw_joint = false;
    bool draw_hierarchy = false;
    /// Also switches the model's contact-force report on.
    bool draw_contacts = false;
    bool draw_init_bound = false;
    /// Also switches the broad phase's workspace and pair reports on.
    bool draw_collider_aabb = false;
    /// The next three also switch the broad phase's workspace report on.
    bool draw_bounding_volume = false;
    bool draw_bvh = false;
    bool draw_bp_grid = false;
    bool draw_velocity = false;
    bool draw_site = false;
    bool draw_camera_frustum = false;
};

/// Scratch sets of the collider-box drawing, kept so that their memory is reused.
struct DrawGizmosCache {
    std::unordered_set<std::uint64_t> touching_any;
    std::unordered_set<std::uint64_t> touching_plane;
};

/// A simulated scene whose world the body gizmos draw.
struct MultibodyGizmos {};

/// Installs `GizmosSettings` and `DrawGizmosCache` when absent, and the
/// drawing systems in the update schedule.
class MultibodyGizmosPlugin final : public render_platform::app::Plugin {
public:
    void build(render_platform::app::App& app) override;
};

}  // namespace zirivirid::gizmos
