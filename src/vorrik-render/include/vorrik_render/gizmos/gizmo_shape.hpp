#pragma once

// One queued gizmo shape and one gizmo setting change, as the client sends
// them. Every shape record has one size whatever its kind, so shape lists
// are plain contiguous arrays.

#include <vorrik_render/command.hpp>

#include <array>
#include <cstdint>
#include <variant>

namespace vorrik_render::gizmos {

using Vec3 = std::array<float, 3>;
/// x, y, z, w.
using Quat = std::array<float, 4>;
/// Linear RGBA.
using Rgba = std::array<float, 4>;

inline constexpr Quat kIdentity{0.0f, 0.0f, 0.0f, 1.0f};

struct Sphere {
    float radius = 0.0f;
};
struct Cuboid {
    Vec3 half_size{};
};
struct Cylinder {
    float radius = 0.0f;
    float half_height = 0.0f;
};
struct Capsule {
    float radius = 0.0f;
    float half_height = 0.0f;
};
struct Rect {
    float width = 0.0f;
    float height = 0.0f;
};
struct Grid {
    std::uint32_t x_count = 0;
    std::uint32_t y_count = 0;
    std::uint32_t z_count = 0;
    Vec3 spacing{};
};
struct Ray {
    Vec3 start{};
    Vec3 vector{};
};
struct Line {
    Vec3 start{};
    Vec3 end{};
};
struct Arrow {
    Vec3 start{};
    Vec3 end{};
};
/// Drawn red, green and blue; the shape's own colour is never read.
struct Axes {
    float length = 0.0f;
    Quat rotation = kIdentity;
    Vec3 position{};
};

/// The alternative's index is the shape's kind tag (Sphere 0 ... Axes 9).
using GizmoParams = std::variant<Sphere, Cuboid, Cylinder, Capsule, Rect, Grid, Ray, Line, Arrow, Axes>;

struct GizmoShape {
    GizmoParams params;
    Quat rotation = kIdentity;
    Vec3 position{};
    Rgba color{1.0f, 1.0f, 1.0f, 1.0f};

    std::uint32_t kind() const noexcept { return static_cast<std::uint32_t>(params.index()); }
};

namespace setting {
struct DrawCollider {
    bool on = false;
};
struct DrawConvexCollider {
    bool on = false;
};
struct DrawJoint {
    bool on = false;
};
struct DrawSite {
    bool on = false;
};
struct ColliderColor {
    Vec3 rgb{};
};
struct JointColor {
    Rgba rgba{};
};
/// Pixels, already clamped to 0..50.
struct LineWidth {
    float width = 0.0f;
};
struct JointSize {
    float size = 0.0f;
};
}  // namespace setting

/// The alternative's index is the change's tag (DrawCollider 0 ... JointSize 7).
using GizmosSetting = std::variant<setting::DrawCollider, setting::DrawConvexCollider, setting::DrawJoint, setting::DrawSite,
                                   setting::ColliderColor, setting::JointColor, setting::LineWidth, setting::JointSize>;

/// One setting change: written into the application's `GizmosSettings`, or
/// for the line width into the default gizmo group; a no-op when the
/// target is absent.
class GizmosSettingsCommand final : public command::SyncCommand {
public:
    explicit GizmosSettingsCommand(GizmosSetting setting) : setting(setting) {}
    void apply(render_platform::app::World& world) override;

    GizmosSetting setting;
};

/// The line width a gizmo setting may carry: below 0 is 0, above 50 is 50,
/// NaN stays NaN.
float clamp_line_width(float width) noexcept;

}  // namespace vorrik_render::gizmos
