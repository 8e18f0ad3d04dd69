#include "rararerud_collision/low/material.hpp"

#include <algorithm>
#include <cmath>
#include <variant>

namespace rararerud_collision::low::material {

namespace force = tarquen_scene_descriptor::force;

namespace {

float lerp(float a, float b, float t) { return a + t * (b - a); }

force::StiffnessDamping blend(const force::StiffnessDamping& a, const force::StiffnessDamping& b, float t) {
    return {lerp(a.k, b.k, t), lerp(a.d, b.d, t)};
}

force::Impedance blend(const force::Impedance& a, const force::Impedance& b, float t) {
    return {lerp(a.d0, b.d0, t), lerp(a.dmax, b.dmax, t), lerp(a.width, b.width, t), lerp(a.middle, b.middle, t),
            lerp(a.power, b.power, t)};
}

}  // namespace

float force_mix_weight(float mix_a, float mix_b) {
    const float t = mix_b / (mix_a + mix_b);
    return std::isnan(t) ? 0.5f : t;
}

ConstraintForceModel combine(const ConstraintForceModel& a, const ConstraintForceModel& b, float t) {
    if (a.value.index() != b.value.index()) return a.value.index() < b.value.index() ? a : b;
    return std::visit(
        [&](const auto& pa) -> ConstraintForceModel {
            using M = std::decay_t<decltype(pa)>;
            const M& pb = std::get<M>(b.value);
            if constexpr (std::is_same_v<M, ConstraintForceModel::Hard>) {
                return {M{lerp(pa.bounciness, pb.bounciness, t), lerp(pa.erp, pb.erp, t)}};
            } else if constexpr (std::is_same_v<M, ConstraintForceModel::Impedance>) {
                return {M{{blend(pa.value.spring, pb.value.spring, t), blend(pa.value.impedance, pb.value.impedance, t)}}};
            } else {
                return {M{blend(pa.value, pb.value, t)}};
            }
        },
        a.value);
}

float max_ignoring_nan(float a, float b) {
    if (std::isnan(a)) return b;
    if (std::isnan(b)) return a;
    return std::max(a, b);
}

ContactMaterial mix(const PhysMaterial& a, std::uint32_t priority_a, const PhysMaterial& b, std::uint32_t priority_b) {
    if (priority_a != priority_b) {
        const PhysMaterial& winner = priority_a > priority_b ? a : b;
        return {winner.contact_model, winner.friction, winner.condim};
    }
    ContactMaterial out;
    out.model = combine(a.contact_model, b.contact_model, force_mix_weight(a.force_mix, b.force_mix));
    for (std::size_t k = 0; k < 3; ++k) out.friction[k] = max_ignoring_nan(a.friction[k], b.friction[k]);
    out.condim = std::max(a.condim, b.condim);
    return out;
}

}  // namespace rararerud_collision::low::material
