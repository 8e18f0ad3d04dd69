/*
 * Switches the editor between stopped and playing and between paused and unpaused, and announces
 * each change. The EditorApp toggles wrap the world's Editor and WindowUpdateSettings in an
 * EditorAppCtrlParams, which writes the new state first and then queues an event carrying it.
 * Those queued events are applied before the toggle returns. Stepping a frame skips the wrapper
 * and triggers its events on the world directly.
 */
#include <tarquen_editor/editor.hpp>
#include <tarquen_editor/stop.hpp>

#include <render_platform/app/command_queue.hpp>

#include <vorrik_log/log.hpp>

namespace tarquen_editor {

namespace rp = render_platform::app;

namespace {

constexpr std::string_view kLogTarget = "tarquen_editor::editor";

WindowUpdateSettings profile_of(PlayState state) {
    return state == PlayState::Editor ? WindowUpdateSettings::desktop_app() : WindowUpdateSettings::game();
}

}  // namespace

std::string_view debug_name(PlayState state) noexcept {
    return state == PlayState::Playing ? "Playing" : "Editor";
}

// Play state and window update settings change as a pair here, as in stop_play(); setting one
// alone would leave the window redrawing by the wrong profile.
void EditorAppCtrlParams::invert_play_state() {
    Editor& editor = *editor_;
    editor.play_state = editor.play_state == PlayState::Editor ? PlayState::Playing : PlayState::Editor;
    *update_settings_ = profile_of(editor.play_state);
    commands_.trigger(event::PlayStateChanged{editor.play_state});
    vorrik_log::info(kLogTarget, "Editor play state changed to {}", debug_name(editor.play_state));
}

void EditorAppCtrlParams::invert_pause_state() {
    Editor& editor = *editor_;
    editor.paused = !editor.paused;
    commands_.trigger(event::PauseStateChanged{editor.paused});
    vorrik_log::info(kLogTarget, "Editor pause state changed to {}", editor.paused);
}

// Returns false and sends no event when the editor is already stopped. `paused` keeps its value,
// so a later press_play() may find the editor both stopped and paused.
bool EditorAppCtrlParams::stop_play() {
    if (editor_.read().play_state == PlayState::Editor) return false;
    editor_->play_state = PlayState::Editor;
    *update_settings_ = WindowUpdateSettings::desktop_app();
    commands_.trigger(event::PlayStateChanged{PlayState::Editor});
    vorrik_log::info(kLogTarget, "Editor stopped playing.");
    return true;
}

namespace {

/// Runs `body` on the world's play-control parameters and applies their
/// commands at once.
template <class F>
void with_ctrl_params(rp::World& world, F&& body) {
    rp::Mut<Editor> editor = world.get_resource_mut<Editor>();
    rp::Mut<WindowUpdateSettings> settings = world.get_resource_mut<WindowUpdateSettings>();
    if (!editor || !settings) stop("editor control params should be valid");
    // The queue reaches the world after `body` has returned, so when press_play() flips both
    // states, both fields hold their new values before either event is applied.
    rp::CommandQueue queue;
    EditorAppCtrlParams params(editor, settings, rp::Commands(queue, world));
    body(params);
    world.apply_commands(queue);
}

}  // namespace

void EditorApp::invert_play_state(rp::World& world) {
    with_ctrl_params(world, [](EditorAppCtrlParams& params) { params.invert_play_state(); });
}

void EditorApp::invert_pause_state(rp::World& world) {
    with_ctrl_params(world, [](EditorAppCtrlParams& params) { params.invert_pause_state(); });
}

bool running(const Editor& editor) noexcept { return editor.play_state == PlayState::Playing && !editor.paused; }

void EditorApp::press_play(rp::World& world) {
    const Editor& editor = expect_resource<Editor>(world).read();
    // Both flags are copied before a toggle can change them. Playing and unpaused stops; playing
    // and paused resumes; stopped and paused needs both toggles, or play would start frozen.
    const bool stopped = editor.play_state == PlayState::Editor;
    const bool paused = editor.paused;
    with_ctrl_params(world, [&](EditorAppCtrlParams& params) {
        if (!stopped && !paused) {
            params.invert_play_state();
            return;
        }
        if (stopped) params.invert_play_state();
        if (paused) params.invert_pause_state();
    });
}

bool EditorApp::next_frame(rp::World& world) {
    rp::Mut<Editor> editor = expect_resource<Editor>(world);
    if (editor.read().play_state == PlayState::Editor) return false;
    // Stepping a running simulation pauses it first, so the step is announced to a paused editor.
    // `paused` stays set afterwards, and a stopped editor returns false above.
    if (!editor.read().paused) {
        editor->paused = true;
        world.trigger(event::PauseStateChanged{true});
    }
    world.trigger(event::StepNextFrame{});
    return true;
}

}  // namespace tarquen_editor
