#pragma once

// Mass properties of a rigid body and the physics scene's step and gravity.

#include "tarquen_scene_descriptor/world.hpp"
#include "tarquen_usd_scene/schema/body.hpp"
#include "tarquen_usd_scene/schema/scene.hpp"

namespace usd2tsd::schema::usd_physics {

/// Each part is taken only when valid; without a mass block all are absent.
tarquen_scene_descriptor::physics::Inertia link_inertia(const tarquen_usd_scene::UsdPhysicsBody& record);
void collect_physics_scene(const tarquen_usd_scene::UsdSceneData& scene_data, tarquen_scene_descriptor::World& world);

}  // namespace usd2tsd::schema::usd_physics
