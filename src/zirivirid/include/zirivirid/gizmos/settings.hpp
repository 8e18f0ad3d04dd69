#pragma once

// The switches, colours and sizes of the debug drawing (a resource), and the
// marker of the scenes it draws for.

#include <render_platform/app/app.hpp>

#include <array>

namespace zirivirid::gizmos {

struct GizmosSettings {
    /// RGBA, sRGB components in 0..1.
    std::array<float, 4> joint_color{1.0f, 1.0f, 0.0f, 1.0f};
    float joint_size = 1.0f;
    /// RGB.
    std::array<float, 3> collider_color{0.0f, 128.0f / 255.0f, 0.0f};
    bool draw_colliders = false;
    /// Mesh colliders drawn from their runtime convex hulls.
    bool draw_mesh_colliders_from_hulls = false;
    bool draw_joints = false;
    bool draw_sites = false;
    /// RGBA.
    std::array<float, 4> bounding_volume_color{0.0f, 1.0f, 0.0f, 0.5f};
    /// RGBA.
    std::array<float, 4> contact_color{0.7f, 0.9f, 0.9f, 1.0f};
};

/// A simulated scene whose worlds the gizmos draw.
struct MultibodyGizmos {};

/// Installs `GizmosSettings` when absent.
class MultibodyGizmosPlugin final : public render_platform::app::Plugin {
public:
    void build(render_platform::app::App& app) override { app.init_resource<GizmosSettings>(); }
};

}  // namespace zirivirid::gizmos
