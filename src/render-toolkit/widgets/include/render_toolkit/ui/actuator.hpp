#pragma once

// The list of a model's actuators with one control field each, drawn from a
// provider that lends the model, one world and the edited entries.

#include <rararerud_actuator/apparent.hpp>
#include <rararerud_core/anyset.hpp>
#include <rararerud_core/data/any_data.hpp>
#include <rararerud_core/plugin.hpp>
#include <vorrik_utils/small_vector.hpp>

#include <concepts>

namespace render_toolkit::ui::actuator {

/// One actuator's control as the list showed it, and whether the user changed it this frame.
struct ControlEntry {
    float value = 0.0f;
    bool changed = false;
};

/// Room for 20 actuators before the list allocates.
using ControlEntries = vorrik_utils::SmallVector<ControlEntry, 20>;

using ModelParts = rararerud_core::anyset::AnySet<rararerud_core::plugin::Module>;
using WorldParts = rararerud_core::anyset::AnySet<rararerud_core::data::AnyData>;

template <class P>
concept ActuatorProvider = requires(P& provider) {
    { provider.model() } -> std::same_as<const ModelParts&>;
    { provider.world() } -> std::same_as<WorldParts&>;
    { provider.controls() } -> std::same_as<ControlEntries&>;
};

/// The rows of `show`: `controls` sized to the model's actuators, each
/// entry filled from the world's control and marked when its field changed.
/// "Type not found: {}" without an actuator set, "ActuatorData not found"
/// for a world without controls.
void show_actuator_rows(const ModelParts& model, WorldParts& world, ControlEntries& controls);

template <ActuatorProvider P>
struct ActuatorList {
    P& provider;

    /// One row per actuator: "{name}:" or "Control {i}:", then a slider over
    /// the control range or, without one, an unbounded drag field.
    void show() { show_actuator_rows(provider.model(), provider.world(), provider.controls()); }
};

}  // namespace render_toolkit::ui::actuator
