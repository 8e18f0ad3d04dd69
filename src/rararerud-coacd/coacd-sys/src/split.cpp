#include "split.hpp"

#include "valley_cuts.hpp"

#include <vorrik_utils/interrupt.hpp>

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
    /// The larger surface concavity of the halves.
    double surface;
    /// The larger and the smaller hull volume of the halves.
    double larger_hull;
    double smaller_hull;
    /// The volume term of both halves' hull volume beyond them together.
    double gap;
    /// The evenly spaced axis the cut lies across, or none for a face plane.
    std::optional<std::size_t> axis;
    Plane plane;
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

int candidate_samples(const Settings& settings) {
    return std::max(kMinCandidateSamples, settings.sample_resolution / kCandidateSampleDivisor);
}

// The volume term of both halves' hull volume beyond them together: a cut
// that only halves that volume (along a ring or a cavity) leaves it as it
// was, where the halves' own terms would each drop by a fifth.
double cut_gap(const SourceMesh& source, const Piece& below, const Piece& above) {
    return volume_gap(excess_volume(source, below) + excess_volume(source, above));
}

// Both halves of the cut with their volume term, their surfaces not yet
// sampled, or nothing when a half is missing.
std::optional<Candidate> cut_in_two(const SourceMesh& source, const Piece& piece, std::optional<std::size_t> axis,
                                    const Plane& plane) {
    vorrik_utils::check_interrupt();
    auto below = cut_piece(source, piece, plane);
    if (!below) return std::nullopt;
    auto above = cut_piece(source, piece, {-plane.normal, -plane.offset});
    if (!above) return std::nullopt;
    const double below_hull = below->hull.volume();
    const double above_hull = above->hull.volume();
    const double gap = cut_gap(source, *below, *above);
    return Candidate{std::numeric_limits<double>::infinity(),
                     std::numeric_limits<double>::infinity(),
                     std::max(below_hull, above_hull),
                     std::min(below_hull, above_hull),
                     gap,
                     axis,
                     plane,
                     std::move(*below),
                     std::move(*above)};
}

// Scores the candidate: the larger sampled distance of its halves or their
// volume term; false as soon as it is known to lose to `to_beat`.
bool measure(const SourceMesh& source, const Settings& settings, Candidate& candidate, double to_beat) {
    vorrik_utils::check_interrupt();
    const int samples = candidate_samples(settings);
    const double scale = settings.real_metric ? 1.0 : source.diagonal;
    const double gap = candidate.gap / scale;
    if (gap > to_beat) return false;
    const double below =
        surface_concavity(source, candidate.below, samples, settings.seed, settings.real_metric, to_beat);
    if (below > to_beat) return false;
    const double above =
        surface_concavity(source, candidate.above, samples, settings.seed, settings.real_metric, to_beat);
    if (above > to_beat) return false;
    candidate.surface = std::max(below, above);
    candidate.score = std::max(candidate.surface, gap);
    return true;
}

std::optional<Candidate> evaluate(const SourceMesh& source, const Piece& piece, const Settings& settings,
                                  std::optional<std::size_t> axis, const Plane& plane, double to_beat) {
    auto candidate = cut_in_two(source, piece, axis, plane);
    if (!candidate || !measure(source, settings, *candidate, to_beat)) return std::nullopt;
    return candidate;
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

// Around the winning axis cut with halving steps, still through vertices.
void refine(const SourceMesh& source, const Piece& piece, const Settings& settings, const std::vector<Vec3>& axes,
            double spacing, std::optional<Candidate>& best) {
    const std::size_t axis = *best->axis;
    const std::vector<double> vertices = vertex_offsets(piece, axes[axis]);
    const double low = vertices.front();
    const double high = vertices.back();
    double step = spacing;
    const double min_step = step * (settings.mcts_nodes + 1) * kMinRefineFraction;
    for (std::int32_t round = 0; round < settings.mcts_iteration && best->score > 0.0 && step > min_step; ++round) {
        step *= 0.5;
        const double centre = best->plane.offset;
        for (const double offset : {centre - step, centre + step}) {
            const double snapped = snap(offset, low, high, vertices);
            if (snapped != centre) {
                keep_better(best, evaluate(source, piece, settings, axis, {axes[axis], snapped}, to_beat(best)));
            }
        }
    }
}

// A cut whose smaller side holds less than this share of the two hulls
// shaves a sliver off the piece instead of opening it.
constexpr double kMinSideShare = 0.05;
constexpr std::size_t kValleyCandidates = 8;
// Sampled concavities vary by about a tenth; a valley cut yields only to a
// cut that lowers the sampled distance clearly more (the volume term drops
// as soon as a cavity is halved, before its walls are cut off), a shaving
// cut is taken only when it halves what the best even cut leaves.
constexpr double kValleyYield = 0.75;
constexpr double kShaveYield = 0.5;

bool shaves(const Candidate& c) { return c.smaller_hull < kMinSideShare * (c.smaller_hull + c.larger_hull); }

// Evenly spaced cuts whose halves' surfaces are sampled: on a closed input,
// the few whose halves leave the least hull volume beyond them (and the
// least such that shaves no sliver); otherwise all, in the order given.
constexpr std::size_t kScreenedCuts = 6;

std::vector<std::size_t> screened(const SourceMesh& source, const std::vector<Candidate>& cuts) {
    std::vector<std::size_t> order(cuts.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    if (!source.bounds_volume) return order;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return cuts[a].gap < cuts[b].gap; });
    const auto first_even =
        std::find_if(order.begin(), order.end(), [&](std::size_t i) { return !shaves(cuts[i]); });
    if (first_even - order.begin() >= static_cast<std::ptrdiff_t>(kScreenedCuts)) {
        std::rotate(order.begin() + kScreenedCuts - 1, first_even, first_even + 1);
    }
    order.resize(std::min(order.size(), kScreenedCuts));
    return order;
}

}  // namespace

std::optional<std::pair<Piece, Piece>> best_split(const SourceMesh& source, const Piece& piece,
                                                  const Settings& settings) {
    const std::vector<Vec3> axes = cut_axes(piece, settings.pca);
    std::optional<Candidate> best;
    // The best cut that shaves no sliver.
    std::optional<Candidate> even;
    std::vector<double> spacings(axes.size(), 0.0);
    std::vector<Candidate> cuts;
    // Where the halves' volumes screen the cuts, every other plane is built
    // and the refinement's first round tries the two beside the winner.
    const std::int32_t stride = source.bounds_volume ? 2 : 1;
    for (std::size_t a = 0; a < axes.size(); ++a) {
        const std::vector<double> vertices = vertex_offsets(piece, axes[a]);
        if (vertices.size() < 2) continue;
        const double low = vertices.front();
        const double high = vertices.back();
        spacings[a] = (high - low) / static_cast<double>(settings.mcts_nodes + 1);
        if (!(spacings[a] > 0.0)) continue;
        std::vector<double> tried;
        // From the middle outwards: an even cut found first prunes more.
        for (std::int32_t k = 0; k < settings.mcts_nodes; ++k) {
            const std::int32_t i = (settings.mcts_nodes + 1) / 2 + (k % 2 == 0 ? k / 2 : -(k + 1) / 2);
            if (i % stride != 0) continue;
            const double offset = snap(low + spacings[a] * i, low, high, vertices);
            if (std::find(tried.begin(), tried.end(), offset) != tried.end()) continue;
            tried.push_back(offset);
            if (auto cut = cut_in_two(source, piece, a, {axes[a], offset})) cuts.push_back(std::move(*cut));
        }
    }
    for (const std::size_t i : screened(source, cuts)) {
        // Pruned only by what the best even cut would lose to.
        if (!measure(source, settings, cuts[i], to_beat(even))) continue;
        if (!shaves(cuts[i])) keep_better(even, cuts[i]);
        keep_better(best, std::move(cuts[i]));
    }
    // Longest valley first; the first that shaves no sliver is the one a
    // valley cut would take, so the rest need not be built.
    std::optional<Candidate> valley;
    for (const ValleyCut& cut : valley_cuts(source, piece, kValleyCandidates)) {
        auto candidate =
            evaluate(source, piece, settings, std::nullopt, cut.plane, std::numeric_limits<double>::infinity());
        if (!candidate) continue;
        const bool opens = !shaves(*candidate);
        if (opens) {
            valley = *candidate;
            keep_better(even, candidate);
        }
        keep_better(best, std::move(candidate));
        if (opens) break;
    }
    if (!best) return std::nullopt;
    if (best->axis) refine(source, piece, settings, axes, stride * spacings[*best->axis], best);
    // A cut that lowers no concavity still makes progress when it opens a
    // valley (a cavity walled on every side needs several such cuts); a cut
    // that shaves a sliver makes none unless it lowers the concavity a lot.
    Candidate& chosen = valley && !(best->surface < kValleyYield * valley->surface) ? *valley
                        : even && !(best->score < kShaveYield * even->score) ? *even
                                                                              : *best;
    chosen.below.concavity =
        measure_concavity(source, chosen.below, settings.sample_resolution, settings.seed, settings.real_metric);
    chosen.above.concavity =
        measure_concavity(source, chosen.above, settings.sample_resolution, settings.seed, settings.real_metric);
    return std::pair{std::move(chosen.below), std::move(chosen.above)};
}

}  // namespace coacd_sys
