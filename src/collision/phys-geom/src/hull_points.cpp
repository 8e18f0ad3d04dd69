#include "phys_geom/convex_hull/hull_points.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace phys_geom::convex_hull {

namespace {

using CellKey = std::array<std::int64_t, 3>;

struct CellKeyHash {
    std::size_t operator()(const CellKey& key) const {
        std::uint64_t hash = 0xcbf29ce484222325ull;
        for (const std::int64_t part : key) {
            hash ^= static_cast<std::uint64_t>(part);
            hash *= 0x100000001b3ull;
            hash ^= hash >> 29;
        }
        return static_cast<std::size_t>(hash);
    }
};

// Open-addressing set of cell keys at most half full. A slot holds the key's
// index in insertion order beside the high half of its hash, so that a probe
// reads the stored key only when the hashes agree; the table stays in cache.
class CellSet {
public:
    explicit CellSet(std::size_t count) : mask_(std::bit_ceil(2 * count) - 1), slots_(mask_ + 1, kEmpty) {
        keys_.reserve(count);
    }

    /// Starts fetching the slot where a probe for `key` begins.
    void prefetch(const CellKey& key) const { __builtin_prefetch(&slots_[CellKeyHash{}(key) & mask_]); }

    /// False when `key` was already there.
    bool insert(const CellKey& key) {
        const std::uint64_t hash = CellKeyHash{}(key);
        const std::uint64_t tag = hash & ~std::uint64_t{0xffff'ffff};
        std::size_t slot = hash & mask_;
        for (; slots_[slot] != kEmpty; slot = (slot + 1) & mask_) {
            const std::uint64_t entry = slots_[slot];
            if ((entry & ~std::uint64_t{0xffff'ffff}) == tag && keys_[entry & 0xffff'ffff] == key) return false;
        }
        slots_[slot] = tag | keys_.size();
        keys_.push_back(key);
        return true;
    }

private:
    // Its index part, 2^32 - 1, is beyond any cloud.
    static constexpr std::uint64_t kEmpty = std::numeric_limits<std::uint64_t>::max();

    std::size_t mask_;
    std::vector<std::uint64_t> slots_;
    std::vector<CellKey> keys_;
};

// Nearest integer, halves away from zero, saturated to the signed 64-bit range; NaN gives 0.
std::int64_t cell_coordinate(double value) {
    const double rounded = std::round(value);
    if (std::isnan(rounded)) return 0;
    if (rounded >= 0x1p63) return std::numeric_limits<std::int64_t>::max();
    if (rounded < -0x1p63) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(rounded);
}

}  // namespace

ConvexHullParams mesh_hull_params(bool recenter) {
    constexpr double tolerance = 2.220446049250313e-13;
    ConvexHullParams params;
    params.quick_hull.distance_tolerance = tolerance;
    params.quick_hull.unused_tolerance = tolerance;
    params.quick_hull.flatness_tolerance = tolerance;
    params.quick_hull.outside_tolerance = tolerance;
    params.quick_hull.max_faces = 8191;
    params.quick_hull.auto_tolerance = true;
    params.quick_hull.rebuild_on_face_limit = false;
    params.recenter = recenter;
    return params;
}

std::vector<Eigen::Vector3d> dedup_close_points(std::vector<Eigen::Vector3d> points) {
    if (points.size() < 2) return points;
    Eigen::Vector3d lower = points[0];
    Eigen::Vector3d upper = points[0];
    for (const Eigen::Vector3d& point : points) {
        for (int axis = 0; axis < 3; ++axis) {
            lower[axis] = std::fmin(lower[axis], point[axis]);
            upper[axis] = std::fmax(upper[axis], point[axis]);
        }
    }
    const double diagonal_squared = (upper - lower).squaredNorm();
    if (diagonal_squared == 0.0) return {points[0]};

    const double inverse_cell = 1.0 / (1e-7 * std::sqrt(diagonal_squared));
    const auto cell_of = [inverse_cell](const Eigen::Vector3d& point) -> CellKey {
        return {cell_coordinate(point.x() * inverse_cell), cell_coordinate(point.y() * inverse_cell),
                cell_coordinate(point.z() * inverse_cell)};
    };
    CellSet seen(points.size());
    std::vector<Eigen::Vector3d> kept;
    kept.reserve(points.size());
    // The table lives beyond the cache: the keys of the next points are worked
    // out ahead, and their slots fetched, while the current one is inserted.
    constexpr std::size_t kAhead = 16;
    std::array<CellKey, kAhead> ahead;
    for (std::size_t i = 0; i < std::min(kAhead, points.size()); ++i) {
        ahead[i] = cell_of(points[i]);
        seen.prefetch(ahead[i]);
    }
    for (std::size_t i = 0; i < points.size(); ++i) {
        const CellKey key = ahead[i % kAhead];
        if (i + kAhead < points.size()) {
            ahead[i % kAhead] = cell_of(points[i + kAhead]);
            seen.prefetch(ahead[i % kAhead]);
        }
        if (seen.insert(key)) kept.push_back(points[i]);
    }
    return kept;
}

ShiftedPoints shift_points_f64(std::span<const Eigen::Vector3d> points, const ConvexHullParams& params) {
    ShiftedPoints shifted{std::vector<Eigen::Vector3d>(points.begin(), points.end()), std::nullopt};
    if (!params.recenter) return shifted;
    if (points.empty()) {
        shifted.shift = Eigen::Vector3f::Zero();
        return shifted;
    }
    constexpr double huge = std::numeric_limits<double>::max();
    Eigen::Vector3d lower = Eigen::Vector3d::Constant(huge);
    Eigen::Vector3d upper = Eigen::Vector3d::Constant(-huge);
    for (const Eigen::Vector3d& point : points) {
        for (int axis = 0; axis < 3; ++axis) {
            lower[axis] = std::fmin(lower[axis], point[axis]);
            upper[axis] = std::fmax(upper[axis], point[axis]);
        }
    }
    const Eigen::Vector3f center = ((lower + upper) * 0.5).cast<float>();
    const Eigen::Vector3d widened = center.cast<double>();
    for (Eigen::Vector3d& point : shifted.points) point -= widened;
    shifted.shift = center;
    return shifted;
}

}  // namespace phys_geom::convex_hull
