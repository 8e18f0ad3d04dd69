#pragma once

// A piece of the decomposition: the input mesh cut to one or more convex
// regions, with the convex hull that stands for it and its concavity.

#include "concave_edges.hpp"
#include "geometry.hpp"

#include <rararerud_sdf_cooking/bvh.hpp>
#include <rararerud_sdf_cooking/winding.hpp>

#include <cstdint>
#include <vector>

namespace coacd_sys {

/// The input mesh as the pieces measure against it.
struct SourceMesh {
    std::vector<Tri> triangles;
    rararerud_sdf_cooking::bvh::SdfBuildBvh bvh;
    /// Holds the address of `bvh`, so the mesh is never copied or moved.
    rararerud_sdf_cooking::bvh::WindingNumbers winding;
    /// The six faces of the (slightly grown) bounding box: the first region.
    std::vector<Plane> box_planes;
    std::vector<ConcaveEdge> concave_edges;
    /// Closed surfaces are told apart by ray parity, faster than windings.
    bool closed;
    /// Whether pieces' volumes can be summed from their surfaces.
    bool bounds_volume;
    double diagonal;

    explicit SourceMesh(std::vector<Tri> triangles);
    SourceMesh(const SourceMesh&) = delete;
    SourceMesh& operator=(const SourceMesh&) = delete;
    /// Inside or on the surface; holes and overlapping shells do not change
    /// the answer away from them.
    bool inside(const Vec3& p) const;
    /// Inside and off the surface.
    bool interior(const Vec3& p) const;
    bool on_surface(const Vec3& p) const;
};

struct Piece {
    /// Each an intersection of half-spaces; a merged piece has several.
    std::vector<std::vector<Plane>> regions;
    /// The input surface inside the regions.
    std::vector<Tri> surface;
    /// Region corners inside the input mesh: hull points that lie on no
    /// surface triangle.
    std::vector<Vec3> corners;
    /// Fans over the cuts' boundaries: with `surface` a closed chain when the
    /// input is closed, so the piece's volume can be summed.
    std::vector<Tri> caps;
    /// The piece's volume; zero when the input bounds none.
    double volume = 0.0;
    Hull hull;
    double concavity = 0.0;
    bool splittable = true;
};

/// The piece on the `plane` side of `parent`'s only region, or nothing when
/// it holds no volume.
std::optional<Piece> cut_piece(const SourceMesh& source, const Piece& parent, const Plane& plane);

/// The piece of the whole mesh, or nothing when the mesh spans no volume.
std::optional<Piece> whole_piece(const SourceMesh& source);

/// The union of two pieces, or nothing when its hull fails.
std::optional<Piece> merge_pieces(const Piece& a, const Piece& b);

/// The hull's volume beyond the piece's; zero when the input bounds no
/// volume.
double excess_volume(const SourceMesh& source, const Piece& piece);

/// The concavity's term for a hull volume `excess` beyond a piece's, before
/// it is divided by the diagonal: a weighted cube root.
double volume_gap(double excess);

/// The largest distance from `samples` points on the piece's hull to the
/// piece, divided by the mesh diagonal unless `real_metric`; once above
/// `ceiling` the sampling stops, so a larger result is only a lower bound.
double surface_concavity(const SourceMesh& source, const Piece& piece, int samples, std::uint32_t seed,
                         bool real_metric, double ceiling);

/// The larger of the surface concavity and the cube root of the hull's volume
/// beyond the piece's (over the diagonal unless `real_metric`).
double measure_concavity(const SourceMesh& source, const Piece& piece, int samples, std::uint32_t seed,
                         bool real_metric);

}  // namespace coacd_sys
