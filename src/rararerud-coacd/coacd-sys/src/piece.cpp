#include "piece.hpp"

#include <vorrik_utils/interrupt.hpp>

#include <algorithm>
#include <limits>

namespace coacd_sys {

namespace {

namespace bvh = rararerud_sdf_cooking::bvh;

// Hull points are rounded to single precision, so region and hull tests
// allow this fraction of the mesh diagonal.
constexpr double kRegionTolerance = 1e-5;
// How far (fraction of the mesh diagonal) into a region its corners on the
// surface look for material: clear of the surface tolerance, far below any
// wall's thickness.
constexpr double kCornerProbe = 1e-4;
// A winding number this far from one half decides inside or outside alone.
constexpr double kClearWinding = 0.25;
// Clipped slivers below this squared doubled area give the distance BVH
// nothing but unstable edge data.
constexpr double kMinSurfaceArea2 = 1e-30;
// Weight of the cube root of a piece's hull volume beyond its own: at
// threshold 0.05 a thin round wall's parts then hull it within 15 %.
constexpr double kVolumeWeight = 1.3;
// Hull points are rounded to single precision: a convex piece's hull may
// exceed it by this share.
constexpr double kVolumeNoise = 1e-5;

bvh::Triangle to_float(const Tri& t) { return {{t[0].cast<float>(), t[1].cast<float>(), t[2].cast<float>()}}; }

bvh::SdfBuildBvh surface_bvh(std::span<const Tri> surface) {
    std::vector<bvh::Triangle> triangles;
    triangles.reserve(surface.size());
    for (const Tri& t : surface) {
        if ((t[1] - t[0]).cross(t[2] - t[0]).squaredNorm() > kMinSurfaceArea2) triangles.push_back(to_float(t));
    }
    return bvh::SdfBuildBvh(std::move(triangles));
}

bool in_region(const std::vector<Plane>& region, const Vec3& p, double tolerance) {
    return std::all_of(region.begin(), region.end(), [&](const Plane& plane) { return plane.distance(p) <= tolerance; });
}

std::optional<Hull> hull_of(const Piece& piece) {
    std::vector<Vec3> points;
    points.reserve(piece.surface.size() * 3 + piece.corners.size());
    for (const Tri& t : piece.surface) points.insert(points.end(), t.begin(), t.end());
    points.insert(points.end(), piece.corners.begin(), piece.corners.end());
    return build_hull(points);
}

// A region corner on the surface is a hull point only when material lies
// just inside the corner: on the empty side it would span a cavity, and on
// the material's side the clipped surface may only touch it (a wall cut
// where two cut planes meet on its face).
bool bounds_material(const SourceMesh& source, const Vec3& corner, const Plane& a, const Plane& b, const Plane& c) {
    if (source.interior(corner)) return true;
    if (!source.on_surface(corner)) return false;
    const Vec3 into = -(a.normal + b.normal + c.normal);
    if (!(into.norm() > 0.0)) return false;
    return source.interior(corner + into.normalized() * (kCornerProbe * source.diagonal));
}

// One step of SplitMix64: the sampling sequence depends on the seed only.
std::uint64_t next_random(std::uint64_t& state) {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

double unit_random(std::uint64_t& state) { return static_cast<double>(next_random(state) >> 11) * 0x1.0p-53; }

}  // namespace

SourceMesh::SourceMesh(std::vector<Tri> input)
    : triangles(std::move(input)),
      bvh([&] {
          std::vector<bvh::Triangle> single;
          single.reserve(triangles.size());
          for (const Tri& t : triangles) single.push_back(to_float(t));
          return bvh::SdfBuildBvh(std::move(single));
      }()),
      winding(bvh),
      concave_edges(find_concave_edges(triangles)),
      closed(bvh::closed_surface(bvh.triangles)),
      bounds_volume(coacd_sys::bounds_volume(triangles)) {
    const auto [low, high] = bounds_of(triangles);
    diagonal = (high - low).norm();
    const double grow = diagonal * 0.01 + 1e-12;
    for (int axis = 0; axis < 3; ++axis) {
        box_planes.push_back({Vec3::Unit(axis), high[axis] + grow});
        box_planes.push_back({-Vec3::Unit(axis), -(low[axis] - grow)});
    }
}

bool SourceMesh::on_surface(const Vec3& p) const {
    return std::abs(bvh::signed_distance_to_mesh(p.cast<float>(), bvh)) <= kRegionTolerance * diagonal;
}

bool SourceMesh::inside(const Vec3& p) const {
    // Crossings are cheaper than a distance, which only settles points on
    // the surface.
    if (closed) return bvh::inside_by_crossings(p.cast<float>(), bvh) || on_surface(p);
    const double w = winding.at(p.cast<float>());
    if (std::abs(w - 0.5) > kClearWinding) return w > 0.5;
    // Half a winding is a point on the surface or in a hole's opening.
    return w >= 0.5 || on_surface(p);
}

bool SourceMesh::interior(const Vec3& p) const {
    // The distance is asked only of points the cheaper test finds inside.
    const bool in = closed ? bvh::inside_by_crossings(p.cast<float>(), bvh) : winding.at(p.cast<float>()) > 0.5;
    return in && !on_surface(p);
}

std::optional<Piece> whole_piece(const SourceMesh& source) {
    Piece piece;
    piece.regions.push_back(source.box_planes);
    piece.surface = source.triangles;
    auto hull = hull_of(piece);
    if (!hull) return std::nullopt;
    piece.hull = std::move(*hull);
    if (source.bounds_volume) piece.volume = six_volume(piece.surface, piece.hull.vertices.front()) / 6.0;
    return piece;
}

std::optional<Piece> cut_piece(const SourceMesh& source, const Piece& parent, const Plane& plane) {
    const std::vector<Plane>& region = parent.regions.front();
    const double tolerance = kRegionTolerance * source.diagonal;
    Piece piece;
    piece.regions.push_back(region);
    piece.regions.front().push_back(plane);
    std::vector<Edge> seam;
    piece.surface = clip_surface(parent.surface, plane, seam);
    if (piece.surface.empty() && parent.corners.empty()) return std::nullopt;
    piece.caps = clip_surface(parent.caps, plane, seam);
    for (const Edge& edge : seam) piece.caps.push_back({seam.front()[0], edge[1], edge[0]});
    for (const Vec3& corner : parent.corners) {
        if (plane.distance(corner) <= tolerance) piece.corners.push_back(corner);
    }
    for (std::size_t i = 0; i < region.size(); ++i) {
        for (std::size_t j = i + 1; j < region.size(); ++j) {
            const auto corner = intersect_planes(region[i], region[j], plane);
            if (corner && in_region(region, *corner, tolerance) && bounds_material(source, *corner, region[i], region[j], plane)) {
                piece.corners.push_back(*corner);
            }
        }
    }
    auto hull = hull_of(piece);
    if (!hull) return std::nullopt;
    piece.hull = std::move(*hull);
    if (source.bounds_volume) {
        const Vec3& origin = piece.hull.vertices.front();
        piece.volume = (six_volume(piece.surface, origin) + six_volume(piece.caps, origin)) / 6.0;
    }
    return piece;
}

std::optional<Piece> merge_pieces(const Piece& a, const Piece& b) {
    Piece piece;
    piece.regions = a.regions;
    piece.regions.insert(piece.regions.end(), b.regions.begin(), b.regions.end());
    piece.surface = a.surface;
    piece.surface.insert(piece.surface.end(), b.surface.begin(), b.surface.end());
    piece.corners = a.corners;
    piece.corners.insert(piece.corners.end(), b.corners.begin(), b.corners.end());
    piece.caps = a.caps;
    piece.caps.insert(piece.caps.end(), b.caps.begin(), b.caps.end());
    piece.volume = a.volume + b.volume;
    auto hull = hull_of(piece);
    if (!hull) return std::nullopt;
    piece.hull = std::move(*hull);
    piece.splittable = false;
    return piece;
}

namespace {

// The largest distance from `samples` points on the piece's hull to the
// piece, or `floor` when none is farther; sampling stops once it exceeds
// `ceiling`.
double sampled_distance(const SourceMesh& source, const Piece& piece, int samples, std::uint32_t seed, double floor,
                        double ceiling) {
    vorrik_utils::check_interrupt();
    const Hull& hull = piece.hull;
    std::vector<double> cumulative;
    cumulative.reserve(hull.triangles.size());
    double total = 0.0;
    for (std::size_t t = 0; t < hull.triangles.size(); ++t) {
        const Tri c = hull.triangle(t);
        total += (c[1] - c[0]).cross(c[2] - c[0]).norm();
        cumulative.push_back(total);
    }
    if (!(total > 0.0)) return floor;
    double worst = floor;
    const double tolerance = kRegionTolerance * source.diagonal;
    const auto in_piece_region = [&](const Vec3& p) {
        return std::any_of(piece.regions.begin(), piece.regions.end(),
                           [&](const std::vector<Plane>& region) { return in_region(region, p, tolerance); });
    };

    const std::optional<bvh::SdfBuildBvh> surface =
        piece.surface.empty() ? std::nullopt : std::optional(surface_bvh(piece.surface));
    const bool has_surface = surface && !surface->triangles.empty();
    std::uint64_t state = seed;
    for (int i = 0; i < samples && !(worst > ceiling); ++i) {
        const double pick = unit_random(state) * total;
        const auto t = static_cast<std::size_t>(
            std::min<std::ptrdiff_t>(std::upper_bound(cumulative.begin(), cumulative.end(), pick) - cumulative.begin(),
                                     static_cast<std::ptrdiff_t>(cumulative.size()) - 1));
        const double r1 = std::sqrt(unit_random(state));
        const double r2 = unit_random(state);
        const Tri c = hull.triangle(t);
        const Vec3 p = c[0] * (1.0 - r1) + c[1] * (r1 * (1.0 - r2)) + c[2] * (r1 * r2);
        // The distance to the piece's surface bounds the sample's from above,
        // so most samples (those on the surface) skip the inside test.
        double distance = has_surface ? std::abs(static_cast<double>(bvh::signed_distance_to_mesh(p.cast<float>(), *surface)))
                                      : std::numeric_limits<double>::infinity();
        if (distance <= worst || (in_piece_region(p) && source.inside(p))) continue;
        // The cut faces are part of the piece's boundary but not of its surface.
        for (const std::vector<Plane>& region : piece.regions) {
            for (std::size_t k = source.box_planes.size(); k < region.size(); ++k) {
                const double gap = -region[k].distance(p);
                if (gap < 0.0 || gap >= distance) continue;
                const Vec3 q = p + region[k].normal * gap;
                if (in_piece_region(q) && source.inside(q)) distance = gap;
            }
        }
        if (std::isinf(distance)) distance = std::abs(static_cast<double>(bvh::signed_distance_to_mesh(p.cast<float>(), source.bvh)));
        worst = std::max(worst, distance);
    }
    return worst;
}

}  // namespace

double excess_volume(const SourceMesh& source, const Piece& piece) {
    if (!source.bounds_volume) return 0.0;
    const double hull_volume = piece.hull.volume();
    return std::max(0.0, hull_volume - piece.volume - kVolumeNoise * hull_volume);
}

double volume_gap(double excess) { return kVolumeWeight * std::cbrt(excess); }

double surface_concavity(const SourceMesh& source, const Piece& piece, int samples, std::uint32_t seed,
                         bool real_metric, double ceiling) {
    const double scale = real_metric ? 1.0 : source.diagonal;
    return sampled_distance(source, piece, samples, seed, 0.0, ceiling * scale) / scale;
}

double measure_concavity(const SourceMesh& source, const Piece& piece, int samples, std::uint32_t seed,
                         bool real_metric) {
    // Samples miss thin gaps between a hull and a curved wall; their volume
    // does not.
    return sampled_distance(source, piece, samples, seed, volume_gap(excess_volume(source, piece)),
                            std::numeric_limits<double>::infinity()) /
           (real_metric ? 1.0 : source.diagonal);
}

}  // namespace coacd_sys
