/*
 * Turns a triangle mesh into an octree whose leaves hold signed distances at their eight corners,
 * split finest where the surface passes. The build collects and filters the triangles, puts a
 * widened root box around the scaled vertices, splits the single root leaf wherever a cell meets a
 * triangle, and then balances face neighbours. Both splitting passes share one SdfBuildContext,
 * which carries the triangle tree, a cache of corner distances and a triangle list per cell, so
 * that a child cell is tested only against its parent's triangles. Octree errors caught on the way
 * are rethrown as SdfBuildError.
 */
#include "rararerud_sdf_cooking/builder.hpp"

#include <morton_octree/bound.hpp>
#include <vorrik_log/log.hpp>
#include <vorrik_utils/check.hpp>
#include <vorrik_utils/format.hpp>
#include <vorrik_utils/interrupt.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace rararerud_sdf_cooking::builder {

namespace {

constexpr std::string_view kTarget = "rararerud_sdf_cooking::builder";
// Measured after scaling, so the same mesh may lose triangles at a smaller scale: a right triangle
// with legs of 0.0004 has area 8e-8 and is dropped, one with legs of 0.001 has 5e-7 and stays.
constexpr float kDegenerateArea = 1.1920929e-7f;
constexpr std::size_t kDegenerateSampleLimit = 8;
// Share of a cell's extent by which the overlap test widens it.
constexpr float kTouchPadding = 1.0f / (1 << 20);

using morton_octree::error::MortonOctreeError;
using morton_octree::key::MortonKey;

// The last branch takes whatever the earlier ones do not name. A new alternative of Case without
// its own branch lands there, and compiles only if it has a suitable message member.
std::string display(const SdfBuildError::Case& error) {
    return std::visit(
        [](const auto& e) -> std::string {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, SdfBuildError::NoVertices>) {
                return "SDF mesh has no vertices";
            } else if constexpr (std::is_same_v<E, SdfBuildError::NoTriangles>) {
                return "SDF mesh has no triangles";
            } else if constexpr (std::is_same_v<E, SdfBuildError::VertexIndexOutOfRange>) {
                return fmt::format("SDF mesh triangle {} references vertex {}, but vertex count is {}", e.triangle,
                                   e.vertex, e.vertex_count);
            } else if constexpr (std::is_same_v<E, SdfBuildError::NonFiniteVertex>) {
                return fmt::format("SDF mesh triangle {} has non-finite vertex coordinates", e.triangle);
            } else if constexpr (std::is_same_v<E, SdfBuildError::DegenerateTriangle>) {
                return fmt::format("SDF mesh triangle {} is degenerate", e.triangle);
            } else if constexpr (std::is_same_v<E, SdfBuildError::DegenerateMeshBound>) {
                return "SDF octree mesh bound must have positive size on every axis";
            } else {
                return "Morton octree error: " + e.message;
            }
        },
        error);
}

// Keeps only the text of the octree error; its concrete type is lost to the caller.
SdfBuildError octree_error(const MortonOctreeError& error) { return SdfBuildError(SdfBuildError::Octree{error.what()}); }

// Derives the box from the root bound and the key alone, so a cell gets the same box whichever
// pass asks for it.
Aabb3 leaf_box(const Aabb3& root_bound, std::uint8_t max_depth, const MortonKey& key) {
    try {
        return morton_octree::bound::leaf_bound(root_bound, max_depth, key);
    } catch (const MortonOctreeError& e) {
        throw octree_error(e);
    }
}

// The explicit Vector3f evaluates the product, which gives both arms of the conditional the same
// type.
Eigen::Vector3f scaled(const Eigen::Vector3f& v, const std::optional<Eigen::Vector3f>& scale) {
    return scale ? Eigen::Vector3f(v.cwiseProduct(*scale)) : v;
}

// Reads triangles from the index list or, without one, from consecutive vertex triples. A missing
// list and an empty one differ: the empty list is an error even when there are vertices. Indices
// in errors and warnings are positions in the mesh, not in the returned vector, which closes up
// over dropped triangles.
std::vector<bvh::Triangle> collect_triangles(const tarquen_scene_descriptor::assets::MeshData& mesh,
                                             const std::optional<Eigen::Vector3f>& scale) {
    const std::size_t vertex_count = mesh.vertices.size();
    std::vector<bvh::Triangle> triangles;
    std::size_t degenerate_count = 0;
    std::vector<std::size_t> degenerate_samples;
    const auto push = [&](std::size_t index, std::uint32_t a, std::uint32_t b, std::uint32_t c) {
        push_non_degenerate_triangle(
            triangles, degenerate_count, degenerate_samples, index,
            bvh::Triangle{{scaled(mesh.vertices[a], scale), scaled(mesh.vertices[b], scale),
                           scaled(mesh.vertices[c], scale)}});
    };
    if (mesh.triangles) {
        if (mesh.triangles->empty()) throw SdfBuildError(SdfBuildError::NoTriangles{});
        triangles.reserve(mesh.triangles->size());
        for (std::size_t t = 0; t < mesh.triangles->size(); ++t) {
            const tarquen_scene_descriptor::assets::Triangle& tri = (*mesh.triangles)[t];
            // Has to run before push, which reads mesh.vertices without a check. With 4 vertices,
            // index 4 is already refused.
            for (const std::uint32_t index : tri) {
                if (index >= vertex_count) {
                    throw SdfBuildError(SdfBuildError::VertexIndexOutOfRange{t, index, vertex_count});
                }
            }
            push(t, tri[0], tri[1], tri[2]);
        }
    } else {
        if (vertex_count < 3) throw SdfBuildError(SdfBuildError::NoTriangles{});
        triangles.reserve(vertex_count / 3);
        // Vertices after the last full triple form no triangle: 8 vertices give 2 triangles and
        // leave out vertices 6 and 7, though these still count towards the mesh bound.
        for (std::size_t t = 0; t < vertex_count / 3; ++t) {
            const auto first = static_cast<std::uint32_t>(3 * t);
            push(t, first, first + 1, first + 2);
        }
    }
    // Logged before the check for an empty result, so a mesh made up of degenerate triangles alone
    // both warns and throws.
    if (degenerate_count > 0) {
        const std::string samples =
            vorrik_utils::format::list(degenerate_samples, [](std::size_t i) { return std::to_string(i); });
        if (mesh.name.empty()) {
            vorrik_log::warn(kTarget, "SDF mesh skipped {} degenerate triangles during SDF build; sample triangle indices: {}",
                             degenerate_count, samples);
        } else {
            vorrik_log::warn(kTarget,
                             "SDF mesh '{}' skipped {} degenerate triangles during SDF build; sample triangle indices: {}",
                             mesh.name, degenerate_count, samples);
        }
    }
    if (triangles.empty()) {
        // The first dropped triangle stands for all of them in the error.
        if (!degenerate_samples.empty()) {
            throw SdfBuildError(SdfBuildError::DegenerateTriangle{degenerate_samples.front()});
        }
        throw SdfBuildError(SdfBuildError::NoTriangles{});
    }
    return triangles;
}

// Triangle vertices are finite once collected, so plain min and max do.
bool boxes_overlap_strictly(const bvh::Triangle& triangle, const Aabb3& box) {
    const auto& v = triangle.vertices;
    for (int axis = 0; axis < 3; ++axis) {
        const float lo = std::min({v[0][axis], v[1][axis], v[2][axis]});
        const float hi = std::max({v[0][axis], v[1][axis], v[2][axis]});
        // Strict at both ends: a triangle lying in the plane x = 1 misses a cell from 0 to 1,
        // because the cell's max is not above 1. Once the caller has widened the cell, it passes.
        if (!(box.min[axis] < hi && box.max[axis] > lo)) return false;
    }
    return true;
}

// Splits until each leaf that meets a triangle is at max_depth; cells without triangles stay as
// they are. After a split the index stays put, so that the leaf now at i is examined next. This
// relies on the split leaving the children at i or later, and on the size being read afresh in
// each round.
void refine(SdfOctreeBuilder& builder, SdfBuildContext& context) {
    std::size_t i = 0;
    while (i < builder.leaves.size()) {
        vorrik_utils::check_interrupt();
        const MortonKey key = builder.leaves[i].key;
        const Aabb3 box = leaf_box(builder.root_bound, builder.max_depth, key);
        // The depth is tested first, which spares the finest cells the overlap lookup.
        if (key.depth == builder.max_depth ||
            !context.cell_triangle_overlap(key, box, builder.root_bound, builder.max_depth).any) {
            ++i;
            continue;
        }
        split_leaf_with_sdf(builder, i, context);
    }
}

}  // namespace

// The base class is initialised before error_, so display reads the case before it is moved from.
SdfBuildError::SdfBuildError(Case error) : vorrik_utils::Error(display(error)), error_(std::move(error)) {}

// Finiteness is tested before the area because a NaN area fails the comparison with
// kDegenerateArea and the triangle would be appended. The vertices arrive already scaled, so a
// scale that overflows them to infinity is caught here too. Count and samples build up over the
// calls.
void push_non_degenerate_triangle(std::vector<bvh::Triangle>& triangles, std::size_t& degenerate_count,
                                  std::vector<std::size_t>& degenerate_samples, std::size_t index,
                                  const bvh::Triangle& triangle) {
    const auto& [a, b, c] = triangle.vertices;
    if (!a.allFinite() || !b.allFinite() || !c.allFinite()) throw SdfBuildError(SdfBuildError::NonFiniteVertex{index});
    const float area = 0.5f * (b - a).cross(c - a).norm();
    if (area <= kDegenerateArea) {
        ++degenerate_count;
        // Only the list stops at the limit while the count goes on: 20 dropped triangles are
        // reported as 20, with eight indices.
        if (degenerate_samples.size() < kDegenerateSampleLimit) degenerate_samples.push_back(index);
        return;
    }
    triangles.push_back(triangle);
}

// Covers all vertices, including those that no triangle uses. Scaling comes before min and max, so
// a negative factor cannot swap the ends: x from 1 to 2 scaled by -1 gives -2 to -1.
Aabb3 scaled_mesh_bound(const std::vector<Eigen::Vector3f>& vertices, const std::optional<Eigen::Vector3f>& scale) {
    Aabb3 bound{Eigen::Vector3f::Constant(std::numeric_limits<float>::infinity()),
                Eigen::Vector3f::Constant(-std::numeric_limits<float>::infinity())};
    for (const Eigen::Vector3f& vertex : vertices) {
        const Eigen::Vector3f v = scaled(vertex, scale);
        bound.min = bound.min.cwiseMin(v);
        bound.max = bound.max.cwiseMax(v);
    }
    for (int axis = 0; axis < 3; ++axis) {
        const float extent = bound.max[axis] - bound.min[axis];
        // Refuses a mesh that is flat along an axis, where the extent is 0, and an empty vertex
        // list, where the inverted starting box leaves -infinity.
        if (!std::isfinite(extent) || !(extent > 0.0f)) throw SdfBuildError(SdfBuildError::DegenerateMeshBound{});
    }
    return bound;
}

// Multiplication carries differences only towards higher bits, and round coordinates have zeros in
// their low bits. The final shift folds the high half back down so that the low bits vary as well.
std::size_t SdfBuildContext::CornerBitsHash::operator()(const std::array<std::uint32_t, 3>& bits) const noexcept {
    std::uint64_t h = bits[0];
    h = (h * 0x9E3779B97F4A7C15ull) ^ bits[1];
    h = (h * 0x9E3779B97F4A7C15ull) ^ bits[2];
    return static_cast<std::size_t>(h ^ (h >> 29));
}

// Neighbouring cells share corners, so a distance is looked up by the exact bits of the point
// before the tree is searched. Corners share an entry only if they agree to the last bit; 0.0 and
// -0.0 get one each.
float SdfBuildContext::signed_distance_at_corner(const Eigen::Vector3f& point) {
    const std::array<std::uint32_t, 3> bits{std::bit_cast<std::uint32_t>(point.x()),
                                            std::bit_cast<std::uint32_t>(point.y()),
                                            std::bit_cast<std::uint32_t>(point.z())};
    const auto [it, inserted] = corner_distances_.try_emplace(bits, 0.0f);
    if (inserted) it->second = bvh::signed_distance_to_mesh(point, bvh);
    return it->second;
}

SdfCornerDistances SdfBuildContext::corner_distances_of(const Aabb3& box) {
    SdfCornerDistances distances{};
    for (int k = 0; k < 8; ++k) {
        // The bit of value 4 picks x, 2 picks y and 1 picks z, so k = 5 is the corner at max x,
        // min y, max z. Root and split cells are both filled here and therefore agree on the
        // order.
        const Eigen::Vector3f corner(k & 4 ? box.max.x() : box.min.x(), k & 2 ? box.max.y() : box.min.y(),
                                     k & 1 ? box.max.z() : box.min.z());
        distances[k] = signed_distance_at_corner(corner);
    }
    return distances;
}

// Candidates are indices into bvh.triangles and must include each triangle that could meet the
// cell, as no others are looked at. The cheap box test runs first and spares most distant
// triangles the exact one.
CellTriangles SdfBuildContext::overlapping(const std::vector<std::uint32_t>& candidates, const Aabb3& cell) const {
    // A triangle lying in a cell's face plane touches the cells on both
    // sides; neither the strict box test nor the rounding of the exact test's
    // centre and half extents may drop it from both.
    const Eigen::Vector3f pad = (cell.max - cell.min) * kTouchPadding;
    const Aabb3 box{cell.min - pad, cell.max + pad};
    CellTriangles entry;
    for (const std::uint32_t t : candidates) {
        const bvh::Triangle& triangle = bvh.triangles[t];
        if (boxes_overlap_strictly(triangle, box) && bvh::triangle_aabb_overlaps(triangle, box.min, box.max)) {
            entry.triangles.push_back(t);
        }
    }
    entry.any = !entry.triangles.empty();
    return entry;
}

// Lets a split record its children's lists, so that a later lookup need not go through the parent.
void SdfBuildContext::store(const MortonKey& key, CellTriangles entry) { cell_triangles_[key] = std::move(entry); }

const CellTriangles& SdfBuildContext::cell_triangle_overlap(const MortonKey& key, const Aabb3& box,
                                                            const Aabb3& root_bound, std::uint8_t max_depth) {
    const auto found = cell_triangles_.find(key);
    if (found != cell_triangles_.end()) return found->second;
    return rebuild_cell_triangle_overlap(key, box, root_bound, max_depth);
}

// Goes up through the cache to the nearest ancestor with a list, or to the root, which tests all
// triangles, and stores a list for each cell it rebuilds. The parent's list is enough because a
// child lies within its parent.
const CellTriangles& SdfBuildContext::rebuild_cell_triangle_overlap(const MortonKey& key, const Aabb3& box,
                                                                    const Aabb3& root_bound, std::uint8_t max_depth) {
    CellTriangles entry;
    if (key.depth == 0) {
        std::vector<std::uint32_t> all(bvh.triangles.size());
        for (std::size_t t = 0; t < all.size(); ++t) all[t] = static_cast<std::uint32_t>(t);
        entry = overlapping(all, box);
    } else {
        // Dividing by 8 drops the last octal digit of the prefix: prefix 29 at depth 2 has the
        // parent 3 at depth 1.
        const MortonKey parent{key.prefix / 8, static_cast<std::uint8_t>(key.depth - 1)};
        const Aabb3 parent_box = leaf_box(root_bound, max_depth, parent);
        const std::vector<std::uint32_t> candidates =
            cell_triangle_overlap(parent, parent_box, root_bound, max_depth).triangles;
        entry = overlapping(candidates, box);
    }
    const auto [it, inserted] = cell_triangles_.insert_or_assign(key, std::move(entry));
    return it->second;
}

std::array<std::size_t, 8> split_leaf_with_sdf(SdfOctreeBuilder& builder, std::size_t index, SdfBuildContext& context) {
    const MortonKey key = vorrik_utils::check::at(builder.leaves, index).key;
    const Aabb3 box = leaf_box(builder.root_bound, builder.max_depth, key);
    // Copied, because storing the children below adds entries to the map that the returned
    // reference points into.
    const std::vector<std::uint32_t> candidates =
        context.cell_triangle_overlap(key, box, builder.root_bound, builder.max_depth).triangles;
    try {
        return builder.split_leaf_with(index, [&](const MortonKey& child) {
            const Aabb3 child_box = leaf_box(builder.root_bound, builder.max_depth, child);
            context.store(child, context.overlapping(candidates, child_box));
            return context.corner_distances_of(child_box);
        });
    } catch (const MortonOctreeError& e) {
        throw octree_error(e);
    }
}

// Cells added by balancing go through the same split as in refine, so they too get corner
// distances and triangle lists.
void balance_sdf_octree_grade_one(SdfOctreeBuilder& builder, SdfBuildContext& context) {
    try {
        builder.balance_face_neighbors_with(
            1, [&](SdfOctreeBuilder& b, std::size_t index) { return split_leaf_with_sdf(b, index, context); });
    } catch (const MortonOctreeError& e) {
        throw octree_error(e);
    }
}

SdfOctreeData build_sdf_octree_data(const tarquen_scene_descriptor::assets::MeshData& mesh,
                                    const std::optional<Eigen::Vector3f>& scale) {
    if (mesh.vertices.empty()) throw SdfBuildError(SdfBuildError::NoVertices{});
    // Collecting comes before the bound, so a bad index or a non-finite triangle is reported in
    // preference to a flat mesh.
    SdfBuildContext context(collect_triangles(mesh, scale));
    const Aabb3 mesh_bound = scaled_mesh_bound(mesh.vertices, scale);
    // Each axis grows on both sides by a share of its own extent. The result carries the mesh
    // bound without this margin.
    const Eigen::Vector3f margin = (mesh_bound.max - mesh_bound.min) * kSdfBoundMargin;
    const Aabb3 root_bound{mesh_bound.min - margin, mesh_bound.max + margin};
    const SdfCornerDistances root_corners = context.corner_distances_of(root_bound);
    try {
        morton_octree::bound::validate_root_bound(root_bound);
    } catch (const MortonOctreeError& e) {
        throw octree_error(e);
    }
    SdfOctreeBuilder builder{{{root_corners, MortonKey{0, 0}}}, root_bound, kSdfMaxDepth};
    // Refinement has to come first, since splitting more leaves after balancing could open new
    // depth steps between neighbours.
    refine(builder, context);
    balance_sdf_octree_grade_one(builder, context);
    try {
        // Bound and depth must be the ones the builder used, as a key stands for a box only
        // relative to them. The leaves are moved out, so the builder is spent afterwards.
        return SdfOctreeData{SdfOctree::from_leaves(root_bound, kSdfMaxDepth, std::move(builder.leaves)), mesh_bound};
    } catch (const MortonOctreeError& e) {
        throw octree_error(e);
    }
}

}  // namespace rararerud_sdf_cooking::builder
