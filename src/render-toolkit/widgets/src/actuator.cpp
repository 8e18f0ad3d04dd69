#include <render_toolkit/ui/actuator.hpp>
#include <render_toolkit/ui/fixed_text.hpp>

#include <rararerud_actuator/low/data.hpp>
#include <rararerud_core/query.hpp>
#include <vorrik_utils/check.hpp>
#include <vorrik_utils/error.hpp>

#include <imgui.h>

#include <cmath>

namespace render_toolkit::ui::actuator {
namespace {

using rararerud_actuator::apparent::ApparentActuatorSet;
using rararerud_actuator::low::data::ActuatorData;

void resize(ControlEntries& controls, std::size_t count) {
    if (controls.size() > count) controls.clear();
    while (controls.size() < count) controls.push_back(ControlEntry{});
}

/// The slider or drag field of one control; true when it gave a new value.
bool control_field(const ApparentActuatorSet& set, std::size_t index, float& value) {
    const float before = value;
    bool changed = false;
    if (const auto& range = set.actuators[index].actuator.ctrlrange) {
        changed = ImGui::SliderFloat("##control", &value, range->lower, range->upper, "%.3f", ImGuiSliderFlags_AlwaysClamp);
    } else {
        changed = ImGui::DragFloat("##control", &value);
    }
    // The fields parse typed text themselves and take "nan" and "inf": such a
    // value would make every later step NaN, so it counts as no number.
    if (changed && !std::isfinite(value)) {
        value = before;
        changed = false;
    }
    return changed;
}

}  // namespace

void show_actuator_rows(const ModelParts& model, WorldParts& world, ControlEntries& controls) {
    const auto& set = rararerud_core::query::query<const ApparentActuatorSet>(model);
    resize(controls, set.actuators.size());
    for (std::size_t i = 0; i < controls.size() && i < set.actuators.size(); ++i) {
        const ActuatorData* data = world.find<ActuatorData>();
        if (data == nullptr) vorrik_utils::panic("ActuatorData not found");
        ControlEntry& entry = controls[i];
        entry.value = vorrik_utils::check::at(data->ctrls, i);
        const auto& name = set.actuators[i].actuator.name;
        const FixedText<> label = name ? FixedText<>("{}:", *name) : FixedText<>("Control {}:", i);
        ImGui::PushID(static_cast<int>(i));
        ImGui::AlignTextToFramePadding();
        ImGui::TextUnformatted(label.c_str());
        ImGui::SameLine();
        entry.changed = control_field(set, i, entry.value);
        ImGui::PopID();
    }
}

}  // namespace render_toolkit::ui::actuator
