#pragma once

#include "vorrik_utils/error.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace rararerud_hl::error {

/// The failure of every compile step, with its fixed text. Names of links
/// and geometries are printed quoted and escaped, an absent one as
/// "<unnamed>".
class CompileError : public vorrik_utils::Error {
public:
    /// "Asset loading failed: {}".
    struct AssetLoading {
        std::string message;
    };
    /// "Missing required dependency: {}", the dependency's full type name.
    struct MissingDependency {
        std::string type_name;
    };
    /// "Mesh not found in assets: {}".
    struct MeshNotFound {
        std::string path;
    };
    /// "Mesh has no vertices, cannot compute primitive shape: {}".
    struct EmptyMesh {
        std::string mesh;
    };
    /// "Mesh cooking failed: {}".
    struct MeshCooking {
        std::string message;
    };
    /// "Unsupported primitive shape type: {}".
    struct UnsupportedPrimitive {
        std::string shape;
    };
    /// "Invalid sensor configuration: {}".
    struct InvalidSensor {
        std::string message;
    };
    /// "Dynamic link {} must have positive mass, got {}".
    struct NonPositiveMass {
        std::optional<std::string> link;
        float mass = 0.0f;
    };
    /// The geometry an inertia failure comes from: its index among its
    /// link's geometries and its name.
    struct GeometryRef {
        std::uint64_t index = 0;
        std::optional<std::string> name;
    };
    /// "Invalid inertia for Link at link index {} ({}): {}", or with a
    /// geometry "Invalid inertia for Geometry index {} ({}) on Link at link
    /// index {} ({}): {}".
    struct InvalidInertia {
        std::string reason;
        std::optional<std::string> link;
        std::optional<GeometryRef> geometry;
        std::uint64_t link_index = 0;
    };
    /// Scene input the compile cannot use and that has no case of its own;
    /// the message is shown unchanged.
    struct InvalidInput {
        std::string message;
    };

    using Case = std::variant<AssetLoading, MissingDependency, MeshNotFound, EmptyMesh, MeshCooking,
                              UnsupportedPrimitive, InvalidSensor, NonPositiveMass, InvalidInertia, InvalidInput>;

    explicit CompileError(Case value);

    const Case& value() const noexcept { return value_; }

private:
    Case value_;
};

/// A link or geometry name as compile messages print it: quoted and escaped,
/// "<unnamed>" (quoted too) when absent.
std::string quoted_name(const std::optional<std::string>& name);

}  // namespace rararerud_hl::error
