/*
 * Spawns renderer lights from a scene's descriptor lights. For each entry,
 * SpawnLightsCommand::apply derives a local pose from position and direction, lets place choose
 * the parent and an optional tracker, and only then creates the entity and attaches the matching
 * renderer component. Since all checks come before the spawn, a rejected light leaves no
 * half-built entity behind, and the remaining entries still go through.
 */
#include <render_toolkit/spawn/light.hpp>

#include <render_toolkit/spawn/track.hpp>

#include <render_platform/render/light.hpp>
#include <tarquen_math/angles.hpp>

#include <vorrik_log/log.hpp>

#include <Eigen/Geometry>

#include <fmt/format.h>

#include <cmath>
#include <string>
#include <string_view>
#include <variant>

namespace render_toolkit::spawn::light {
namespace {

namespace tsd = tarquen_scene_descriptor::visual;
using render_platform::app::Entity;
using render_platform::app::GlobalTransform;
using render_platform::app::Transform;
using render_platform::app::World;

constexpr std::string_view kLogTarget = "render_toolkit::spawn::light";
constexpr float kMinDirectionLength = 1e-6f;

// For the cone angles, which are held in degrees here and in the descriptor but handed to the
// renderer in radians: 85 degrees become about 1.484.
float radians(float degrees) { return degrees * tarquen_math::kDegree; }

Eigen::Vector3f linear_rgb(const std::array<float, 3>& color) { return {color[0], color[1], color[2]}; }

/// How a light is named in messages.
std::string light_label(const tsd::Light& light, Entity owner, std::size_t index) {
    if (light.name) return fmt::format("\"{}\"", *light.name);
    // The index starts at zero and counts skipped entries too, so it matches the position in the
    // owner's list.
    return fmt::format("#{} of {}", index, owner);
}

/// Inserts the renderer light of `light` into `entity`.
void insert_renderer_light(World& world, Entity entity, const tsd::Light& light, bool shadows) {
    namespace render = render_platform::render;
    const Eigen::Vector3f color = linear_rgb(light.color);
    // Directional, point and spot lights are matched by type, and any other kind ends up as an
    // area light in the last branch. A new descriptor kind with the same fields would compile and
    // land there unnoticed, so give it a branch of its own.
    std::visit(
        [&](const auto& kind) {
            using K = std::decay_t<decltype(kind)>;
            if constexpr (std::is_same_v<K, tsd::DirectionalLightDesc>) {
                render::DirectionalLight out;
                out.color = color;
                out.illuminance = kind.illuminance;
                out.shadows_enabled = shadows;
                out.shadow_depth_bias = kShadowDepthBias;
                out.shadow_normal_bias = kShadowNormalBias;
                // The cascades go in as a second component beside the light, with the default
                // minimum distance.
                world.insert(entity, out, cascade_config());
            } else if constexpr (std::is_same_v<K, tsd::PointLightDesc>) {
                render::PointLight out;
                out.color = color;
                out.intensity = kind.intensity;
                out.range = kind.range;
                out.radius = kind.radius;
                out.shadows_enabled = shadows;
                out.shadow_depth_bias = kPointShadowDepthBias;
                out.shadow_normal_bias = kPointShadowNormalBias;
                out.shadow_map_near_z = kind.shadow_map_near_z;
                world.insert(entity, out);
            } else {
                render::SpotLight out;
                out.color = color;
                out.range = kind.range;
                out.radius = 0.0f;
                out.shadows_enabled = shadows;
                out.shadow_depth_bias = kShadowDepthBias;
                out.shadow_normal_bias = kShadowNormalBias;
                out.shadow_map_near_z = kind.shadow_map_near_z;
                if constexpr (std::is_same_v<K, tsd::SpotLightDesc>) {
                    out.intensity = kind.intensity;
                    out.outer_angle = radians(kind.outer_angle);
                    out.inner_angle = radians(kind.inner_angle);
                } else {
                    // No area lights in the renderer: a wide spot of about the same power.
                    out.intensity = kind.intensity * 5.0f * tarquen_math::kPi;
                    // The cones are fixed, whatever the area light's shape. An intensity of 100
                    // becomes 100 x 5 pi, about 1571.
                    out.outer_angle = radians(kRectOuterAngleDeg);
                    out.inner_angle = radians(kRectInnerAngleDeg);
                }
                world.insert(entity, out);
            }
        },
        light.type_.value);
}

/// Where a light goes: its transform, parent and tracking.
struct Placement {
    // Relative to `parent`, not to the world.
    Transform transform;
    Entity parent;
    // Empty for a fixed light, which moves with its parent alone.
    std::optional<camera::Track> track;
};

// Returns none after logging the reason, so the caller only has to move on to the next light.
std::optional<Placement> place(const SpawnLightsCommand& command, World& world, const tsd::Light& light, Entity owner,
                               const Transform& local, const std::string& label) {
    if (!world.is_alive(owner)) {
        vorrik_log::error(kLogTarget, "Light {} skipped: its owner {} does not exist", label, owner);
        return std::nullopt;
    }
    // A fixed light becomes a child of its owner and needs neither the root nor any global
    // placement, so a dead root does not stop it.
    if (std::holds_alternative<tsd::TrackMode::Fixed>(light.mode.value)) return Placement{local, owner, std::nullopt};

    camera::Track track;
    // The descriptor position doubles as the tracker's offset, besides already being the
    // translation in `local`.
    track.offset = light.position;
    if (const auto* body = std::get_if<tsd::TrackMode::TargetBody>(&light.mode.value)) {
        const auto found = command.bodies.find(body->value);
        if (found == command.bodies.end()) {
            vorrik_log::error(kLogTarget, "Light {} skipped: target body \"{}\" not found", label, body->value);
            return std::nullopt;
        }
        // With `follow` set, the owner carries the light, the offset turns with the owner, and the
        // named body is what it looks at.
        track.follow = owner;
        track.target = found->second;
    } else {
        // Without `follow`, the target is itself the entity being followed, and its rotation is
        // ignored.
        track.target = owner;
    }
    if (!world.is_alive(command.root)) {
        vorrik_log::error(kLogTarget, "Light {} skipped: the instance root {} does not exist", label, command.root);
        return std::nullopt;
    }
    // Walks the local transforms up the parent chain, so an owner spawned earlier in this frame
    // already gives the right pose.
    const std::optional<Transform> global = camera::get_global_transform(local, owner, world);
    // An identity transform placed under the root yields the root's own world pose. Take
    // unrotated, unscaled entities with the root at (0, 2, 0), its child the owner at (1, 0, 0)
    // and the light at (0, 0, 3): the light's world position is (1, 2, 3), and relative to the
    // root it is (1, 0, 3).
    const std::optional<Transform> root = camera::get_global_transform(Transform{}, command.root, world);
    if (!global || !root) {
        vorrik_log::error(kLogTarget, "Light {} skipped: its owner {} or the root {} has no placement", label, owner,
                          command.root);
        return std::nullopt;
    }
    // A child of the root: placed where the owner puts it, whatever the root's own offset.
    return Placement{camera::relative_to(GlobalTransform::from(*root), *global), command.root, track};
}

}  // namespace

render_platform::render::CascadeShadowConfig cascade_config(float minimum_distance) {
    render_platform::render::CascadeShadowConfig config;
    // The bounds are appended below, so entries from a default config would otherwise stay in
    // front of them.
    config.bounds.clear();
    const float ratio = kCascadeMaximumDistance / kCascadeFirstFarBound;
    for (int i = 0; i < kCascadeCount; ++i) {
        // Runs from 0 to 1 over the cascades, which needs a count of at least two to avoid
        // dividing by zero. With a ratio of 150 / 10 = 15 the bounds come to about 10, 24.7, 60.8
        // and 150.
        const float t = static_cast<float>(i) / static_cast<float>(kCascadeCount - 1);
        config.bounds.push_back(kCascadeFirstFarBound * std::pow(ratio, t));
    }
    // Sets the last bound exactly, free of the rounding in pow.
    config.bounds.back() = kCascadeMaximumDistance;
    config.minimum_distance = minimum_distance;
    config.overlap_proportion = kCascadeOverlapProportion;
    return config;
}

std::optional<Transform> get_light_transform(const tsd::Light& light) {
    const float length = light.direction.norm();
    // Written as a negated comparison so that a NaN length is refused as well, which `length <=
    // kMinDirectionLength` would let through.
    if (!(length > kMinDirectionLength)) return std::nullopt;
    Transform transform = Transform::from_translation(light.position);
    // A direction of (0, 0, -1) gives the identity. Only the axis is determined, so the roll
    // around it is whatever the shortest rotation produces.
    transform.rotation = Eigen::Quaternionf::FromTwoVectors(-Eigen::Vector3f::UnitZ(), light.direction / length);
    return transform;
}

void SpawnLightsCommand::apply(World& world) {
    for (const auto& [owner, entries] : lights) {
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const tsd::Light& light = entries[i].light;
            const std::string label = light_label(light, owner, i);
            const std::optional<Transform> local = get_light_transform(light);
            if (!local) {
                vorrik_log::error(kLogTarget, "Light {} skipped: its direction ({}, {}, {}) has no length", label,
                                  light.direction.x(), light.direction.y(), light.direction.z());
                continue;
            }
            const std::optional<Placement> placement = place(*this, world, light, owner, *local, label);
            if (!placement) continue;
            const Entity entity = world.spawn(placement->transform, entries[i].layers);
            // Both the instance and the light itself must allow shadows.
            insert_renderer_light(world, entity, light, shadows && light.cast_shadows);
            // The tracker is added only for lights parented to the root; a fixed light has none.
            if (placement->track) world.insert(entity, *placement->track);
            world.set_parent(entity, placement->parent);
        }
    }
}

// Takes colour and brightness from the scene; any other field keeps the renderer's default and not
// the value of the light being replaced.
void update_ambient_light(const tsd::AmbientLight& ambient, render_platform::app::Commands& commands) {
    render_platform::render::AmbientLight light;
    light.color = linear_rgb(ambient.color);
    light.brightness = ambient.brightness;
    commands.insert_resource(light);
}

}  // namespace render_toolkit::spawn::light
