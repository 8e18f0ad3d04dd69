/*
 * Checks a mesh before it is handed on: finite vertex coordinates first, then triangle indices
 * within the vertex list. The first violation throws a parse error.
 */
#include "formats.hpp"

#include <fmt/format.h>

#include <cmath>

namespace common_compiler::mesh {

void validate_mesh(const assets::MeshData& mesh, std::string_view file) {
    for (std::size_t i = 0; i < mesh.vertices.size(); ++i) {
        if (!mesh.vertices[i].allFinite()) {
            throw LoadError::parse(fmt::format("vertex {} of mesh `{}` has non-finite coordinates in {}", i, mesh.name, file));
        }
    }
    // A mesh without a triangle list passes on its vertices alone.
    if (!mesh.triangles) return;
    const std::size_t count = mesh.vertices.size();
    for (std::size_t t = 0; t < mesh.triangles->size(); ++t) {
        for (const std::uint32_t index : (*mesh.triangles)[t]) {
            // Three vertices allow indices 0 to 2; with none, every index fails.
            if (index >= count) {
                throw LoadError::parse(fmt::format("triangle {} of mesh `{}` has index {} out of range for {} vertices in {}",
                                                   t, mesh.name, index, count, file));
            }
        }
    }
}

}  // namespace common_compiler::mesh
