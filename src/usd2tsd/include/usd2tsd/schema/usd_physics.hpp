#pragma once

// Mass properties of a rigid body and the physics scene's step and gravity.

#include "tarquen_scene_descriptor/world.hpp"
#include "tarquen_usd_scene/schema/body.hpp"
#include "tarquen_usd_scene/schema/scene.hpp"

namespace usd2tsd::schema::usd_physics {

/// Each part is taken only when valid; without a mass block all are absent.
tarquen_scene_descriptor::physics::Inertia link_inertia(const tarquen_usd_scene::UsdPhysicsBody& record);
/// The first physics scene's step rate and gravity: an unauthored direction
/// is minus the up axis, an unauthored magnitude 9.81 m/s² in the stage's
/// units (`metersPerUnit`, centimetres when unauthored). Nothing without a
/// physics scene.
void collect_physics_scene(const tarquen_usd_scene::UsdSceneData& scene_data, tarquen_scene_descriptor::World& world);

}  // namespace usd2tsd::schema::usd_physics
