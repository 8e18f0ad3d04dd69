#pragma once

// What the conversion reads of a stage: for every prim, with a fresh read
// context, the body, joint, material and geometry records; then the scene data.

#include "tarquen_usd_scene/schema/body.hpp"
#include "tarquen_usd_scene/schema/geometry.hpp"
#include "tarquen_usd_scene/schema/joint.hpp"
#include "tarquen_usd_scene/schema/material.hpp"
#include "tarquen_usd_scene/schema/scene.hpp"

#include <string>
#include <vector>

namespace tarquen_usd_scene::testing {

struct PrimRecords {
    std::string path;
    std::optional<UsdPhysicsBody> body;
    std::optional<UsdPhysicsJoint> joint;
    std::optional<UsdGeometry> geometry;
    std::optional<UsdMaterial> material;
    UsdSchemaReadContext context;
    bool operator==(const PrimRecords&) const = default;
};

struct StageRecords {
    UsdSceneData scene;
    UsdSchemaReadContext scene_context;
    std::vector<PrimRecords> prims;
};

// The conversion's reading pattern: each prim with a fresh read context.
inline StageRecords read_all(const UsdStage& stage) {
    StageRecords out;
    for (const auto& prim : stage.prims()) {
        PrimRecords r;
        r.path = prim.path();
        r.body = UsdPhysicsBody::read(stage, prim.path(), r.context);
        r.joint = UsdPhysicsJoint::read(stage, prim.path(), r.context);
        r.material = UsdMaterial::read(stage, prim.path(), r.context);
        r.geometry = UsdGeometry::read(stage, prim.path(), r.context);
        out.prims.push_back(std::move(r));
    }
    out.scene = UsdSceneData::read(stage, out.scene_context);
    return out;
}

}  // namespace tarquen_usd_scene::testing
