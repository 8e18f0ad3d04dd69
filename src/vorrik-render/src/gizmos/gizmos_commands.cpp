/*
 * Queues gizmo shapes and gizmo setting changes on the client and applies them to the render
 * world. The draw methods append to `shapes` and the setters to `settings`; nothing reaches the
 * world until `GizmosSyncSystem::flush` turns both lists into commands. Setting changes go out one
 * command each, ahead of a single command that carries the whole shape batch. Applying the batch
 * stores it in the world as a resource, while applying a setting edits a resource that must
 * already be there.
 */
#include <vorrik_render/client_slots.hpp>

#include <zirivirid/gizmos/settings.hpp>

#include <render_platform/render/gizmos.hpp>

#include <vorrik_utils/overloaded.hpp>

#include <cmath>
#include <utility>

namespace vorrik_render::gizmos {

namespace {

namespace rr = render_platform::render;

/// (sin 45°, 0, 0, cos 45°) after `rotation`: the line drawing builds
/// capsules and cylinders along local y, the caller means local z.
Quat stand_on_z(const Quat& rotation) {
    // Both the sine and the cosine of 45°, so one constant serves every term. The identity
    // rotation gives (k, 0, 0, k), a quarter turn about x that carries local y onto z.
    constexpr float k = 0.70710677f;
    const auto [x, y, z, w] = rotation;
    return {w * k + x * k, y * k + z * k, z * k - y * k, w * k - x * k};
}

}  // namespace

// Limits a width to 0 through 50: -3 gives 0, 80 gives 50, and infinity gives 50. NaN has no place
// in that range and is handed back unchanged.
float clamp_line_width(float width) noexcept {
    if (std::isnan(width)) return width;
    return width < 0.0f ? 0.0f : (width > 50.0f ? 50.0f : width);
}

// Line width lives in the gizmo store's default config and the other settings in `GizmosSettings`,
// so it is handled first and returns early. If the resource concerned is missing, the change is
// dropped silently. The width is written as it comes; the clamping has already happened in
// `set_line_width`.
void GizmosSettingsCommand::apply(render_platform::app::World& world) {
    if (const auto* width = std::get_if<setting::LineWidth>(&setting)) {
        render_platform::app::Mut<rr::Gizmos> store = world.get_resource_mut<rr::Gizmos>();
        if (store) store->default_config().line_width = width->width;
        return;
    }
    render_platform::app::Mut<zirivirid::gizmos::GizmosSettings> settings =
        world.get_resource_mut<zirivirid::gizmos::GizmosSettings>();
    if (!settings) return;
    zirivirid::gizmos::GizmosSettings& target = *settings;
    // `std::visit` needs a handler for each alternative, which is why `LineWidth` has an empty one
    // although the branch above has already dealt with it.
    std::visit(vorrik_utils::Overloaded{
                   [&](const setting::DrawCollider& s) { target.draw_collider = s.on; },
                   [&](const setting::DrawConvexCollider& s) { target.draw_convex_collider = s.on; },
                   [&](const setting::DrawJoint& s) { target.draw_joint = s.on; },
                   [&](const setting::DrawSite& s) { target.draw_site = s.on; },
                   [&](const setting::ColliderColor& s) { target.collider_color = s.rgb; },
                   [&](const setting::JointColor& s) { target.joint_color = s.rgba; },
                   [](const setting::LineWidth&) {},
                   [&](const setting::JointSize& s) { target.joint_size = s.size; },
               },
               setting);
}

void GizmosCommands::draw_sphere(const Vec3& position, const Rgba& color, float radius) {
    shapes.push_back({Sphere{radius}, kIdentity, position, color});
}

// Takes full edge lengths and stores half extents: a size of (2, 4, 6) becomes (1, 2, 3).
void GizmosCommands::draw_cuboid(const Vec3& size, const Vec3& position, const Quat& rotation, const Rgba& color) {
    shapes.push_back({Cuboid{{size[0] / 2.0f, size[1] / 2.0f, size[2] / 2.0f}}, rotation, position, color});
}

// The shape lists its radius before the half height, the reverse of the parameters here. Both are
// floats, so a swap would compile unnoticed. The same holds for the cylinder.
void GizmosCommands::draw_capsule(const Vec3& position, const Quat& rotation, const Rgba& color, float half_height,
                                  float radius) {
    shapes.push_back({Capsule{radius, half_height}, stand_on_z(rotation), position, color});
}

void GizmosCommands::draw_cylinder(const Vec3& position, const Quat& rotation, const Rgba& color, float half_height,
                                   float radius) {
    shapes.push_back({Cylinder{radius, half_height}, stand_on_z(rotation), position, color});
}

// Width and height are stored in full, not halved as for the cuboid.
void GizmosCommands::draw_rect(const Vec3& position, const Quat& rotation, const Rgba& color, float width, float height) {
    shapes.push_back({Rect{width, height}, rotation, position, color});
}

void GizmosCommands::draw_grid(std::uint32_t x_count, std::uint32_t y_count, std::uint32_t z_count, const Vec3& spacing,
                               const Vec3& position, const Quat& rotation, const Rgba& color) {
    shapes.push_back({Grid{x_count, y_count, z_count, spacing}, rotation, position, color});
}

// Rays, lines and arrows carry their own points, so the pose beside them stays at identity and
// zero.
void GizmosCommands::draw_ray(const Vec3& start, const Vec3& vector, const Rgba& color) {
    shapes.push_back({Ray{start, vector}, kIdentity, {}, color});
}

void GizmosCommands::draw_line(const Vec3& start, const Vec3& end, const Rgba& color) {
    shapes.push_back({Line{start, end}, kIdentity, {}, color});
}

void GizmosCommands::draw_arrow(const Vec3& start, const Vec3& end, const Rgba& color) {
    shapes.push_back({Arrow{start, end}, kIdentity, {}, color});
}

// The pose travels inside the shape, so the outer one is left neutral; filling in both would state
// it twice. The caller has no say in the colour, which is fixed to opaque white.
void GizmosCommands::draw_axes(const Vec3& position, const Quat& rotation, float length) {
    shapes.push_back({Axes{length, rotation, position}, kIdentity, {}, {1.0f, 1.0f, 1.0f, 1.0f}});
}

void GizmosCommands::set_draw_site(bool on) { settings.emplace_back(setting::DrawSite{on}); }
void GizmosCommands::set_draw_joint(bool on) { settings.emplace_back(setting::DrawJoint{on}); }
void GizmosCommands::set_draw_collider(bool on) { settings.emplace_back(setting::DrawCollider{on}); }
void GizmosCommands::set_draw_convex_collider(bool on) { settings.emplace_back(setting::DrawConvexCollider{on}); }
void GizmosCommands::set_joint_size(float size) { settings.emplace_back(setting::JointSize{size}); }
void GizmosCommands::set_line_width(float width) { settings.emplace_back(setting::LineWidth{clamp_line_width(width)}); }
void GizmosCommands::set_joint_color(const Rgba& color) { settings.emplace_back(setting::JointColor{color}); }
void GizmosCommands::set_collider_color(const Vec3& color) { settings.emplace_back(setting::ColliderColor{color}); }

// Moves the whole batch into the world, so the command is spent after one call.
void GizmosCommands::apply(render_platform::app::World& world) { world.insert_resource(std::move(*this)); }

// Leaves both queues empty for the next sync. Settings yield a command per change, in the order
// they were made, so the last of several changes to one setting wins. The shape batch is sent even
// when it is empty.
void GizmosSyncSystem::flush(framework::state::ClientStateRegistry& states, command::CommandList& out) const {
    GizmosCommands& queued = states.expect_mut<GizmosCommands>();
    for (GizmosSettingsCommand& change : queued.settings) out.push_back(std::make_unique<GizmosSettingsCommand>(change));
    queued.settings.clear();
    auto sent = std::make_unique<GizmosCommands>();
    sent->shapes = std::exchange(queued.shapes, {});
    // A client that redraws its shapes before every sync queues as many again.
    queued.shapes.reserve(sent->shapes.size());
    out.push_back(std::move(sent));
}

}  // namespace vorrik_render::gizmos
