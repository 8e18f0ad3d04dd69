#pragma once

// Buttons and toggles a client adds to the render window's "Scenes" view:
// the client numbers them and the service adds them to the editor's
// inspector controls.

#include <vorrik_render/client_slots.hpp>
#include <vorrik_render/command.hpp>

#include <tarquen_editor/inspector.hpp>

#include <cstdint>
#include <unordered_map>

namespace vorrik_render::gui {

/// Adds (or replaces in place) one control of the "Scenes" view; dropped
/// when the service has no inspector controls.
class GuiCommand final : public command::SyncCommand {
public:
    GuiCommand(tarquen_editor::inspector::UIType control, std::uint64_t id) : control(std::move(control)), id(id) {}
    void apply(render_platform::app::World& world) override;

    tarquen_editor::inspector::UIType control;
    std::uint64_t id;
};

/// The three client states that adding a control touches, taken together.
class UiOperator {
public:
    explicit UiOperator(framework::state::ClientStateRegistry& states);

    /// The next id; a toggle's client value starts at its default; the
    /// control goes out with the next sync.
    std::uint64_t add(tarquen_editor::inspector::UIType control);

private:
    command::CommandQueue& queue_;
    CtrlIdState& ids_;
    std::unordered_map<std::uint64_t, bool>& toggles_;
};

}  // namespace vorrik_render::gui
