#pragma once

// What the clipping testers share: a fixed-capacity list of contact
// candidates per lane with its depth step and its reduction to four contacts
// (deepest first, then the farthest from it, then the largest triangles on
// either side of the line through both), and the table of a cuboid face's
// tangent axes.

#include "lanes/vec3x4.hpp"
#include "vorrik_utils/check.hpp"
#include "vorrik_utils/error.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>

namespace phys_collision::collision_tasks::cuboid_cuboid_tester_helper::structure {

/// Four lanes of one candidate: plane coordinates, depth and feature id.
struct Candidate {
    lanes::F32x4 x, y, depth;
    lanes::U32x4 feature_id;
};

/// The plane depths are measured to: normal m, a point q of it, and the two
/// directions of the candidates' 2-D frame, all from the frame's origin.
struct DepthPlane {
    lanes::Vec3x4 normal, point, u, v;
};

template <std::size_t N>
struct Candidates {
    std::array<Candidate, N> entries{};
    std::array<std::uint32_t, 4> counts{};

    /// Appends the candidate in each used lane whose mask is set.
    void add(const Candidate& candidate, lanes::Mask4 mask, std::size_t pair_count) {
        if (pair_count > 4) vorrik_utils::check::index_out_of_bounds(4, 4);
        const int bits = mask.bitmask();
        for (std::size_t i = 0; i < pair_count; ++i) {
            if (((bits >> i) & 1) == 0) continue;
            if (counts[i] >= N) vorrik_utils::check::index_out_of_bounds(N, counts[i]);
            Candidate& entry = entries[counts[i]];
            const int lane = static_cast<int>(i);
            entry.x.set_lane(lane, candidate.x.lane(lane));
            entry.y.set_lane(lane, candidate.y.lane(lane));
            entry.feature_id.set_lane(lane, candidate.feature_id.lane(lane));
        }
        for (std::size_t i = 0; i < 4; ++i) counts[i] += static_cast<std::uint32_t>((bits >> i) & 1);
    }

    /// The counts with lanes at or beyond `pair_count` zeroed.
    std::array<std::uint32_t, 4> used_counts(std::size_t pair_count) const {
        std::array<std::uint32_t, 4> c = counts;
        for (std::size_t i = pair_count; i < 4; ++i) c[i] = 0;
        return c;
    }

    /// Writes each stored candidate's signed distance along `normal` to the
    /// plane; returns the reduction's loop bound and the used counts.
    std::pair<std::size_t, std::array<std::uint32_t, 4>> calculate_depths_and_get_max_count(
        const DepthPlane& plane, const lanes::Vec3x4& normal, std::size_t pair_count, lanes::F32x4 threshold) {
        const std::array<std::uint32_t, 4> c = used_counts(pair_count);
        const std::size_t most = std::max(std::max(c[0], c[1]), std::max(c[2], c[3]));
        if (most > 0) {
            const lanes::F32x4 w = lanes::F32x4::splat(1.0f) / lanes::dot(normal, plane.normal);
            const lanes::Vec3x4 m = plane.normal * w;
            const lanes::F32x4 mu = lanes::dot(m, plane.u);
            const lanes::F32x4 mv = lanes::dot(m, plane.v);
            const lanes::F32x4 mq = lanes::dot(m, plane.point);
            for (std::size_t k = 0; k < most; ++k) entries[k].depth = entries[k].x * mu + entries[k].y * mv - mq;
        }
        return {loop_bound(c, most, threshold), c};
    }

    /// One past the last entry deeper than `threshold` in some lane; `most`
    /// when there is none.
    std::size_t loop_bound(const std::array<std::uint32_t, 4>& c, std::size_t most, lanes::F32x4 threshold) const {
        const lanes::F32x4 count = count_lanes(c);
        for (std::size_t k = N; k-- > 0;) {
            const lanes::Mask4 stored = count > lanes::F32x4::splat(static_cast<float>(k));
            if ((stored & (entries[k].depth > threshold)).any()) return k + 1;
        }
        return most;
    }

    /// Rewrites entries 0 to 3 with the chosen contacts and sets one flag per
    /// entry; only entries below `bound` and the lane's count and deeper than
    /// `threshold` take part, the earliest winning every tie.
    void reduce_by_make_max_area(lanes::F32x4 threshold, lanes::F32x4 scale, std::array<lanes::Mask4, 4>& flags,
                                 std::size_t bound, const std::array<std::uint32_t, 4>& c) {
        using lanes::F32x4;
        using lanes::Mask4;
        if (bound == 0) {
            flags = {};
            return;
        }
        const F32x4 zero;
        const F32x4 count = count_lanes(c);
        std::array<Mask4, N> eligible{};
        for (std::size_t k = 0; k < bound; ++k)
            eligible[k] = (count > F32x4::splat(static_cast<float>(k))) & (entries[k].depth > threshold);

        const auto pick = [&](Mask4 take, Candidate& chosen, const Candidate& e) {
            chosen = {lanes::select(take, e.x, chosen.x), lanes::select(take, e.y, chosen.y),
                      lanes::select(take, e.depth, chosen.depth), lanes::select(take, e.feature_id, chosen.feature_id)};
        };
        Candidate p1{}, p2{}, p3{}, p4{};
        F32x4 best = F32x4::splat(std::numeric_limits<float>::lowest());
        Mask4 found;
        for (std::size_t k = 0; k < bound; ++k) {
            const Candidate& e = entries[k];
            const F32x4 bias = F32x4::splat(0.01f) * scale *
                               lanes::abs(F32x4::splat(0.51f) * e.x + F32x4::splat(0.6f) * e.y);
            const F32x4 score = lanes::select(e.depth >= zero, e.depth + bias, e.depth);
            const Mask4 take = eligible[k] & (score > best);
            best = lanes::select(take, score, best);
            pick(take, p1, e);
            found = found | take;
        }
        F32x4 far;
        for (std::size_t k = 0; k < bound; ++k) {
            const Candidate& e = entries[k];
            const F32x4 dx = e.x - p1.x;
            const F32x4 dy = e.y - p1.y;
            const F32x4 d2 = dx * dx + dy * dy;
            const Mask4 take = eligible[k] & (d2 > far);
            far = lanes::select(take, d2, far);
            pick(take, p2, e);
        }
        const F32x4 dx = p2.x - p1.x;
        const F32x4 dy = p2.y - p1.y;
        F32x4 low, high;
        for (std::size_t k = 0; k < bound; ++k) {
            const Candidate& e = entries[k];
            const F32x4 raw = (e.x - p1.x) * dy - (e.y - p1.y) * dx;
            const F32x4 area = lanes::select(e.depth < zero, raw * F32x4::splat(0.2f), raw);
            const Mask4 lower = eligible[k] & (area < low);
            const Mask4 higher = eligible[k] & (area > high);
            low = lanes::select(lower, area, low);
            high = lanes::select(higher, area, high);
            pick(lower, p3, e);
            pick(higher, p4, e);
        }
        const F32x4 least_area = F32x4::splat(1e-6f) * far * far;
        flags = {found, far > F32x4::splat(1e-6f) * scale * scale, low * low > least_area, high * high > least_area};
        entries[0] = p1;
        entries[1] = p2;
        entries[2] = p3;
        entries[3] = p4;
    }

private:
    static lanes::F32x4 count_lanes(const std::array<std::uint32_t, 4>& c) {
        return lanes::F32x4::from_lanes(static_cast<float>(c[0]), static_cast<float>(c[1]), static_cast<float>(c[2]),
                                        static_cast<float>(c[3]));
    }
};

/// Per face axis (x, y, z) the cuboid axes of its tangent X and tangent Y.
struct CuboidFaceInitConfig {
    std::array<std::uint8_t, 6> axes;

    struct Tangents {
        lanes::Vec3x4 x, y;
    };

    /// `frame` holds the cuboid's axes as columns; lanes with neither mask set use the z face.
    Tangents get_x_y_tangent(const lanes::Mat3x4& frame, lanes::Mask4 x_face, lanes::Mask4 y_face) const {
        const std::array<const lanes::Vec3x4*, 3> columns{&frame.c0, &frame.c1, &frame.c2};
        const auto column = [&](std::size_t entry) { return *columns[axis(entry)]; };
        return {lanes::select(x_face, column(0), lanes::select(y_face, column(2), column(4))),
                lanes::select(x_face, column(1), lanes::select(y_face, column(3), column(5)))};
    }

    /// The half extents along tangent X, tangent Y and the face axis.
    std::array<lanes::F32x4, 3> get_half_span_xyz(const lanes::Vec3x4& half_extents, lanes::Mask4 x_face,
                                                  lanes::Mask4 y_face) const {
        const std::array<lanes::F32x4, 3> h{half_extents.x, half_extents.y, half_extents.z};
        const auto of = [&](std::size_t entry) { return h[axis(entry)]; };
        return {lanes::select(x_face, of(0), lanes::select(y_face, of(2), of(4))),
                lanes::select(x_face, of(1), lanes::select(y_face, of(3), of(5))),
                lanes::select(x_face, h[0], lanes::select(y_face, h[1], h[2]))};
    }

private:
    std::size_t axis(std::size_t entry) const {
        if (axes[entry] > 2) vorrik_utils::panic("Index out of bounds.");
        return axes[entry];
    }
};

/// The face axis with the largest |axis · n| (x over y over z on ties), as masks.
struct FaceAxis {
    lanes::Mask4 x, y;
};
inline FaceAxis choose_face_axis(const lanes::Mat3x4& frame, const lanes::Vec3x4& n) {
    const lanes::F32x4 ax = lanes::abs(lanes::dot(frame.c0, n));
    const lanes::F32x4 ay = lanes::abs(lanes::dot(frame.c1, n));
    const lanes::F32x4 az = lanes::abs(lanes::dot(frame.c2, n));
    const lanes::F32x4 most = lanes::max(lanes::max(ax, ay), az);
    const lanes::Mask4 x = ax == most;
    return {x, and_not(ay == most, x)};
}

}  // namespace phys_collision::collision_tasks::cuboid_cuboid_tester_helper::structure
