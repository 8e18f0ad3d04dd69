#include "decompose.hpp"

#include "piece.hpp"
#include "split.hpp"

#include <vorrik_utils/interrupt.hpp>

#include <algorithm>
#include <limits>
#include <map>

namespace coacd_sys {

namespace {

// With no part limit requested, splitting still ends here.
constexpr std::size_t kUnlimitedPartCap = 512;
// Pieces smaller than this fraction of the mesh diagonal are not cut again.
constexpr double kMinPieceFraction = 1e-3;
// Pieces whose hull boxes are this close (fraction of the diagonal) are
// neighbours for merging.
constexpr double kNeighbourGap = 1e-4;
// Pieces below this share of all pieces' hull volume are joined to a
// neighbour instead of being emitted.
constexpr double kMinPieceShare = 0.002;
// A hull needs four vertices.
constexpr std::int32_t kMinHullVertices = 4;

bool neighbours(const Piece& a, const Piece& b, double gap) {
    return ((a.hull.min().array() - gap) <= b.hull.max().array()).all() &&
           ((b.hull.min().array() - gap) <= a.hull.max().array()).all();
}

void split_until_within_threshold(const SourceMesh& source, std::vector<Piece>& pieces, const Settings& settings) {
    const std::size_t limit =
        settings.max_convex_hull < 0 ? kUnlimitedPartCap : static_cast<std::size_t>(settings.max_convex_hull);
    while (pieces.size() < limit) {
        vorrik_utils::check_interrupt();
        std::optional<std::size_t> worst;
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            const Piece& piece = pieces[i];
            if (!piece.splittable || !(piece.concavity > settings.threshold)) continue;
            if (!worst || piece.concavity > pieces[*worst].concavity) worst = i;
        }
        if (!worst) return;
        Piece& piece = pieces[*worst];
        if ((piece.hull.max() - piece.hull.min()).norm() < kMinPieceFraction * source.diagonal) {
            piece.splittable = false;
            continue;
        }
        auto halves = best_split(source, piece, settings);
        if (!halves) {
            piece.splittable = false;
            continue;
        }
        piece = std::move(halves->first);
        pieces.insert(pieces.begin() + static_cast<std::ptrdiff_t>(*worst) + 1, std::move(halves->second));
    }
}

// Joins the neighbouring pair whose union stays most convex, while one stays
// within the threshold.
void merge_neighbours(const SourceMesh& source, std::vector<Piece>& pieces, const Settings& settings) {
    const double gap = kNeighbourGap * source.diagonal;
    while (pieces.size() > 1) {
        std::optional<Piece> best;
        std::size_t best_i = 0;
        std::size_t best_j = 0;
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            for (std::size_t j = i + 1; j < pieces.size(); ++j) {
                vorrik_utils::check_interrupt();
                if (!neighbours(pieces[i], pieces[j], gap)) continue;
                auto merged = merge_pieces(pieces[i], pieces[j]);
                if (!merged) continue;
                merged->concavity =
                    measure_concavity(source, *merged, settings.sample_resolution, settings.seed, settings.real_metric);
                if (merged->concavity > settings.threshold) continue;
                if (!best || merged->concavity < best->concavity) {
                    best = std::move(merged);
                    best_i = i;
                    best_j = j;
                }
            }
        }
        if (!best) return;
        pieces[best_i] = std::move(*best);
        pieces.erase(pieces.begin() + static_cast<std::ptrdiff_t>(best_j));
    }
}

// Joins each piece below the volume share to the neighbour whose union is
// most convex; a piece without neighbours stays.
void absorb_small_pieces(const SourceMesh& source, std::vector<Piece>& pieces, const Settings& settings) {
    const double gap = kNeighbourGap * source.diagonal;
    double total = 0.0;
    for (const Piece& piece : pieces) total += piece.hull.volume();
    std::vector<bool> alone(pieces.size(), false);
    while (pieces.size() > 1) {
        std::optional<std::size_t> smallest;
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            if (alone[i] || !(pieces[i].hull.volume() < kMinPieceShare * total)) continue;
            if (!smallest || pieces[i].hull.volume() < pieces[*smallest].hull.volume()) smallest = i;
        }
        if (!smallest) return;
        const std::size_t i = *smallest;
        std::optional<Piece> best;
        std::size_t best_j = 0;
        for (std::size_t j = 0; j < pieces.size(); ++j) {
            vorrik_utils::check_interrupt();
            if (j == i || !neighbours(pieces[i], pieces[j], gap)) continue;
            auto merged = merge_pieces(pieces[i], pieces[j]);
            if (!merged) continue;
            merged->concavity =
                measure_concavity(source, *merged, settings.sample_resolution, settings.seed, settings.real_metric);
            if (!best || merged->concavity < best->concavity) {
                best = std::move(merged);
                best_j = j;
            }
        }
        if (!best) {
            alone[i] = true;
            continue;
        }
        pieces[std::min(i, best_j)] = std::move(*best);
        pieces.erase(pieces.begin() + static_cast<std::ptrdiff_t>(std::max(i, best_j)));
        alone.erase(alone.begin() + static_cast<std::ptrdiff_t>(std::max(i, best_j)));
        alone[std::min(i, best_j)] = false;
    }
}

// The surface with its vertices clustered on a grid of `resolution` cells
// along its longest side: the cuts are searched on this lighter copy.
std::vector<Tri> cluster(const std::vector<Tri>& triangles, std::int32_t resolution) {
    const auto [low, high] = bounds_of(triangles);
    const double cell = (high - low).maxCoeff() / resolution;
    if (!(cell > 0.0)) return triangles;
    const auto key = [&](const Vec3& v) {
        const Eigen::Array3d index = ((v - low) / cell).array().floor();
        return (static_cast<std::uint64_t>(index[0]) << 42) | (static_cast<std::uint64_t>(index[1]) << 21) |
               static_cast<std::uint64_t>(index[2]);
    };
    std::map<std::uint64_t, std::pair<Vec3, int>> cells;
    for (const Tri& t : triangles) {
        for (const Vec3& v : t) {
            auto& [sum, count] = cells.try_emplace(key(v), Vec3::Zero(), 0).first->second;
            sum += v;
            ++count;
        }
    }
    std::vector<Tri> out;
    for (const Tri& t : triangles) {
        const std::array<std::uint64_t, 3> k{key(t[0]), key(t[1]), key(t[2])};
        if (k[0] == k[1] || k[1] == k[2] || k[0] == k[2]) continue;
        Tri clustered;
        for (int i = 0; i < 3; ++i) {
            const auto& [sum, count] = cells.at(k[i]);
            clustered[i] = sum / count;
        }
        out.push_back(clustered);
    }
    return out.size() >= 4 ? out : triangles;
}

// The piece's hull over the full surface: the input cut by the piece's cut
// planes (the search box is the clustered copy's and is left out).
Hull full_resolution_hull(const SourceMesh& source, const std::vector<Tri>& input, const Piece& piece) {
    std::vector<Vec3> points = piece.corners;
    for (const std::vector<Plane>& region : piece.regions) {
        std::vector<Tri> surface = input;
        for (std::size_t k = source.box_planes.size(); k < region.size(); ++k) surface = clip_surface(surface, region[k]);
        for (const Tri& t : surface) points.insert(points.end(), t.begin(), t.end());
    }
    auto hull = build_hull(points);
    return hull ? std::move(*hull) : piece.hull;
}

// A folded hull is built again from its own vertices, which are fewer and
// further apart; one still folded is kept, as its vertices still span the
// part.
Hull unfolded(const Hull& hull) {
    if (hull.convex()) return hull;
    auto again = build_hull(hull.vertices);
    return again && again->convex() ? std::move(*again) : hull;
}

Part to_part(const Hull& hull) {
    return {hull.vertices, hull.triangles};
}

// A spread subset of the hull's vertices: two far apart, the farthest from
// their line, the farthest from their plane (so the subset has volume), then
// each next the farthest from those chosen.
Part limit_vertices(const Hull& hull, std::int32_t max_vertices) {
    const std::size_t keep = static_cast<std::size_t>(std::max(max_vertices, kMinHullVertices));
    const std::vector<Vec3>& v = hull.vertices;
    if (v.size() <= keep) return to_part(hull);
    const auto farthest = [&](auto&& distance) {
        std::size_t best = 0;
        for (std::size_t i = 1; i < v.size(); ++i) {
            if (distance(v[i]) > distance(v[best])) best = i;
        }
        return v[best];
    };
    Vec3 centre = Vec3::Zero();
    for (const Vec3& p : v) centre += p;
    centre /= static_cast<double>(v.size());
    std::vector<Vec3> chosen;
    chosen.push_back(farthest([&](const Vec3& p) { return (p - centre).squaredNorm(); }));
    chosen.push_back(farthest([&](const Vec3& p) { return (p - chosen[0]).squaredNorm(); }));
    const Vec3 line = chosen[1] - chosen[0];
    chosen.push_back(farthest([&](const Vec3& p) { return line.cross(p - chosen[0]).squaredNorm(); }));
    const Vec3 normal = line.cross(chosen[2] - chosen[0]);
    chosen.push_back(farthest([&](const Vec3& p) { return std::abs(normal.dot(p - chosen[0])); }));
    std::vector<double> nearest(v.size(), std::numeric_limits<double>::infinity());
    for (const Vec3& c : chosen) {
        for (std::size_t i = 0; i < v.size(); ++i) nearest[i] = std::min(nearest[i], (v[i] - c).squaredNorm());
    }
    while (chosen.size() < keep) {
        const std::size_t next = static_cast<std::size_t>(std::max_element(nearest.begin(), nearest.end()) - nearest.begin());
        chosen.push_back(v[next]);
        for (std::size_t i = 0; i < v.size(); ++i) nearest[i] = std::min(nearest[i], (v[i] - v[next]).squaredNorm());
    }
    const auto reduced = build_hull(chosen);
    return reduced ? to_part(*reduced) : to_part(hull);
}

// The hull grown across each cut plane: its vertices on the plane are
// copied `margin` outwards, so neighbouring parts overlap there.
Hull extruded(const SourceMesh& source, const Piece& piece, double margin) {
    const double tolerance = 1e-5 * source.diagonal;
    std::vector<Vec3> points = piece.hull.vertices;
    for (const std::vector<Plane>& region : piece.regions) {
        for (std::size_t k = source.box_planes.size(); k < region.size(); ++k) {
            for (const Vec3& v : piece.hull.vertices) {
                if (std::abs(region[k].distance(v)) <= tolerance) points.push_back(v + region[k].normal * margin);
            }
        }
    }
    auto grown = build_hull(points);
    return grown ? std::move(*grown) : piece.hull;
}

// The box along the principal axes of the hull's vertices.
Part oriented_box(const Hull& hull) {
    const Eigen::Matrix3d axes = principal_axes(hull.vertices);
    Vec3 low = Vec3::Constant(std::numeric_limits<double>::infinity());
    Vec3 high = -low;
    for (const Vec3& v : hull.vertices) {
        const Vec3 local = axes.transpose() * v;
        low = low.cwiseMin(local);
        high = high.cwiseMax(local);
    }
    Part box;
    for (int corner = 0; corner < 8; ++corner) {
        const Vec3 local((corner & 1) ? high.x() : low.x(), (corner & 2) ? high.y() : low.y(),
                         (corner & 4) ? high.z() : low.z());
        box.vertices.push_back(axes * local);
    }
    box.triangles = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                     {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
    return box;
}

}  // namespace

std::vector<Part> decompose(std::vector<Tri> triangles, const Settings& settings) {
    // Automatic preprocessing takes surfaces finer than the grid's face.
    const auto resolution = static_cast<std::size_t>(settings.prep_resolution);
    const bool proxy = settings.preprocess == Preprocess::On ||
                       (settings.preprocess == Preprocess::Auto && triangles.size() > resolution * resolution);
    const SourceMesh source(proxy ? cluster(triangles, settings.prep_resolution) : triangles);
    auto whole = whole_piece(source);
    if (!whole) return {};
    whole->concavity = measure_concavity(source, *whole, settings.sample_resolution, settings.seed, settings.real_metric);
    std::vector<Piece> pieces;
    pieces.push_back(std::move(*whole));
    split_until_within_threshold(source, pieces, settings);
    absorb_small_pieces(source, pieces, settings);
    if (settings.merge) merge_neighbours(source, pieces, settings);

    std::vector<Part> parts;
    parts.reserve(pieces.size());
    for (const Piece& piece : pieces) {
        vorrik_utils::check_interrupt();
        Piece final_piece = piece;
        if (proxy) final_piece.hull = full_resolution_hull(source, triangles, piece);
        const Hull hull =
            unfolded(settings.extrude ? extruded(source, final_piece, settings.extrude_margin) : final_piece.hull);
        if (settings.box) {
            parts.push_back(oriented_box(hull));
        } else if (settings.decimate) {
            parts.push_back(limit_vertices(hull, settings.max_ch_vertex));
        } else {
            parts.push_back(to_part(hull));
        }
    }
    return parts;
}

}  // namespace coacd_sys
