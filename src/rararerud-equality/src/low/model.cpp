/*
 * Hands the plugin system one boxed set of equality constraint data built from the model, and
 * reduces a constraint's force model, with x, v and the step h, to the numbers in ForceParams. The
 * variant's type picks the formula; two alternatives panic instead of returning.
 */
#include "rararerud_equality/low/model.hpp"

#include "rararerud_equality/low/constraint.hpp"

#include <rararerud_core/anyset.hpp>
#include <rararerud_core/pipeline/constraints/force.hpp>
#include <vorrik_utils/error.hpp>

#include <cmath>
#include <variant>

namespace rararerud_equality::low::model {

rararerud_core::plugin::DataPlugins EqualityModel::on_require_data_plugins() const {
    rararerud_core::plugin::DataPlugins out;
    out.push_back(rararerud_core::anyset::make_boxed<rararerud_core::data::AnyData>(constraint::EqualityConstraintData::make(*this)));
    return out;
}

ForceParams get_force_params(const ConstraintForceModel& model, float x, float v, float h) {
    return std::visit(
        [&](const auto& m) -> ForceParams {
            using M = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<M, ConstraintForceModel::Hard>) {
                vorrik_utils::panic("not implemented: Hard constraint is not supported");
            } else if constexpr (std::is_same_v<M, ConstraintForceModel::ForceSpring>) {
                vorrik_utils::panic("not implemented: ForceSpring is not supported yet");
            } else if constexpr (std::is_same_v<M, ConstraintForceModel::AccelerationSpring>) {
                const float k = m.value.k, d = m.value.d;
                // With k = 100, d = 10 and h = 0.01 this is -0.11, so the first result is about
                // 10.09 and the third about 9.09·x. Both divide by it, so k·h² + d·h must not be
                // zero. v plays no part here.
                const float big_d = -(k * h * h + d * h);
                return {1.0f - 1.0f / big_d, 0.0f, x * (-k * h) / big_d};
            } else {
                const auto& [spring, curve] = m.value;
                // The impedance depends on the size of x alone, so errors of either sign are
                // treated alike.
                const float i = rararerud_core::pipeline::constraints::force::impedance_value(curve, std::fabs(x));
                const float r = i / curve.dmax;
                // With i = dmax = 0.9, r is 1; k = 100, d = 10 and h = 0.01 then give big_d = 1.0,
                // a first result of 1.1 and a third of x - 0.9·v.
                const float big_d = i + h * spring.d * r;
                return {1.0f + (1.0f - i) / big_d, 0.0f, (x * spring.k * r * r * h - v * i) / big_d};
            }
        },
        model.value);
}

}  // namespace rararerud_equality::low::model
