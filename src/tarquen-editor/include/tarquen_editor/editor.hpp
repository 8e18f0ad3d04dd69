#pragma once

// The editor's state and its play controls. The editor owns the play state
// (playing, or stopped for editing), the pause switch and the single-step
// request, and announces every change through three events that the
// application core observes. The resource exists only with the editor GUI;
// a headless application has none.

#include <tarquen_editor/editor_gui.hpp>
#include <tarquen_editor/inspector_events.hpp>
#include <tarquen_editor/update_profile.hpp>

#include <render_platform/app/change.hpp>
#include <render_platform/app/commands.hpp>
#include <render_platform/app/world.hpp>

#include <fmt/format.h>

#include <cstdint>
#include <optional>
#include <string_view>

namespace tarquen_editor {

enum class PlayState : std::uint8_t { Playing = 0, Editor = 1 };

/// "Playing" or "Editor".
std::string_view debug_name(PlayState state) noexcept;

/// A resource; its presence tells other subsystems that the editor runs.
struct Editor {
    /// Taken out while the frame draws it.
    std::optional<EditorGui> gui;
    InspectorState inspector_state{};
    /// Buttons clicked and toggles changed during the current frame.
    InspectorEvents inspector_events{};
    PlayState play_state = PlayState::Playing;
    /// Independent of the play state.
    bool paused = false;
};

/// Whether the tile behaviour draws its debug overlay (a resource).
struct EditorDebugOptions {
    bool enabled = false;
};

namespace event {

/// The new play state.
struct PlayStateChanged {
    PlayState state = PlayState::Playing;
};

/// The new paused flag.
struct PauseStateChanged {
    bool paused = false;
};

/// One single step is requested.
struct StepNextFrame {};

}  // namespace event

/// What the play controls write: the editor, the window update settings
/// and a command queue that triggers the events when it is applied.
class EditorAppCtrlParams {
public:
    EditorAppCtrlParams(render_platform::app::Mut<Editor> editor,
                        render_platform::app::Mut<WindowUpdateSettings> update_settings,
                        render_platform::app::Commands commands)
        : editor_(editor), update_settings_(update_settings), commands_(commands) {}

    /// Flips the play state, writes its update profile, queues
    /// `PlayStateChanged` and logs "Editor play state changed to {}".
    void invert_play_state();
    /// Flips `paused`, queues `PauseStateChanged` and logs "Editor pause
    /// state changed to {}"; the play state and the profile stay.
    void invert_pause_state();
    /// Stops playing: false, and nothing changed, when not playing;
    /// otherwise the `Editor` state, the desktop profile, `PlayStateChanged`
    /// queued and "Editor stopped playing." logged. `paused` stays.
    bool stop_play();

private:
    render_platform::app::Mut<Editor> editor_;
    render_platform::app::Mut<WindowUpdateSettings> update_settings_;
    render_platform::app::Commands commands_;
};

/// The play controls that take the whole world.
/// Whether the simulation runs: playing and not paused.
bool running(const Editor& editor) noexcept;

struct EditorApp {
    /// `EditorAppCtrlParams::invert_play_state` with its commands applied
    /// at once; stops with "editor control params should be valid" without
    /// `Editor` or `WindowUpdateSettings`.
    static void invert_play_state(render_platform::app::World& world);
    /// `EditorAppCtrlParams::invert_pause_state` in the same way.
    static void invert_pause_state(render_platform::app::World& world);
    /// The play button: while the simulation runs (playing, not paused) it
    /// flips the play state; otherwise it starts playing and lets go of a
    /// pause, so the simulation runs.
    static void press_play(render_platform::app::World& world);
    /// Steps once while playing: pauses first when running (triggering
    /// `PauseStateChanged(true)`), then triggers `StepNextFrame`; false and
    /// nothing sent in the `Editor` state. Stops without `Editor`.
    static bool next_frame(render_platform::app::World& world);
};

}  // namespace tarquen_editor

template <>
struct fmt::formatter<tarquen_editor::PlayState> : fmt::formatter<std::string_view> {
    auto format(tarquen_editor::PlayState state, fmt::format_context& context) const {
        return fmt::formatter<std::string_view>::format(tarquen_editor::debug_name(state), context);
    }
};
