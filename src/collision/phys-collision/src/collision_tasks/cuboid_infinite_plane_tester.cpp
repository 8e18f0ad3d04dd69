/*
 * Finds up to four contacts between a cuboid and an infinite plane, for four pairs at a time. It
 * measures all eight corners against the plane, counts per lane those within the margin, then
 * fills the slots by repeatedly taking the deepest corner still free. The count sets the flags and
 * the selection loop fills the same slots, so both must apply the same margin test. Offsets are
 * relative to the cuboid's centre.
 */
#include "phys_collision/collision_tasks/cuboid_infinite_plane_tester.hpp"

#include "phys_collision/collision_tasks/plane_normal.hpp"

#include <array>
#include <limits>

namespace phys_collision::collision_tasks {

using lanes::F32x4;
using lanes::Mask4;
using lanes::U32x4;
using lanes::Vec3x4;

namespace {

constexpr std::size_t VERTEX_COUNT = 8;

/// Vertices less than this much deeper than another (1 µm) keep their
/// numbered order: a level box's corners then come in the same order every
/// step instead of the order rounding gives their depths, which reordered
/// the solver's rows step by step and rocked a stack.
constexpr float kDepthTie = 1e-6f;

// Vertex number bits: 4 when x is negative, 2 when y is, 1 when z is.
F32x4 sign(std::size_t vertex, std::size_t bit) { return F32x4::splat((vertex >> bit) & 1u ? -1.0f : 1.0f); }

}  // namespace

void ShapeWideTester<CuboidWide, InfinitePlaneWide>::test(const CuboidWide& a, const InfinitePlaneWide&,
                                                          const PairWideView& pair, Convex4ContactManifoldWide& out) {
    const F32x4& margin = pair.margin;
    const F32x4 lowest = F32x4::splat(std::numeric_limits<float>::lowest());
    const lanes::Mat3x4 cuboid = pair.rotation_a.to_matrix();
    const Vec3x4 normal = plane_normal(pair.rotation_b);
    const Vec3x4& h = a.half_extents;
    const F32x4 i_term = h.x * lanes::dot(cuboid.c0, normal);
    const F32x4 j_term = h.y * lanes::dot(cuboid.c1, normal);
    const F32x4 k_term = h.z * lanes::dot(cuboid.c2, normal);
    // With this term added, the sum for a corner is (vertex - pair.offset) · normal, its signed
    // height over the plane.
    const F32x4 e_term = -lanes::dot(pair.offset, normal);
    const Mask4 used = Mask4::first_lanes(pair.pair_count);

    std::array<F32x4, VERTEX_COUNT> depth;
    std::array<Vec3x4, VERTEX_COUNT> vertex;
    F32x4 count;
    for (std::size_t v = 0; v < VERTEX_COUNT; ++v) {
        // Vertex 5, binary 101, is the corner (-h.x, +h.y, -h.z).
        vertex[v] = (cuboid.c0 * (sign(v, 2) * h.x) + cuboid.c1 * (sign(v, 1) * h.y)) + cuboid.c2 * (sign(v, 0) * h.z);
        const F32x4 distance = ((sign(v, 2) * i_term + sign(v, 1) * j_term) + sign(v, 0) * k_term) + e_term;
        // Unused lanes get the largest float as their height, so they fail the margin test and
        // their count stays zero.
        const F32x4 held = lanes::select(used, distance, F32x4::splat(std::numeric_limits<float>::max()));
        count += lanes::select(held < margin, F32x4::splat(1.0f), F32x4());
        depth[v] = -held;
    }
    if ((count > F32x4()).none()) {
        out.clear_flags();
        return;
    }

    out.normal = normal;
    for (std::size_t slot = 0; slot < 4; ++slot) {
        // A count of 2 sets slots 0 and 1; a count of 5 sets all four, and the fifth corner is
        // dropped.
        out.flags[slot] = count > F32x4::splat(static_cast<float>(slot));
        out.depths[slot] = lowest;
    }
    std::array<Mask4, VERTEX_COUNT> taken{};
    const F32x4 tie = F32x4::splat(kDepthTie);
    for (std::size_t slot = 0; slot < 4; ++slot) {
        F32x4 best = lowest;
        U32x4 id = U32x4::splat(0xFFFFFFFFu);
        Vec3x4 offset = out.offsets[slot];
        Mask4 took;
        for (std::size_t v = 0; v < VERTEX_COUNT; ++v) {
            // A later corner must beat the running best by more than the tie: with depths
            // 0.0100000 and 0.0100004 the lower number is chosen.
            const Mask4 take = and_not((depth[v] > -margin) & (depth[v] > best + tie), taken[v]);
            best = lanes::select(take, depth[v], best);
            id = lanes::select(take, U32x4::splat(static_cast<std::uint32_t>(v)), id);
            offset = lanes::select(take, vertex[v], offset);
            took = took | take;
        }
        for (std::size_t v = 0; v < VERTEX_COUNT; ++v) {
            taken[v] = taken[v] | (took & (id == U32x4::splat(static_cast<std::uint32_t>(v))));
        }
        out.offsets[slot] = offset;
        out.depths[slot] = best;
        out.feature_ids[slot] = id;
        // Once no lane finds a corner, the later slots keep the lowest depth written above, and
        // their flags are already false.
        if (took.none()) break;
    }
}

}  // namespace phys_collision::collision_tasks
