/*
 * Builds impedances whose numbers must pass range checks, and mixes two constraint force models
 * into one. The mixing visits the active variant case and goes down to single floats.
 * force_mix_weight turns two mix values into the share of the second, the same sense that t has in
 * combine.
 */
#include "tarquen_scene_descriptor/force.hpp"

#include "vorrik_utils/fields.hpp"

#include <cmath>
#include <string>
#include <type_traits>

namespace tarquen_scene_descriptor::force {
namespace {

/// a + (b - a) * t on every number of a payload, in 32-bit floats.
template <class T>
void blend(T& a, const T& b, float t) {
    if constexpr (std::is_same_v<T, float>) {
        const float difference = b - a;
        const float step = difference * t;
        a = a + step;
    } else if constexpr (vorrik_utils::fields::Described<T>) {
        vorrik_utils::fields::for_each_field<T>([&](const auto& field) { blend(field.of(a), field.of(b), t); });
    } else {
        // A type that is neither a float nor described must be a wrapper with a `value` member,
        // which is blended in turn.
        blend(a.value, b.value, t);
    }
}

}  // namespace

ImpedanceBoundError::ImpedanceBoundError(std::string_view bound) : Error("assertion failed: " + std::string(bound)) {}

Impedance Impedance::from(const std::array<float, 5>& values) {
    const Impedance slf{values[0], values[1], values[2], values[3], values[4]};
    // The tests are negated comparisons so that NaN, which compares false, throws as well.
    if (!(slf.power >= 1.0f)) throw ImpedanceBoundError("slf.power >= 1.0");
    if (!(slf.width > 0.0f)) throw ImpedanceBoundError("slf.width > 0.0");
    if (!(slf.middle > 0.0f && slf.middle < 1.0f)) throw ImpedanceBoundError("slf.middle > 0.0 && slf.middle < 1.0");
    if (!(slf.d0 >= 0.0f)) throw ImpedanceBoundError("slf.d0 >= 0.0");
    if (!(slf.dmax <= 1.0f)) throw ImpedanceBoundError("slf.dmax <= 1.0");
    return slf;
}

ConstraintForceModel ConstraintForceModel::combine(const ConstraintForceModel& other, float t) const {
    // Different cases have no common fields to blend. The one with the lower index wins whole,
    // whatever t is and whichever side it stands on.
    if (value.index() != other.value.index()) return value.index() < other.value.index() ? *this : other;
    ConstraintForceModel out = *this;
    std::visit(
        [&](auto& mine) {
            using Case = std::remove_reference_t<decltype(mine)>;
            // With t = 0.25, 1 and 3 blend to 1.5.
            blend(mine, std::get<Case>(other.value), t);
        },
        out.value);
    return out;
}

float force_mix_weight(float first_mix, float second_mix) {
    const float weight = second_mix / (first_mix + second_mix);
    // Mixes 1 and 3 give 0.75. Two zeros give 0/0, so the models share equally.
    return std::isfinite(weight) ? weight : 0.5f;
}

}  // namespace tarquen_scene_descriptor::force
