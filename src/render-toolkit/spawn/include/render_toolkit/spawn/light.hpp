#pragma once

// Turning a scene instance's descriptor lights into renderer lights.
// Directional lights get cascaded shadows; rectangular area lights, which
// the renderer lacks, become wide spot lights.

#include <render_platform/app/commands.hpp>
#include <render_platform/app/entity.hpp>
#include <render_platform/app/render_layers.hpp>
#include <render_platform/app/transform.hpp>
#include <render_platform/app/world.hpp>
#include <render_platform/render/light.hpp>

#include <tarquen_scene_descriptor/visual/light.hpp>
#include <tarquen_scene_descriptor/visual/settings.hpp>

#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace render_toolkit::spawn::light {

/// One descriptor light and the render layers it is shown on.
struct LightEntry {
    tarquen_scene_descriptor::visual::Light light;
    render_platform::app::RenderLayers layers;
};

/// A command: spawns one light entity per listed light of one scene instance.
/// A light whose direction is (nearly) zero, a `TargetBody` light naming an
/// unknown body, and a light whose owner is gone are skipped with an error
/// naming the light.
struct SpawnLightsCommand {
    /// Each owner (for instance the link entity that carries the lights).
    std::map<render_platform::app::Entity, std::vector<LightEntry>> lights;
    /// The instance's body entities by name, for `TargetBody` lights.
    std::unordered_map<std::string, render_platform::app::Entity> bodies;
    /// The instance root; tracking lights are its children.
    render_platform::app::Entity root = render_platform::app::Entity::PLACEHOLDER;
    /// Whether the instance's lights may cast shadows at all.
    bool shadows = true;

    void apply(render_platform::app::World& world);
};

/// Directional shadow cascades.
inline constexpr int kCascadeCount = 4;
inline constexpr float kCascadeMinimumDistance = 0.01f;
inline constexpr float kCascadeMaximumDistance = 150.0f;
inline constexpr float kCascadeFirstFarBound = 10.0f;
inline constexpr float kCascadeOverlapProportion = 0.2f;

/// Four cascades whose far bounds grow geometrically from the first bound to
/// the maximum, starting at `minimum_distance`.
render_platform::render::CascadeShadowConfig cascade_config(float minimum_distance = kCascadeMinimumDistance);

/// Shadow biases of directional and spot lights, and of point lights.
inline constexpr float kShadowDepthBias = 0.02f;
inline constexpr float kShadowNormalBias = 1.8f;
inline constexpr float kPointShadowDepthBias = 0.08f;
inline constexpr float kPointShadowNormalBias = 0.6f;

/// An area light becomes a spot light of intensity x 5 pi with these cones.
inline constexpr float kRectOuterAngleDeg = 85.0f;
inline constexpr float kRectInnerAngleDeg = 80.0f;

/// The light's local transform: translation `position`, the shortest
/// rotation taking -Z onto the normalised `direction`, unit scale; none for
/// a direction of length at most 1e-6.
std::optional<render_platform::app::Transform> get_light_transform(const tarquen_scene_descriptor::visual::Light& light);

/// Queues the replacement of the renderer's ambient light by the scene's.
void update_ambient_light(const tarquen_scene_descriptor::visual::AmbientLight& ambient,
                          render_platform::app::Commands& commands);

}  // namespace render_toolkit::spawn::light
