/*
 * Gathers the concave edges inside a piece that no earlier cut runs along, and offers the planes
 * of their adjoining faces as cuts, ranked by the total edge length lying in each. Only the
 * piece's first region is read, so there must be at least one.
 */
#include "valley_cuts.hpp"

#include <algorithm>
#include <cmath>
#include <map>

namespace coacd_sys {

namespace {

// Points this close to a plane (fraction of the mesh diagonal) lie in it.
constexpr double kOnPlane = 1e-5;
// Planes whose normals and offsets agree to this are the same cut.
constexpr double kPlaneKeyStep = 1e-6;

bool on_plane(const Plane& plane, const ConcaveEdge& edge, double tolerance) {
    return std::abs(plane.distance(edge.a)) <= tolerance && std::abs(plane.distance(edge.b)) <= tolerance;
}

}  // namespace

std::vector<ValleyCut> valley_cuts(const SourceMesh& source, const Piece& piece, std::size_t most) {
    const std::vector<Plane>& region = piece.regions.front();
    const double tolerance = kOnPlane * source.diagonal;
    const auto cut_before = [&](const ConcaveEdge& edge) {
        // Skips as many leading planes as the box has, so the region must list the box faces first
        // and its cuts after them.
        for (std::size_t k = source.box_planes.size(); k < region.size(); ++k) {
            if (on_plane(region[k], edge, tolerance)) return true;
        }
        return false;
    };
    std::vector<const ConcaveEdge*> edges;
    for (const ConcaveEdge& edge : source.concave_edges) {
        const Vec3 middle = 0.5 * (edge.a + edge.b);
        // The midpoint decides for the whole edge: one that straddles a cut counts at full length
        // or not at all.
        const bool inside = std::all_of(region.begin(), region.end(),
                                        [&](const Plane& plane) { return plane.distance(middle) <= tolerance; });
        if (inside && !cut_before(edge)) edges.push_back(&edge);
    }
    std::map<std::array<long long, 4>, Plane> planes;
    const auto key_of = [&](const Plane& plane) {
        // Rounding to a grid lets nearly equal planes share a key: 0.5 becomes 500000. Dividing
        // the offset by the diagonal keeps this independent of mesh size. Opposite normals give
        // different keys.
        const auto step = [](double value) { return static_cast<long long>(std::llround(value / kPlaneKeyStep)); };
        return std::array<long long, 4>{step(plane.normal.x()), step(plane.normal.y()), step(plane.normal.z()),
                                        step(plane.offset / source.diagonal)};
    };
    for (const ConcaveEdge* edge : edges) {
        for (const Plane& face : edge->faces) planes.try_emplace(key_of(face), face);
    }
    std::vector<ValleyCut> cuts;
    for (const auto& [key, plane] : planes) {
        double length = 0.0;
        // Every kept edge is tested, not just those that supplied the plane, so coplanar edges of
        // lengths 2 and 3 score 5.
        for (const ConcaveEdge* edge : edges) {
            if (on_plane(plane, *edge, tolerance)) length += (edge->b - edge->a).norm();
        }
        cuts.push_back({plane, length});
    }
    // Stable on the plane key order, so the choice does not depend on the input order.
    std::stable_sort(cuts.begin(), cuts.end(), [](const ValleyCut& a, const ValleyCut& b) { return a.length > b.length; });
    if (cuts.size() > most) cuts.resize(most);
    return cuts;
}

}  // namespace coacd_sys
