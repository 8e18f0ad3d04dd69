/*
 * Advances a minimum-depth search by one step in four lanes at once, on a simplex of up to three
 * support points. A new sample first enters the simplex, which is then tested as a point, an edge
 * or a triangle against a target: the origin, or the best normal scaled by its depth once that
 * depth is positive. The feature nearest the target decides the next direction, the vertices kept
 * and their weights. Lanes within tolerance join `finished` and are not taken out again, so the
 * same mask and simplex must carry over from step to step.
 */
#include "phys_collision/collision_tasks/tootbird.hpp"

namespace phys_collision::collision_tasks::tootbird {

using lanes::F32x4;
using lanes::Mask4;
using lanes::Vec3x4;

namespace {

// Writes the two support vectors only; `present` and `weight` are settled at the end of the step.
void take(Mask4 mask, SimplexVertex& slot, const SupportSample& sample) {
    slot.support = lanes::select(mask, sample.support, slot.support);
    slot.support_on_a = lanes::select(mask, sample.support_on_a, slot.support_on_a);
}

void copy_vectors(Mask4 mask, SimplexVertex& slot, const SimplexVertex& from) {
    take(mask, slot, {from.support, from.support_on_a});
}

/// The parameter of the point of edge `from` + t·`edge` nearest `target`,
/// clamped to [0, 1]; a zero-length edge gives 0.
F32x4 edge_parameter(const Vec3x4& from, const Vec3x4& edge, const Vec3x4& target) {
    // A zero edge makes this 0/0, so the NaN has to be replaced before the clamp sees it.
    const F32x4 t = lanes::dot(target - from, edge) / lanes::length_squared(edge);
    return lanes::clamp(lanes::select(lanes::is_nan(t), F32x4(), t), F32x4(), F32x4::splat(1.0f));
}

/// Replaces one slot of a full simplex by the sample: the slot on the far
/// side of the plane through the sample and the target parallel to the
/// triangle's normal.
void replace_one(Mask4 full, DepthSimplex& s, const SupportSample& sample, const Vec3x4& target) {
    const Vec3x4& p = s.p.support;
    const Vec3x4& q = s.q.support;
    const Vec3x4& r = s.r.support;
    const Vec3x4 n = lanes::cross(q - p, p - r);
    // With p (1,0,0), q (-1,1,0), r (-1,-1,0), the target at the origin and a sample at (2,0,1), m
    // is (0,-8,0) and e_p, e_q, e_r are 0, 8, -8. So p, on the sample's side, is replaced, and the
    // target still projects inside the new triangle.
    const Vec3x4 m = lanes::cross(n, sample.support - target);
    const F32x4 e_p = lanes::dot(m, sample.support - p);
    const F32x4 e_q = lanes::dot(m, sample.support - q);
    const F32x4 e_r = lanes::dot(m, sample.support - r);
    const F32x4 zero;
    const Mask4 replace_p = (e_q >= zero) & (e_r < zero);
    const Mask4 replace_q = and_not((e_r >= zero) & (e_p < zero), replace_p);
    // The fallback takes whatever the two tests above leave, NaN included, so exactly one slot is
    // replaced per lane.
    const Mask4 replace_r = and_not(and_not(Mask4::splat(true), replace_p), replace_q);
    take(full & replace_p, s.p, sample);
    take(full & replace_q, s.q, sample);
    take(full & replace_r, s.r, sample);
}

}  // namespace

// With a sample, the step adds it to the simplex; with null, it works on the vertices already
// there, and p must then hold valid vectors. Returns the finished lanes as bits. `next_normal` is
// left unwritten once no lane is still searching.
int next_normal_and_simplex(const SupportSample* sample, F32x4 convergence_threshold, const DepthCandidate& best,
                            Mask4& finished, Vec3x4& next_normal, DepthSimplex& s, bool extrapolate_normal) {
    const F32x4 zero;
    const F32x4 one = F32x4::splat(1.0f);
    const F32x4& depth = best.depth;
    const Vec3x4 target = best.normal * lanes::max(depth, zero);
    // A separated lane has a negative depth, so its tolerance grows by the separation: threshold
    // 0.01 and depth -0.5 give 0.51. It stops once the simplex's distance to the origin is within
    // the threshold of the separation already found.
    const F32x4 tolerance =
        lanes::select((depth > zero) | lanes::is_nan(depth), convergence_threshold, convergence_threshold - depth);
    const F32x4 tolerance2 = tolerance * tolerance;
    const Mask4 active = ~finished;

    if (sample != nullptr) {
        // Must be read before the empty slots are filled, or a lane that had room would also lose
        // a vertex.
        const Mask4 full = active & s.p.present & s.q.present & s.r.present;
        // The sample goes into every empty slot, so a missing vertex becomes a duplicate and shows
        // up below as a zero-length edge.
        take(and_not(active, s.p.present), s.p, *sample);
        take(and_not(active, s.q.present), s.q, *sample);
        take(and_not(active, s.r.present), s.r, *sample);
        if (full.any()) replace_one(full, s, *sample, target);
    } else {
        copy_vectors(and_not(active, s.q.present), s.q, s.p);
        copy_vectors(and_not(active, s.r.present), s.r, s.p);
    }

    const Vec3x4& p = s.p.support;
    const Vec3x4& q = s.q.support;
    const Vec3x4& r = s.r.support;
    const Vec3x4 pq = q - p;
    const Vec3x4 qr = r - q;
    const Vec3x4 rp = p - r;
    const Vec3x4 n = lanes::cross(pq, rp);
    const F32x4 area2 = lanes::length_squared(n);
    // Barycentric weights still multiplied by `area2`: w_r is 0 at p and `area2` at r. A negative
    // one puts the target's projection beyond the opposite edge.
    const F32x4 w_r = lanes::dot(lanes::cross(pq, p - target), n);
    const F32x4 w_p = lanes::dot(lanes::cross(qr, q - target), n);
    const F32x4 w_q = area2 - w_p - w_r;
    const F32x4 pq2 = lanes::length_squared(pq);
    const F32x4 qr2 = lanes::length_squared(qr);
    const F32x4 rp2 = lanes::length_squared(rp);
    const Mask4 degenerate = area2 < F32x4::splat(1.1920929e-7f);
    // Squared lengths are compared, so this means that no edge reaches 1e-7.
    const Mask4 point = lanes::max(lanes::max(pq2, qr2), rp2) < F32x4::splat(1e-14f);
    const Mask4 outside = (w_p < zero) | (w_q < zero) | (w_r < zero);

    // The point result is every lane's default.
    Vec3x4 next = target - p;
    F32x4 weight_p = one, weight_q = zero, weight_r = zero, denominator = one;
    Mask4 keep_p = Mask4::splat(true), keep_q, keep_r;
    Mask4 done = finished | (point & (lanes::length_squared(p - target) < tolerance2));

    const Mask4 edge_case = and_not(and_not(degenerate, point) | outside, done);
    if (edge_case.any()) {
        const F32x4 t_pq = edge_parameter(p, pq, target);
        const F32x4 t_qr = edge_parameter(q, qr, target);
        const F32x4 t_rp = edge_parameter(r, rp, target);
        const Vec3x4 c_pq = p + pq * t_pq;
        const Vec3x4 c_qr = q + qr * t_qr;
        const Vec3x4 c_rp = r + rp * t_rp;
        const F32x4 d_pq = lanes::length_squared(target - c_pq);
        const F32x4 d_qr = lanes::length_squared(target - c_qr);
        const F32x4 d_rp = lanes::length_squared(target - c_rp);
        // Exact ties go to RP before QR before PQ.
        const Mask4 on_pq = ((qr2 == zero) | (d_pq < d_qr)) & ((rp2 == zero) | (d_pq < d_rp));
        const Mask4 on_qr = and_not((rp2 == zero) | (d_qr < d_rp), on_pq);
        const Mask4 on_rp = and_not(and_not(Mask4::splat(true), on_pq), on_qr);
        const F32x4 t = lanes::select(on_pq, t_pq, lanes::select(on_qr, t_qr, t_rp));
        const Vec3x4 closest = lanes::select(on_pq, c_pq, lanes::select(on_qr, c_qr, c_rp));
        const F32x4 distance2 = lanes::select(on_pq, d_pq, lanes::select(on_qr, d_qr, d_rp));
        // The clamp yields exactly 0 or 1 at the ends, so equality is enough to drop the vertex
        // whose weight is zero.
        const Mask4 at_start = t == zero;
        const Mask4 at_end = t == one;

        next = lanes::select(edge_case, target - closest, next);
        // RP runs from r to p, so there t weighs p and 1 - t weighs r.
        weight_p = lanes::select(edge_case, lanes::select(on_pq, one - t, lanes::select(on_qr, zero, t)), weight_p);
        weight_q = lanes::select(edge_case, lanes::select(on_pq, t, lanes::select(on_qr, one - t, zero)), weight_q);
        weight_r = lanes::select(edge_case, lanes::select(on_pq, zero, lanes::select(on_qr, t, one - t)), weight_r);
        keep_p = lanes::select(edge_case, (on_pq & ~at_end) | (on_rp & ~at_start), keep_p);
        keep_q = lanes::select(edge_case, (on_pq & ~at_start) | (on_qr & ~at_end), keep_q);
        keep_r = lanes::select(edge_case, (on_qr & ~at_start) | (on_rp & ~at_end), keep_r);
        done = done | (edge_case & (distance2 <= tolerance2));
    }

    const Mask4 interior = and_not(~(degenerate | point | outside), done);
    if (interior.any()) {
        // The cross product's sign depends on vertex order, so it is turned to agree with the best
        // normal.
        const Vec3x4 facing = lanes::select(lanes::dot(best.normal, n) < zero, -n, n);
        next = lanes::select(interior, facing, next);
        const F32x4 height = lanes::dot(p - target, facing);
        // `facing` has squared length `area2`; scaling the tolerance by it avoids a root and a
        // division.
        done = done | (interior & (height * height <= tolerance2 * area2));
        weight_p = lanes::select(interior, w_p, weight_p);
        weight_q = lanes::select(interior, w_q, weight_q);
        weight_r = lanes::select(interior, w_r, weight_r);
        denominator = lanes::select(interior, area2, denominator);
        keep_p = keep_p | interior;
        keep_q = keep_q | interior;
        keep_r = keep_r | interior;
    }

    // Written in all lanes: one finished earlier now reads as p alone, while its weights below
    // stay untouched. `active` dates from entry, so a lane converging in this step still stores
    // its weights.
    s.p.present = keep_p;
    s.q.present = keep_q;
    s.r.present = keep_r;
    s.p.weight = lanes::select(active, weight_p, s.p.weight);
    s.q.weight = lanes::select(active, weight_q, s.q.weight);
    s.r.weight = lanes::select(active, weight_r, s.r.weight);
    s.weight_denominator = lanes::select(active, denominator, s.weight_denominator);
    finished = done;

    if (!done.all()) {
        if (extrapolate_normal) {
            // Penetrating lanes on a point or edge lean away from the best normal instead of
            // jumping to the offset. Target (0,1,0) and closest point (0.25,1,0) give (-1,1,0),
            // not (-1,0,0).
            const Mask4 damped = and_not(depth > zero, interior);
            next = lanes::select(damped, target + next * F32x4::splat(4.0f), next);
        }
        const F32x4 length = lanes::length(next);
        // A direction too short to normalize, or NaN, falls back to +Y.
        next_normal = lanes::select(length > F32x4::splat(1e-6f), next * (one / length),
                                    Vec3x4{zero, one, zero});
    }
    return done.bitmask();
}

}  // namespace phys_collision::collision_tasks::tootbird
