#pragma once

// A USD scene held in memory: records and world matrices set by prim path,
// with a builder so that a case reads as a few lines.

#include "usd2tsd/convert.hpp"
#include "usd2tsd/error.hpp"
#include "usd2tsd/source.hpp"

#include <Eigen/Core>
#include <Eigen/Geometry>

#include <algorithm>
#include <map>
#include <stdexcept>

namespace usd2tsd::testing {

namespace tus = tarquen_usd_scene;

class MemoryUsdScene final : public UsdSceneSource {
public:
    MemoryUsdScene() { scene_data.up_axis = "Y"; }

    /// A rigid body with mass 1 and unit inertia at a translation.
    tus::UsdPhysicsBody& body(const std::string& path, Eigen::Vector3d at = Eigen::Vector3d::Zero()) {
        add_prim(path);
        tus::UsdPhysicsBody record;
        record.mass = tus::UsdPhysicsMass{};
        record.mass->mass = 1.0;
        record.mass->diagonal_inertia = std::array<double, 3>{1, 1, 1};
        translate(path, at);
        return bodies[path] = record;
    }
    tus::UsdPhysicsJoint& joint(const std::string& path, tus::UsdPhysicsJointKind kind, std::optional<std::string> body0,
                                std::optional<std::string> body1) {
        add_prim(path);
        tus::UsdPhysicsJoint record;
        record.kind = std::move(kind);
        record.path = path;
        record.body0 = std::move(body0);
        record.body1 = std::move(body1);
        return joints[path] = record;
    }
    /// A geometric prim of `kind`, visible, without binding or collision.
    tus::UsdGeometry& geometry(const std::string& path, tus::UsdGeometryKind kind) {
        add_prim(path);
        tus::UsdGeometry record;
        record.path = path;
        record.kind = std::move(kind);
        return geometries[path] = record;
    }
    tus::UsdMaterial& material(const std::string& path) {
        add_prim(path);
        tus::UsdMaterial record;
        record.path = path;
        return materials[path] = record;
    }
    /// World matrix scaling by `scale`, then rotating by `rotation`, then moving to `at`.
    void place(const std::string& path, const Eigen::Vector3d& at, const Eigen::Vector3d& scale,
               const Eigen::Quaterniond& rotation = Eigen::Quaterniond::Identity()) {
        usd_reader::Matrix4d matrix = usd_reader::Matrix4d::Identity();
        // Row vectors: p' = p S R + t.
        const Eigen::Matrix3d linear = scale.asDiagonal() * rotation.toRotationMatrix().transpose();
        matrix.block<3, 3>(0, 0) = linear;
        matrix.block<1, 3>(3, 0) = at.transpose();
        matrices[path] = matrix;
    }
    void translate(const std::string& path, const Eigen::Vector3d& at) {
        usd_reader::Matrix4d matrix = usd_reader::Matrix4d::Identity();
        matrix.block<1, 3>(3, 0) = at.transpose();  // row vectors: translation in the last row
        matrices[path] = matrix;
    }
    void add_prim(const std::string& path) {
        if (std::find(prims.begin(), prims.end(), path) == prims.end()) prims.push_back(path);
    }

    const std::filesystem::path& canonical_path() const override { return path_; }
    std::vector<std::string> prim_paths() const override { return prims; }
    std::vector<tus::UsdDiagnostic> composition_diagnostics() const override { return diagnostics; }
    tus::UsdSceneData read_scene_data(tus::UsdSchemaReadContext&) const override { return scene_data; }
    std::optional<tus::UsdPhysicsBody> read_body(std::string_view prim, tus::UsdSchemaReadContext& context) const override {
        record_unsupported(prim, context);
        return find(bodies, prim);
    }
    std::optional<tus::UsdPhysicsJoint> read_joint(std::string_view prim, tus::UsdSchemaReadContext&) const override {
        return find(joints, prim);
    }
    std::optional<tus::UsdMaterial> read_material(std::string_view prim, tus::UsdSchemaReadContext&) const override {
        return find(materials, prim);
    }
    std::optional<tus::UsdGeometry> read_geometry(std::string_view prim, tus::UsdSchemaReadContext&) const override {
        return find(geometries, prim);
    }
    usd_reader::Matrix4d world_matrix(std::string_view prim) const override {
        const auto found = matrices.find(std::string(prim));
        return found == matrices.end() ? usd_reader::Matrix4d::Identity() : found->second;
    }

    std::vector<std::string> prims;
    std::map<std::string, tus::UsdPhysicsBody> bodies;
    std::map<std::string, tus::UsdPhysicsJoint> joints;
    std::map<std::string, tus::UsdGeometry> geometries;
    std::map<std::string, tus::UsdMaterial> materials;
    std::map<std::string, usd_reader::Matrix4d> matrices;
    /// Unsupported attributes each body read reports, by prim.
    std::map<std::string, std::vector<std::string>> unsupported;
    tus::UsdSceneData scene_data;
    std::vector<tus::UsdDiagnostic> diagnostics;

private:
    template <class Record>
    static std::optional<Record> find(const std::map<std::string, Record>& records, std::string_view prim) {
        const auto found = records.find(std::string(prim));
        if (found == records.end()) return std::nullopt;
        return found->second;
    }
    void record_unsupported(std::string_view prim, tus::UsdSchemaReadContext& context) const {
        const auto found = unsupported.find(std::string(prim));
        if (found == unsupported.end()) return;
        for (const auto& attribute : found->second)
            context.record_unsupported_authored_attr(tus::PrimRef(prim), "PhysicsJoint", attribute);
    }

    std::filesystem::path path_{"/mem/scene.usda"};
};

/// The conversion of `scene` as the file "scene.usda".
inline convert::CompiledUsd run(const MemoryUsdScene& scene) { return convert::convert(scene, "scene.usda"); }

/// The text of the conversion's error, "no error" when it succeeds.
inline std::string error_of(const MemoryUsdScene& scene) {
    try {
        run(scene);
    } catch (const ConvertError& error) {
        return error.what();
    }
    return "no error";
}

}  // namespace usd2tsd::testing
