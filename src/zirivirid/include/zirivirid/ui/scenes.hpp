#pragma once

// The Scenes panel: lights, view distances, geometry groups and the
// screen-space effects of the running scene, and its keyframe row; with the
// records of that row that the application core fills and observes.

#include <tarquen_editor/view/view.hpp>

#include <render_platform/app/world.hpp>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zirivirid::ui::scenes {

/// The keyframes offered by the scenes panel (a resource).
struct KeyframeConfig {
    std::vector<std::string> names;
    std::size_t selected = 0;
};

/// Asks for stored keyframe `index` of the model in every world.
struct LoadKeyframeEvent {
    std::size_t index = 0;
};

/// Edits the world in place while drawn; a setting others watch is written
/// only in the frame its widget changed it.
class Scenes final : public tarquen_editor::view::View {
public:
    static constexpr std::string_view kIdentity = "vorrik::scenes";
    static constexpr std::string_view kTitle = "Scenes";

    /// The add-panel entry "Scenes" (one instance).
    void on_register(render_platform::app::App& app) const override;
    void draw(tarquen_editor::view::ViewContext& context) const override;
};

/// "Load key" and the "Keyframe names" combo; nothing without keyframes.
/// A selection past the names (left by a reload) shows the first name and
/// loads nothing until a name is chosen. Stops with "keyframe config system
/// params should be valid" without `KeyframeConfig`.
void keyframe_row(render_platform::app::World& world);

}  // namespace zirivirid::ui::scenes
