/*
 * Produces a reduced copy of a triangle mesh with meshoptimizer. Vertices are packed into one
 * interleaved array, the index list is simplified, and the result is reordered for vertex cache,
 * overdraw and vertex fetch before being unpacked into separate lists. That order matters: the
 * overdraw pass expects cache-optimised indices, and the fetch pass lays out vertices by the final
 * index order.
 */
#include "rararerud_mesh_cooking/toolkit/meshopt.hpp"

#include <vorrik_utils/error.hpp>

#include <fmt/format.h>
#include <meshoptimizer.h>

#include <algorithm>
#include <cstddef>
#include <limits>

namespace rararerud_mesh_cooking::toolkit {

namespace {

// Positions at a fixed stride for meshoptimizer; absent attributes are zero.
struct InterleavedVertex {
    float texcoord[2];
    float position[3];
    float normal[3];
    float tangent[4];
};
// The size and offsets prove there is no padding: 2, 3, 3 and 4 floats start at bytes 0, 8, 20 and
// 32 and end at 48. meshoptimizer receives this size as its stride.
static_assert(sizeof(InterleavedVertex) == 48);
static_assert(offsetof(InterleavedVertex, position) == 8);
static_assert(offsetof(InterleavedVertex, normal) == 20);
static_assert(offsetof(InterleavedVertex, tangent) == 32);

std::size_t target_index_count(std::size_t index_count) {
    const float target = static_cast<float>(index_count) * kSimplifyTargetRatio;
    const std::size_t whole = target >= static_cast<float>(std::numeric_limits<std::size_t>::max())
                                  ? std::numeric_limits<std::size_t>::max()
                                  : static_cast<std::size_t>(target);
    // Rounds down to whole triangles, so a target of 100 becomes 99, and never asks for more
    // indices than the input has.
    return std::min(whole / 3 * 3, index_count);
}

}  // namespace

tarquen_scene_descriptor::assets::MeshData simplify(const tarquen_scene_descriptor::assets::MeshData& mesh) {
    // Present attribute lists are read at every vertex index, so each must be at least as long as
    // the vertex list.
    std::vector<InterleavedVertex> vertices(mesh.vertices.size(), InterleavedVertex{});
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        InterleavedVertex& v = vertices[i];
        std::copy_n(mesh.vertices[i].data(), 3, v.position);
        if (mesh.texcoord) std::copy_n((*mesh.texcoord)[i].data(), 2, v.texcoord);
        if (mesh.normal) std::copy_n((*mesh.normal)[i].data(), 3, v.normal);
        if (mesh.tangents) std::copy_n((*mesh.tangents)[i].data(), 4, v.tangent);
    }
    if (!mesh.triangles) vorrik_utils::panic("canonical mesh simplification requires explicit triangles");
    std::vector<unsigned int> indices;
    indices.reserve(mesh.triangles->size() * 3);
    for (const tarquen_scene_descriptor::assets::Triangle& t : *mesh.triangles) indices.insert(indices.end(), t.begin(), t.end());

    // Calling front() on an empty vector is undefined, so an empty mesh passes a null pointer. The
    // pointer starts at the position field, and the stride steps over the other attributes.
    const float* positions = vertices.empty() ? nullptr : vertices.front().position;
    std::vector<unsigned int> simplified(indices.size());
    // The output buffer needs room for the full input index count and is then cut to the count
    // returned. That can stay above the target when the error limit stops the simplification
    // first.
    simplified.resize(meshopt_simplify(simplified.data(), indices.data(), indices.size(), positions, vertices.size(),
                                       sizeof(InterleavedVertex), target_index_count(indices.size()),
                                       kSimplifyTargetError, 0, nullptr));
    meshopt_optimizeVertexCache(simplified.data(), simplified.data(), simplified.size(), vertices.size());
    meshopt_optimizeOverdraw(simplified.data(), simplified.data(), simplified.size(), positions, vertices.size(),
                             sizeof(InterleavedVertex), kOverdrawThreshold);
    std::vector<InterleavedVertex> fetched(vertices.size());
    // Rewrites the indices in place to match the new vertex order and returns the number of
    // vertices still in use, so those no longer referenced are dropped by the resize.
    fetched.resize(meshopt_optimizeVertexFetch(fetched.data(), simplified.data(), simplified.size(), vertices.data(),
                                               vertices.size(), sizeof(InterleavedVertex)));

    tarquen_scene_descriptor::assets::MeshData out;
    out.name = fmt::format("{}:{}", "simplified", mesh.name);
    // Attributes absent from the input stay absent in the output, and their zero filler in the
    // packed vertices is not copied back.
    if (mesh.texcoord) out.texcoord.emplace();
    if (mesh.normal) out.normal.emplace();
    if (mesh.tangents) out.tangents.emplace();
    for (const InterleavedVertex& v : fetched) {
        out.vertices.emplace_back(v.position[0], v.position[1], v.position[2]);
        if (out.texcoord) out.texcoord->emplace_back(v.texcoord[0], v.texcoord[1]);
        if (out.normal) out.normal->emplace_back(v.normal[0], v.normal[1], v.normal[2]);
        if (out.tangents) out.tangents->emplace_back(v.tangent[0], v.tangent[1], v.tangent[2], v.tangent[3]);
    }
    out.triangles.emplace();
    for (std::size_t i = 0; i + 2 < simplified.size(); i += 3) {
        out.triangles->push_back({simplified[i], simplified[i + 1], simplified[i + 2]});
    }
    return out;
}

}  // namespace rararerud_mesh_cooking::toolkit
