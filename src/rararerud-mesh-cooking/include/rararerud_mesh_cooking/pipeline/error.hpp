/*
 * Carries a cooking failure as a typed case together with its finished message. Whoever detects
 * the failure fills in a case struct and throws; the constructor renders the text for the base
 * class and keeps the case. A catcher can therefore print the error, or visit value() and branch
 * on the data.
 */
#pragma once

#include <tarquen_scene_descriptor/assets/mesh_asset.hpp>
#include <tarquen_scene_descriptor/multibody/geom.hpp>
#include <vorrik_utils/error.hpp>

#include <Eigen/Core>

#include <string>
#include <variant>

namespace rararerud_mesh_cooking::pipeline::error {

namespace assets = tarquen_scene_descriptor::assets;

/// Every failure of registering and cooking meshes, with its fixed text.
class MeshCookingError : public vorrik_utils::Error {
public:
    struct UnregisteredSource {
        std::string source;
    };
    struct ConflictingSourceConfig {
        std::string source;
    };
    struct CanonicalizeFailed {
        std::string source;
        std::string submesh;
        std::string message;
    };
    // The id is the request's canonical mesh index when the cooking loop inserts hulls, not a
    // position in the request list.
    struct InvalidCookedHulls {
        std::size_t mesh_id;
        std::string message;
    };
    struct NonFiniteMeshScale {
        std::string source;
        Eigen::Vector3f scale;
    };
    struct IncompatibleGeomPolicy {
        tarquen_scene_descriptor::multibody::geom::ShapeType shape;
        std::string source;
        assets::MeshCollisionCookPolicy policy;
    };
    // Here mesh is the cleaned mesh's own name, while SdfOctreeFailed gets the name held by the
    // cook request.
    struct SingleConvexFallbackFailed {
        std::string mesh;
        std::string message;
    };
    struct SdfOctreeFailed {
        std::string source;
        std::string message;
    };
    using Case = std::variant<UnregisteredSource, ConflictingSourceConfig, CanonicalizeFailed, InvalidCookedHulls,
                              NonFiniteMeshScale, IncompatibleGeomPolicy, SingleConvexFallbackFailed, SdfOctreeFailed>;

    explicit MeshCookingError(Case value);
    const Case& value() const noexcept { return value_; }

private:
    Case value_;
};

/// `NonFiniteMeshScale` of `source` and the scale components.
MeshCookingError invalid_mesh_scale_error(std::string source, float x, float y, float z);

}  // namespace rararerud_mesh_cooking::pipeline::error
