#pragma once

// The fields of the scene's mesh assets that mesh cooking reads, until the
// scene descriptor's own asset records take their place.

#include <Eigen/Core>
#include <Eigen/Geometry>

#include <cstddef>
#include <optional>
#include <string>

namespace common_compiler {

enum class MeshCollisionCookPolicy { Default, ConvexDecomposition, Sdf };
const char* name_of(MeshCollisionCookPolicy policy);

struct MeshTransform {
    std::optional<Eigen::Vector3f> position;
    std::optional<Eigen::Quaternionf> rotation;
    std::optional<Eigen::Vector3f> scale;
};

/// A file path or the name of an in-memory buffer, with an optional path
/// inside the file.
struct AssetPath {
    std::string path;
    bool in_memory = false;
    std::optional<std::string> in_file_path;

    AssetPath with_in_file_path(std::string inner) const;
    /// The path, or "memory:{}" with the buffer name, then "#" and the inner path.
    std::string display() const;

    friend bool operator==(const AssetPath&, const AssetPath&) = default;
};

struct AssetPathHash {
    std::size_t operator()(const AssetPath& path) const noexcept;
};

}  // namespace common_compiler
