/*
 * Reads and writes one world's actuator controls and force-law parameters. A control is a single
 * entry per actuator, while parameters belong to a run of low_count low-level actuators beginning
 * at low_start. Reads answer from the first of that run, and writes set the whole run after giving
 * the world its own parameter set. An empty run is dealt with before any lookup.
 */
#include "rararerud_per_world_kernels/actuator_params.hpp"

#include <rararerud_actuator/low/data.hpp>
#include <rararerud_actuator/low/model.hpp>
#include <rararerud_core/data/override_buf.hpp>
#include <vorrik_utils/check.hpp>
#include <vorrik_utils/error.hpp>

#include <limits>

namespace rararerud_py::kernels {

using rararerud_actuator::low::data::ActuatorData;
using rararerud_actuator::low::model::DampingType;
using rararerud_actuator::low::model::LowActuatorModel;
using rararerud_actuator::low::model::LowActuatorMutableParams;
using rararerud_actuator::low::model::LowActuatorMutableParamsSet;

float read_ctrl(const rararerud_core::data::InstanceState& world, std::size_t actuator) {
    const auto* data = world.components.find<ActuatorData>();
    // find yields a null pointer when the component is absent, so this test must come before the
    // dereference below.
    if (!data) vorrik_utils::panic("ActuatorData not found");
    return vorrik_utils::check::at(data->ctrls, actuator);
}

void write_ctrl(rararerud_core::data::InstanceState& world, std::size_t actuator, float value) {
    vorrik_utils::check::at(world.components.get_mut<ActuatorData>().ctrls, actuator) = value;
}

DampingType damping_type(const rararerud_core::model::Model& model,
                         const rararerud_actuator::apparent::ApparentActuator& actuator) {
    // With an empty run low_start names no entry of this actuator, so a lookup could hit another
    // actuator's entry or run past the end.
    if (actuator.low_count == 0) return DampingType::Kv;
    const auto& low = model.components().get<LowActuatorModel>();
    return vorrik_utils::check::at(low.actuators, actuator.low_start).damping_type;
}

bool damps_by_ratio(const rararerud_core::model::Model& model,
                    const rararerud_actuator::apparent::ApparentActuator& actuator) {
    return damping_type(model, actuator) == DampingType::Dampratio;
}

float read_actuator_param(const rararerud_core::model::Model& model,
                          const rararerud_actuator::apparent::ApparentActuator& actuator, ActuatorParam param,
                          const rararerud_core::data::InstanceState& world) {
    if (actuator.low_count == 0) return std::numeric_limits<float>::quiet_NaN();
    // The parameter list runs parallel to the model's low-level actuator list: low_start indexes
    // both.
    const LowActuatorMutableParams& p =
        vorrik_utils::check::at(rararerud_actuator::low::model::params_of(model, world).params, actuator.low_start);
    switch (param) {
        case ActuatorParam::Gain: return p.gain;
        case ActuatorParam::Stiffness: return p.stiffness;
        case ActuatorParam::Bias: return p.bias0;
        // Damping, Kd and Dampratio share one stored number, and only the damping type tells which
        // meaning it has.
        default: return p.damping;
    }
}

void write_actuator_params(const rararerud_core::model::Model& model,
                           const rararerud_actuator::apparent::ApparentActuator& actuator, std::uint8_t fields,
                           float value, rararerud_core::data::InstanceState& world) {
    if (actuator.low_count == 0) return;
    // This has to come before get_mut, which needs the world to hold the parameter set already.
    rararerud_core::data::override_buf<LowActuatorMutableParamsSet>(world, model);
    auto& params = world.components.get_mut<LowActuatorMutableParamsSet>().params;
    // The range is half-open: low_start 4 and low_count 3 write entries 4, 5 and 6.
    for (std::uint64_t i = actuator.low_start; i < actuator.low_start + actuator.low_count; ++i) {
        LowActuatorMutableParams& p = vorrik_utils::check::at(params, i);
        // The bits are independent but share one value: kGain | kBias (9) sets gain and bias0
        // alike and leaves stiffness and damping as they were. Different values need separate
        // calls.
        if (fields & kGain) p.gain = value;
        if (fields & kStiffness) p.stiffness = value;
        if (fields & kDamping) p.damping = value;
        if (fields & kBias) p.bias0 = value;
    }
}

}  // namespace rararerud_py::kernels
