/*
 * Declares the read-only questions a conversion puts to a scene, and an implementation that
 * forwards them to one stage it owns. convert() takes the composition diagnostics and the
 * scene-wide data first, then offers each listed prim path to the body, joint, material and
 * geometry readers. Those calls share a context that collects entries, which the caller passes on
 * to its own diagnostics. world_matrix stands apart from them, as it takes no context.
 */
#pragma once

// What the conversion asks of a USD stage, behind one interface so that its
// rules run on stages opened from files and on scenes built in memory.

#include "tarquen_usd_scene/diagnostic.hpp"
#include "tarquen_usd_scene/schema/body.hpp"
#include "tarquen_usd_scene/schema/geometry.hpp"
#include "tarquen_usd_scene/schema/joint.hpp"
#include "tarquen_usd_scene/schema/material.hpp"
#include "tarquen_usd_scene/schema/read_context.hpp"
#include "tarquen_usd_scene/schema/scene.hpp"
#include "tarquen_usd_scene/stage.hpp"
#include "usd_reader/matrix.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace usd2tsd {

class UsdSceneSource {
public:
    virtual ~UsdSceneSource() = default;

    // Returned by reference, so an implementation must keep the path itself for as long as callers
    // may use it.
    virtual const std::filesystem::path& canonical_path() const = 0;
    /// Prim paths in traversal order.
    virtual std::vector<std::string> prim_paths() const = 0;
    virtual std::vector<tarquen_usd_scene::UsdDiagnostic> composition_diagnostics() const = 0;
    // Takes no prim, as it covers the whole scene, such as the articulations that convert()
    // registers before it resolves joints.
    virtual tarquen_usd_scene::UsdSceneData read_scene_data(tarquen_usd_scene::UsdSchemaReadContext& context) const = 0;
    // An empty result is an ordinary answer, not an error: the collector tries each prim with all
    // four readers and keeps only what comes back filled.
    virtual std::optional<tarquen_usd_scene::UsdPhysicsBody> read_body(
        std::string_view prim, tarquen_usd_scene::UsdSchemaReadContext& context) const = 0;
    virtual std::optional<tarquen_usd_scene::UsdPhysicsJoint> read_joint(
        std::string_view prim, tarquen_usd_scene::UsdSchemaReadContext& context) const = 0;
    virtual std::optional<tarquen_usd_scene::UsdMaterial> read_material(
        std::string_view prim, tarquen_usd_scene::UsdSchemaReadContext& context) const = 0;
    virtual std::optional<tarquen_usd_scene::UsdGeometry> read_geometry(
        std::string_view prim, tarquen_usd_scene::UsdSchemaReadContext& context) const = 0;
    /// The prim's world matrix; throws for a bad path.
    virtual usd_reader::Matrix4d world_matrix(std::string_view prim) const = 0;
};

/// The source of an opened stage and the schema readers.
class StageSceneSource final : public UsdSceneSource {
public:
    // Takes the stage by value and moves it in, so the source becomes its owner and a caller can
    // hand over a freshly opened temporary.
    explicit StageSceneSource(tarquen_usd_scene::UsdStage stage) : stage_(std::move(stage)) {}

    // The reference is valid only while this source lives.
    const tarquen_usd_scene::UsdStage& stage() const { return stage_; }

    const std::filesystem::path& canonical_path() const override { return stage_.path(); }
    std::vector<std::string> prim_paths() const override;
    std::vector<tarquen_usd_scene::UsdDiagnostic> composition_diagnostics() const override {
        return stage_.diagnostics();
    }
    tarquen_usd_scene::UsdSceneData read_scene_data(tarquen_usd_scene::UsdSchemaReadContext& context) const override {
        return tarquen_usd_scene::UsdSceneData::read(stage_, context);
    }
    std::optional<tarquen_usd_scene::UsdPhysicsBody> read_body(
        std::string_view prim, tarquen_usd_scene::UsdSchemaReadContext& context) const override {
        return tarquen_usd_scene::UsdPhysicsBody::read(stage_, prim, context);
    }
    std::optional<tarquen_usd_scene::UsdPhysicsJoint> read_joint(
        std::string_view prim, tarquen_usd_scene::UsdSchemaReadContext& context) const override {
        return tarquen_usd_scene::UsdPhysicsJoint::read(stage_, prim, context);
    }
    std::optional<tarquen_usd_scene::UsdMaterial> read_material(
        std::string_view prim, tarquen_usd_scene::UsdSchemaReadContext& context) const override {
        return tarquen_usd_scene::UsdMaterial::read(stage_, prim, context);
    }
    std::optional<tarquen_usd_scene::UsdGeometry> read_geometry(
        std::string_view prim, tarquen_usd_scene::UsdSchemaReadContext& context) const override {
        return tarquen_usd_scene::UsdGeometry::read(stage_, prim, context);
    }
    // Looks the prim up again on each call; nothing is cached here.
    usd_reader::Matrix4d world_matrix(std::string_view prim) const override {
        return stage_.world_transform(stage_.prim_at(prim));
    }

private:
    tarquen_usd_scene::UsdStage stage_;
};

}  // namespace usd2tsd
