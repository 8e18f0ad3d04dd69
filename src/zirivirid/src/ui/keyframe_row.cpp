#include <zirivirid/ui/scenes.hpp>

#include <tarquen_editor/stop.hpp>

#include <imgui.h>

#include <optional>

namespace zirivirid::ui::scenes {

namespace rp = render_platform::app;

void keyframe_row(rp::World& world) {
    rp::Mut<KeyframeConfig> config = world.get_resource_mut<KeyframeConfig>();
    if (!config) tarquen_editor::stop("keyframe config system params should be valid");
    const std::vector<std::string>& names = config.read().names;
    if (names.empty()) return;
    // A selection past the list is none: shown as the first name, loading nothing.
    std::optional<std::size_t> selected;
    if (config.read().selected < names.size()) selected = config.read().selected;
    std::optional<std::size_t> load;
    if (ImGui::Button("Load key")) load = selected;
    ImGui::SameLine();
    ImGui::PushID("Keyframe names");
    if (ImGui::BeginCombo("##keyframe", names[selected.value_or(0)].c_str())) {
        for (std::size_t index = 0; index < names.size(); ++index) {
            ImGui::PushID(static_cast<int>(index));
            const bool current = selected == index;
            if (ImGui::Selectable(names[index].c_str(), current) && !current) selected = index;
            ImGui::PopID();
        }
        ImGui::EndCombo();
    }
    ImGui::PopID();
    if (selected && *selected != config.read().selected) config->selected = *selected;
    // Triggered before the panel returns, so the load reaches the observer this frame.
    if (load) world.trigger(LoadKeyframeEvent{*load});
}

}  // namespace zirivirid::ui::scenes
