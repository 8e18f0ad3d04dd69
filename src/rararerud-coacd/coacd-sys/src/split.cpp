#include "split.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace coacd_sys {

namespace {

// Candidate cuts are ranked on this fraction of the samples; the chosen
// halves are then measured on all of them.
constexpr int kCandidateSampleDivisor = 8;
constexpr int kMinCandidateSamples = 32;
// Refinement stops once its step is this fraction of the piece's extent.
constexpr double kMinRefineFraction = 1e-6;

struct Candidate {
    /// The larger concavity of the halves.
    double score;
    /// The larger hull volume of the halves.
    double larger_hull;
    std::size_t axis;
    double offset;
    Piece below;
    Piece above;
};

std::vector<Vec3> cut_axes(const Piece& piece, bool pca) {
    if (!pca) return {Vec3::UnitX(), Vec3::UnitY(), Vec3::UnitZ()};
    const Eigen::Matrix3d axes = principal_axes(piece.hull.vertices);
    return {axes.col(0), axes.col(1), axes.col(2)};
}

// Where the piece's vertices lie along `axis`, sorted without repeats.
std::vector<double> vertex_offsets(const Piece& piece, const Vec3& axis) {
    std::vector<double> offsets;
    offsets.reserve(piece.surface.size() * 3 + piece.corners.size());
    for (const Tri& t : piece.surface) {
        for (const Vec3& v : t) offsets.push_back(axis.dot(v));
    }
    for (const Vec3& v : piece.corners) offsets.push_back(axis.dot(v));
    std::sort(offsets.begin(), offsets.end());
    offsets.erase(std::unique(offsets.begin(), offsets.end()), offsets.end());
    return offsets;
}

// Cuts through vertices follow the mesh's own creases, so an offset moves to
// the nearest vertex strictly inside the extent, when there is one.
double snap(double offset, double low, double high, const std::vector<double>& vertices) {
    const double margin = (high - low) * 1e-6;
    const auto first = std::upper_bound(vertices.begin(), vertices.end(), low + margin);
    const auto last = std::lower_bound(vertices.begin(), vertices.end(), high - margin);
    if (first >= last) return offset;
    const auto it = std::clamp(std::lower_bound(first, last, offset), first, last - 1);
    if (it != first && offset - *(it - 1) <= *it - offset) return *(it - 1);
    return *it;
}

double hull_volume(const Hull& hull) {
    double six = 0.0;
    for (std::size_t t = 0; t < hull.triangles.size(); ++t) {
        const Tri c = hull.triangle(t);
        six += c[0].dot(c[1].cross(c[2]));
    }
    return six / 6.0;
}

// Nothing when a half is missing, or when the first half alone already
// loses to `to_beat` (so the second need not be built).
std::optional<Candidate> evaluate(const SourceMesh& source, const Piece& piece, const Settings& settings,
                                  std::size_t axis_index, const Vec3& axis, double offset, double to_beat) {
    const int samples = std::max(kMinCandidateSamples, settings.sample_resolution / kCandidateSampleDivisor);
    auto below = cut_piece(source, piece, {axis, offset});
    if (!below) return std::nullopt;
    const double below_concavity = measure_concavity(source, *below, samples, settings.seed, settings.real_metric);
    if (below_concavity > to_beat) return std::nullopt;
    auto above = cut_piece(source, piece, {-axis, -offset});
    if (!above) return std::nullopt;
    const double score =
        std::max(below_concavity, measure_concavity(source, *above, samples, settings.seed, settings.real_metric));
    const double larger_hull = std::max(hull_volume(below->hull), hull_volume(above->hull));
    return Candidate{score, larger_hull, axis_index, offset, std::move(*below), std::move(*above)};
}

// Concavities are sampled; a candidate must win by more than sampling noise
// to replace an earlier one.
constexpr double kRequiredGain = 0.02;

// Lower concavity wins; on a tie the more even cut does, because a sliver
// cut off a piece leaves its concavity where it was (a ring or a U-shape).
bool better(const Candidate& a, const Candidate& b) {
    if (a.score < b.score * (1.0 - kRequiredGain)) return true;
    if (a.score > b.score * (1.0 + kRequiredGain)) return false;
    return a.larger_hull < b.larger_hull * (1.0 - kRequiredGain);
}

void keep_better(std::optional<Candidate>& best, std::optional<Candidate> candidate) {
    if (candidate && (!best || better(*candidate, *best))) best = std::move(candidate);
}

// The concavity above which a candidate cannot beat `best`.
double to_beat(const std::optional<Candidate>& best) {
    return best ? best->score * (1.0 + kRequiredGain) : std::numeric_limits<double>::infinity();
}

}  // namespace

std::optional<std::pair<Piece, Piece>> best_split(const SourceMesh& source, const Piece& piece,
                                                  const Settings& settings) {
    const std::vector<Vec3> axes = cut_axes(piece, settings.pca);
    std::optional<Candidate> best;
    std::vector<double> spacings(axes.size(), 0.0);
    for (std::size_t a = 0; a < axes.size(); ++a) {
        const std::vector<double> vertices = vertex_offsets(piece, axes[a]);
        if (vertices.size() < 2) continue;
        const double low = vertices.front();
        const double high = vertices.back();
        spacings[a] = (high - low) / static_cast<double>(settings.mcts_nodes + 1);
        if (!(spacings[a] > 0.0)) continue;
        std::vector<double> tried;
        for (std::int32_t i = 1; i <= settings.mcts_nodes; ++i) {
            const double offset = snap(low + spacings[a] * i, low, high, vertices);
            if (std::find(tried.begin(), tried.end(), offset) != tried.end()) continue;
            tried.push_back(offset);
            keep_better(best, evaluate(source, piece, settings, a, axes[a], offset, to_beat(best)));
        }
    }
    if (!best) return std::nullopt;
    // Refine around the winner with halving steps, still through vertices.
    const std::vector<double> best_axis_vertices = vertex_offsets(piece, axes[best->axis]);
    const double axis_low = best_axis_vertices.front();
    const double axis_high = best_axis_vertices.back();
    double step = spacings[best->axis];
    const double min_step = step * (settings.mcts_nodes + 1) * kMinRefineFraction;
    for (std::int32_t round = 0; round < settings.mcts_iteration && best->score > 0.0 && step > min_step; ++round) {
        step *= 0.5;
        const std::size_t axis = best->axis;
        const double centre = best->offset;
        for (const double offset : {centre - step, centre + step}) {
            const double snapped = snap(offset, axis_low, axis_high, best_axis_vertices);
            if (snapped != centre) {
                keep_better(best, evaluate(source, piece, settings, axis, axes[axis], snapped, to_beat(best)));
            }
        }
    }
    best->below.concavity =
        measure_concavity(source, best->below, settings.sample_resolution, settings.seed, settings.real_metric);
    best->above.concavity =
        measure_concavity(source, best->above, settings.sample_resolution, settings.seed, settings.real_metric);
    return std::pair{std::move(best->below), std::move(best->above)};
}

}  // namespace coacd_sys
