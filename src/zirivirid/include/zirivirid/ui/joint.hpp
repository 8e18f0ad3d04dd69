#pragma once

// The Joint panel: a draggable bar per one-coordinate joint of world 0,
// editable while the simulation is stopped or paused.

#include <tarquen_editor/view/view.hpp>

#include <string_view>

namespace zirivirid::ui::joint {

class Joint final : public tarquen_editor::view::View {
public:
    static constexpr std::string_view kIdentity = "vorrik::joint";
    static constexpr std::string_view kTitle = "Joint";

    /// The add-panel entry "Joint" (one instance).
    void on_register(render_platform::app::App& app) const override;
    /// One row "{name}:" or "Joint {row}:" with the joint's bar; ball joints
    /// get none. Edits go into world 0's DOF positions and send one
    /// `JointValuesChanged` per frame.
    void draw(tarquen_editor::view::ViewContext& context) const override;
};

}  // namespace zirivirid::ui::joint
