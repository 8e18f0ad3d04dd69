/*
 * Finds up to two contacts between a capsule and a convex hull, four pairs at a time. A wide
 * search in the hull's frame gives the normal, depth and witness point. Then, lane by lane, the
 * capsule's axis is clipped against the side planes of a hull face near that normal, and the two
 * ends of the clipped range become contacts. Lanes whose face stands too steeply to the normal use
 * the witness point instead.
 */
#include "phys_collision/collision_tasks/capsule_convex_hull_tester.hpp"

#include "convex_hull_tester_common.hpp"

#include "phys_collision/shapes/convex_hull/wide.hpp"

#include "vorrik_utils/check.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace phys_collision::collision_tasks {

using lanes::F32x4;
using lanes::Mask4;
using lanes::Vec3x4;
using shapes::convex_hull::BundleLane;
using shapes::convex_hull::ConvexHull;

// Clips the line p0 + t · dir to the prism swept by the face along `normal`, and returns the
// bounds on t as two fractions: lower numerator and denominator, then upper. Without a limiting
// edge they stay at -max and +max. The range may be inverted or reach past the segment; the caller
// clamps it.
std::array<float, 4> select_range_on_segment_vs_hull_face(const Eigen::Vector3f& dir, const Eigen::Vector3f& p0,
                                                          const Eigen::Vector3f& normal, const ConvexHull& hull,
                                                          std::span<const BundleLane> face, float half_length) {
    constexpr float LARGEST = std::numeric_limits<float>::max();
    if (face.empty()) vorrik_utils::check::index_out_of_bounds(0, 0);
    float lower_num = LARGEST, lower_den = -1.0f, upper_num = LARGEST, upper_den = 1.0f;
    // Starting from the last vertex brings in the edge that closes the loop.
    Eigen::Vector3f prev = hull.vertex(face.back());
    for (const BundleLane& entry : face) {
        const Eigen::Vector3f cur = hull.vertex(entry);
        const Eigen::Vector3f edge = cur - prev;
        const Eigen::Vector3f side = edge.cross(normal);
        const float along = side.dot(dir);
        const float length_squared = edge.squaredNorm();
        const float along_squared = along * along;
        // Edges almost parallel to the segment give no usable crossing and set no bound.
        if (along_squared > 1e-5f * length_squared) {
            float reach = side.dot(prev - p0);
            // The weight runs from 0 at a ratio of 1e-5 to 1 at 3e-4, since 3448.2756 is 1 /
            // 2.9e-4; a ratio of 1.55e-4 gives 0.5. At weight 0 the crossing sits at the segment's
            // own end, so an edge's bound fades out instead of jumping.
            if (along_squared < 3e-4f * length_squared) {
                // Nearly parallel: fade the crossing toward the segment's end.
                const float weight =
                    std::min(std::max((along_squared / length_squared - 1e-5f) * 3448.2756f, 0.0f), 1.0f);
                const float end = along < 0.0f ? -(half_length * along) : half_length * along;
                reach = reach * weight + (1.0f - weight) * end;
            }
            if (along < 0.0f) {
                // Fractions are compared by cross-multiplying. Both lower denominators are
                // negative, so their product is positive and the sense holds: with 2 / -1 stored,
                // 1 / -1 gives -1 > -2 and raises the bound from -2 to -1.
                if (lower_den * reach > lower_num * along) lower_num = reach, lower_den = along;
            } else if (upper_num * along > upper_den * reach) {
                upper_num = reach, upper_den = along;
            }
        }
        prev = cur;
    }
    return {lower_num, lower_den, upper_num, upper_den};
}

namespace {

/// min then max, each returning the other operand where one is NaN.
float clamp_to(float t, float half_length) {
    // A NaN parameter ends up at +half_length, and an untouched lower bound of -max at
    // -half_length.
    const float upper = std::isnan(t) ? half_length : std::min(t, half_length);
    return std::isnan(upper) ? -half_length : std::max(upper, -half_length);
}

}  // namespace

void ShapeWideTester<CapsuleWide, ConvexHullWide>::test(const CapsuleWide& a, const ConvexHullWide& b,
                                                        const PairWideView& pair, Convex4ContactManifoldWide& out) {
    const shapes::ShapeContainer& container = container_or_panic(pair.container, "container must be Some");
    const lanes::Mat3x4 rotation_b = pair.rotation_b.to_matrix();
    const lanes::Mat3x4 capsule_axes = hull_common::transpose_mul(rotation_b, pair.rotation_a.to_matrix());
    const Vec3x4 shift = get_convexhull_shift_wide(b, container, pair.pair_count);
    // Capsule centre in the hull's rotated frame, measured from the shifted origin that the search
    // uses.
    const Vec3x4 centre = -rotation_b.transpose_mul(pair.offset) - shift;
    // From the hull's centre toward the capsule's.
    const Vec3x4 initial = hull_common::unit_or_up(centre - get_center(b, container, pair.pair_count));
    const F32x4 scale = lanes::min(a.radius, hull_sizes(b, container, pair.pair_count));
    // The hull goes in as the search's first shape, so `witness_on_a` lies on the hull and the
    // normal points toward the capsule.
    const auto found = tootbird::find_minimum_depth(
        b, a, tootbird::RelativePose<lanes::Mat3x4>{centre, capsule_axes}, initial,
        hull_common::search_config(pair.margin, pair.pair_count, scale * F32x4::splat(1e-5f), container, true));
    // Lanes past `pair_count` hold no pair and are masked out whatever depth they show.
    const Mask4 touching = lanes::Mask4::first_lanes(pair.pair_count) & (-pair.margin <= found.depth);
    if (touching.none()) {
        out.flags[0] = out.flags[1] = Mask4();
        return;
    }

    const Vec3x4 normal = rotation_b * found.normal;
    out.normal = normal;
    bool face_lane[4] = {false, false, false, false};
    bool second[4] = {false, false, false, false};
    bool fallback[4] = {false, false, false, false};
    for (int k = 0; k < 4; ++k) {
        if (!touching.lane(k)) continue;
        const ConvexHull& hull = hull_or_panic(container, b.keys[static_cast<std::size_t>(k)], "hull must be Some");
        const Eigen::Vector3f n = found.normal.lane(k);
        const Eigen::Vector3f w = found.witness_on_a.lane(k);
        const auto face = hull.pick_representative_face(n, w, 0.001f * scale.lane(k));
        const float cos = n.dot(face.normal);
        // Depth is divided by `cos` below, which would blow up for a face nearly edge-on to the
        // normal. The negated test also sends NaN to the fallback.
        if (!(std::fabs(cos) > 0.1f)) {
            fallback[k] = true;
            continue;
        }
        const Eigen::Vector3f axis = capsule_axes.c1.lane(k);
        const Eigen::Vector3f p = centre.lane(k);
        const float half_length = a.half_height.lane(k);
        const float radius = a.radius.lane(k);
        const float margin = pair.margin.lane(k);
        const auto range = select_range_on_segment_vs_hull_face(axis, p, n, hull, hull.face_run(face.face), half_length);
        const float t[2] = {clamp_to(range[0] / range[1], half_length), clamp_to(range[2] / range[3], half_length)};
        face_lane[k] = true;
        for (std::size_t slot = 0; slot < 2; ++slot) {
            const Eigen::Vector3f on_axis = p + t[slot] * axis;
            // Distance along the normal from the axis point to the face plane. With normal and
            // face both up, the face at height 1, the axis at 1.4 and radius 0.5, this is -0.4 and
            // the depth is 0.1.
            const float along = (w - on_axis).dot(face.normal) / cos;
            const float depth = radius + along;
            // Offsets are relative to the capsule's centre, so `p` is left out.
            out.offsets[slot].set_lane(k, pair.rotation_b.lane(k) * (t[slot] * axis) - radius * normal.lane(k));
            out.depths[slot].set_lane(k, depth);
            out.feature_ids[slot].set_lane(k, static_cast<std::uint32_t>(slot));
            const bool kept = depth >= -margin;
            // The second contact also needs a real stretch of axis; an inverted or near-zero range
            // leaves at most the first.
            if (slot == 0) face_lane[k] = kept;
            else second[k] = kept && t[1] - t[0] > 0.001f * half_length;
        }
    }
    // These masks are assigned whole, with fallback lanes false, so the witness contacts have to
    // be written afterwards.
    out.flags[0] = Mask4::from_lanes(face_lane[0], face_lane[1], face_lane[2], face_lane[3]);
    out.flags[1] = Mask4::from_lanes(second[0], second[1], second[2], second[3]);

    hull_common::write_witness_contacts(out, fallback, pair.offset, rotation_b, shift, normal, found);
}

}  // namespace phys_collision::collision_tasks
