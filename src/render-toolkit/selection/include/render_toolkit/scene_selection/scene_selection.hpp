#pragma once

// Selecting scene entities by pointer. A primary click on a selectable
// entity (one carrying `ScenePickSelection`) selects it; a primary press on
// any picked entity first deselects everything else, and one that hits
// nothing deselects everything; with Shift held presses deselect nothing and
// a click toggles; pressing an entity with `NoDeselect` deselects nothing.
// Nothing happens while the GUI wants the pointer. The decisions come out as
// `PointerEvent<Select>` and `PointerEvent<Deselect>`, which then set the
// `in_selection` flags (a Deselect wins over a Select of the same frame).
//
// PreUpdate: "render_toolkit::scene_selection::multiselect_events" in
// `PickSet::ProcessInput`; "...::send_selection_events" then
// "...::update_state_from_events" in `PickSet::PostHover`.

#include <render_toolkit/picking/picking.hpp>
#include <render_toolkit/scene_selection/selection_records.hpp>

#include <render_platform/app/plugin.hpp>

namespace render_toolkit::scene_selection {

/// Whether the multiselect modifier is held for this pointer (a component
/// of every pointer entity).
struct PointerMultiselect {
    bool multiselect_held = false;
};

/// A resource; changes take effect on the next pre-update.
struct SceneSelectionPluginSettings {
    /// The selection systems run at all.
    bool enabled = true;
    /// A primary press that hits nothing deselects everything.
    bool deselect_on_empty_press = true;
    /// Shift drives every pointer's multiselect flag.
    bool default_multiselect_keys = true;
};

class SceneSelectionPlugin final : public render_platform::app::Plugin {
public:
    void build(render_platform::app::App& app) override;
};

}  // namespace render_toolkit::scene_selection
