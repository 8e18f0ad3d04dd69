/*
 * Gives names to collision cook policies and lets AssetPath values be derived, printed and hashed.
 */
#include "common_compiler/mesh/mesh_asset.hpp"

#include <vorrik_utils/check.hpp>

#include <functional>

namespace common_compiler {

const char* name_of(MeshCollisionCookPolicy policy) {
    switch (policy) {
        case MeshCollisionCookPolicy::Default: return "Default";
        case MeshCollisionCookPolicy::ConvexDecomposition: return "ConvexDecomposition";
        case MeshCollisionCookPolicy::Sdf: return "Sdf";
    }
    vorrik_utils::check::unreachable();
}

AssetPath AssetPath::with_in_file_path(std::string inner) const {
    AssetPath copy = *this;
    copy.in_file_path = std::move(inner);
    return copy;
}

// An in-memory path "a" with inner path "b" prints as "memory:a#b". An inner path that is set but
// empty still adds the "#".
std::string AssetPath::display() const {
    std::string out = in_memory ? "memory:" + path : path;
    if (in_file_path) out += "#" + *in_file_path;
    return out;
}

// Mixes in the same three fields that display uses, so a file and an in-memory asset with equal
// paths normally hash differently.
std::size_t AssetPathHash::operator()(const AssetPath& path) const noexcept {
    std::size_t h = std::hash<std::string>{}(path.path) ^ (path.in_memory ? 0x9E3779B9u : 0u);
    if (path.in_file_path) h = h * 31 + std::hash<std::string>{}(*path.in_file_path);
    return h;
}

}  // namespace common_compiler
