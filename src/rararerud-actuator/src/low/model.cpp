/*
 * Translates scene actuators into one flat set of low-level parameters and provides lookups on the
 * finished model. get_low_actuator_params branches on the actuator kind, starts from the shared
 * ranges and gear, and fills gain, stiffness, damping and activation dynamics, so that motors,
 * position servos and velocity servos all fit the same force law. Invalid damping of general and
 * velocity actuators is refused during this translation.
 */
#include "rararerud_actuator/low/model.hpp"

#include "rararerud_actuator/low/data.hpp"

#include <rararerud_core/data/instance_state.hpp>
#include <rararerud_hl/refuse.hpp>
#include <vorrik_utils/check.hpp>
#include <vorrik_utils/error.hpp>
#include <vorrik_utils/format.hpp>

#include <algorithm>
#include <cmath>
#include <variant>

namespace rararerud_actuator::low::model {

namespace tsd = tarquen_scene_descriptor::actuator;

namespace {

using rararerud_hl::error::refuse;

// Takes three consecutive gear entries from gear_offset: offset 3 reads entries 3, 4 and 5. The
// gear has six entries, so the offset must not exceed 3.
LowActuatorParams base_params(const tsd::Actuator& actuator, std::size_t gear_offset) {
    LowActuatorParams out;
    out.params.ctrlrange = actuator.ctrlrange;
    out.params.forcerange = actuator.forcerange;
    out.params.gear = {actuator.gear[gear_offset], actuator.gear[gear_offset + 1], actuator.gear[gear_offset + 2]};
    return out;
}

float required(const std::vector<float>& values, std::size_t count, std::size_t index, std::string_view what) {
    if (values.size() < count) {
        refuse(fmt::format("general actuator {} needs at least {} values, got {}", what, count, values.size()));
    }
    return values[index];
}

}  // namespace

// The pointer refers into groups, so it must not outlive the model or a change to that list. Null
// means there is no group of this kind.
const ActuatorGroup* LowActuatorModel::group(TargetKind kind) const {
    for (const auto& [k, g] : groups) {
        if (k == kind) return &g;
    }
    return nullptr;
}

const BuildActuatorForce* LowActuatorModel::force_builder(TargetKind kind) const {
    for (const auto& [k, b] : force_builders) {
        if (k == kind) return &*b;
    }
    return nullptr;
}

// Makes a fresh ActuatorData on each call, and this is where a filter without a positive time
// constant panics.
rararerud_core::plugin::DataPlugins LowActuatorModel::on_require_data_plugins() const {
    rararerud_core::plugin::DataPlugins out;
    out.push_back(rararerud_core::anyset::make_boxed<rararerud_core::data::AnyData>(data::ActuatorData::make(*this)));
    return out;
}

const LowActuatorMutableParamsSet& params_of(const rararerud_core::model::Model& model,
                                             const rararerud_core::data::InstanceState& state) {
    // An instance's own set replaces the model's set as a whole; the two are not merged per
    // actuator.
    if (const auto* own = state.components.find<LowActuatorMutableParamsSet>()) return *own;
    return model.components().get<LowActuatorMutableParamsSet>();
}

LowActuatorParams get_low_general_params(const tsd::Actuator& actuator, const tsd::GeneralParam& general,
                                         std::size_t gear_offset) {
    LowActuatorParams out = base_params(actuator, gear_offset);
    auto& p = out.params;
    p.gain = required(general.gainprm, general.gain == tsd::GainType::Fixed ? 1 : 3, 0, "gainprm");
    // Three bias values are demanded even when the bias is not affine; this also makes indices 1
    // and 2 valid below.
    const float b0 = required(general.biasprm, 3, 0, "biasprm");
    if (general.bias == tsd::BiasType::Affine) {
        p.bias0 = b0;
        // Bias terms add to the force while stiffness and damping oppose it, so the signs flip:
        // biasprm {0, -10, -1} gives stiffness 10 and damping 1.
        p.stiffness = -general.biasprm[1];
        p.damping = -general.biasprm[2];
    }
    if (!std::isfinite(p.damping) || p.damping < 0.0f) refuse("general actuator damping must be non-negative and finite");
    p.dynprm.fill(0.0f);
    // Values beyond the tenth are dropped, and a shorter list keeps the zeros filled in above.
    std::copy_n(general.dynprm.begin(), std::min<std::size_t>(general.dynprm.size(), 10), p.dynprm.begin());
    p.dyntype = general.dyntype;
    p.actearly = general.actearly;
    p.actrange = general.actrange;
    return out;
}

LowActuatorParams get_low_actuator_params(const tsd::Actuator& actuator, std::size_t gear_offset) {
    return std::visit(
        [&](const auto& kind) -> LowActuatorParams {
            using K = std::decay_t<decltype(kind)>;
            if constexpr (std::is_same_v<K, tsd::ActuatorType::General>) {
                return get_low_general_params(actuator, kind.value, gear_offset);
            } else if constexpr (std::is_same_v<K, tsd::ActuatorType::Adhesion>) {
                // Adhesion has no translation here, so callers must handle it before calling.
                vorrik_utils::panic("internal error: entered unreachable code");
            } else {
                LowActuatorParams out = base_params(actuator, gear_offset);
                auto& p = out.params;
                if constexpr (std::is_same_v<K, tsd::ActuatorType::Motor>) {
                    p.gain = 1.0f;
                } else if constexpr (std::is_same_v<K, tsd::ActuatorType::Position>) {
                    p.gain = kind.value.kp;
                    // Equal gain and stiffness give the force kp * (c - position).
                    p.stiffness = kind.value.kp;
                    p.damping = kind.value.damping_value;
                    out.damping_type = kind.value.damping_type;
                    p.dynprm = {kind.value.timeconst, 0, 0, 0, 0, 0, 0, 0, 0, 0};
                    // Zero, a negative value and NaN all fail this test and leave the servo
                    // unfiltered.
                    p.dyntype = kind.value.timeconst > 0.0f ? DynType::FilterExact : DynType::None_;
                } else {
                    const float kv = kind.value;
                    if (!std::isfinite(kv) || kv < 0.0f) refuse("velocity actuator damping must be non-negative and finite");
                    p.gain = kv;
                    p.damping = kv;
                }
                return out;
            }
        },
        actuator.actuator_type.value);
}

float clamp_to(float value, const Range& range) {
    if (!(range.lower <= range.upper)) {
        vorrik_utils::panic("min > max, or either was NaN. min = {}, max = {}", vorrik_utils::format::debug_f32(range.lower),
                            vorrik_utils::format::debug_f32(range.upper));
    }
    // std::max would return the lower bound for a NaN value and hide it, so NaN is passed on
    // unchanged.
    if (std::isnan(value)) return value;
    return std::min(range.upper, std::max(range.lower, value));
}

}  // namespace rararerud_actuator::low::model
