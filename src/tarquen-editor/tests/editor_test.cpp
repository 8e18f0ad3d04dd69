/*
 * Drives the play, pause and step controls, both through EditorApp's static functions and through
 * EditorAppCtrlParams, and checks four results: the Editor's state, the window's update profile,
 * the events sent and the log. Observers append every event as text to one vector, so a single
 * comparison covers kind, value and order. Changing the play state swaps the update profile along
 * with it, while pausing and stepping leave the profile alone. The last test builds an app without
 * the needed resources and checks the stop texts.
 */
#include <tarquen_editor/editor.hpp>
#include <tarquen_editor/stop.hpp>

#include <render_platform/app/app.hpp>
#include <render_platform/app/command_queue.hpp>

#include <test_support/panic.hpp>
#include <vorrik_log/testing/log_capture.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarquen_editor {
namespace {

namespace rp = render_platform::app;

/// An application with the editor and the window's update settings, whose
/// observers write down every play-control event in order.
class PlayControls : public ::testing::Test {
protected:
    explicit PlayControls(PlayState start = PlayState::Editor) {
        // Only the play state is set; the tests rely on paused starting out false.
        app.insert_resource(Editor{.play_state = start});
        app.insert_resource(WindowUpdateSettings::desktop_app());
        // The observers capture this and write into the fixture's vector, so a test can clear it
        // to drop the events of its own setup.
        app.add_observer(rp::observer("test::play", [this](rp::Trigger<event::PlayStateChanged> changed) {
            events.push_back(fmt::format("PlayStateChanged({})", changed.event().state));
        }));
        app.add_observer(rp::observer("test::pause", [this](rp::Trigger<event::PauseStateChanged> changed) {
            events.push_back(fmt::format("PauseStateChanged({})", changed.event().paused));
        }));
        app.add_observer(rp::observer("test::step", [this](rp::Trigger<event::StepNextFrame>) {
            events.push_back("StepNextFrame");
        }));
    }

    const Editor& editor() { return app.world().resource<Editor>(); }
    const WindowUpdateSettings& settings() { return app.world().resource<WindowUpdateSettings>(); }

    /// Runs `body` on the world's play-control parameters and applies their commands.
    template <class F>
    auto with_params(F&& body) {
        // The parameters write their events to this queue, not to the world, so the observers run
        // only in apply_commands, after body has returned.
        rp::CommandQueue queue;
        EditorAppCtrlParams params(app.world().resource_mut<Editor>(),
                                   app.world().resource_mut<WindowUpdateSettings>(),
                                   rp::Commands(queue, app.world()));
        // Kept in a variable because the queue must be applied before returning. It cannot be
        // void, which is why callers with nothing to report return 0.
        auto result = body(params);
        app.world().apply_commands(queue);
        return result;
    }

    vorrik_log::testing::LogCapture log{"tarquen_editor::editor"};
    rp::App app;
    std::vector<std::string> events;
};

TEST_F(PlayControls, TwoPressesOfPlaySwitchStateAndProfileAndLeavePausedAlone) {
    // Written straight to the resource, so no event is sent for it. The final event list then
    // shows that neither press sent a pause event.
    app.world().resource_mut<Editor>()->paused = true;
    EditorApp::invert_play_state(app.world());
    EXPECT_EQ(editor().play_state, PlayState::Playing);
    EXPECT_EQ(settings(), WindowUpdateSettings::game());
    EditorApp::invert_play_state(app.world());
    EXPECT_EQ(editor().play_state, PlayState::Editor);
    EXPECT_EQ(settings(), WindowUpdateSettings::desktop_app());
    EXPECT_TRUE(editor().paused);
    EXPECT_EQ(events, (std::vector<std::string>{"PlayStateChanged(Playing)", "PlayStateChanged(Editor)"}));
    // The log text is compared only if the capture is in place; the state and event checks above
    // hold either way.
    if (log.installed()) {
        EXPECT_EQ(log.messages(), (std::vector<std::string>{"Editor play state changed to Playing",
                                                            "Editor play state changed to Editor"}));
    }
}

// The play button runs the simulation from every state but running, where it stops it.
TEST_F(PlayControls, ThePlayButtonRunsTheSimulationFromEveryStateButRunning) {
    struct Case {
        PlayState state;
        bool paused;
        PlayState after;
        std::vector<std::string> sent;
    };
    // The four rows cover each pairing of play state and paused. From Editor with paused set, the
    // play event comes first and the pause event second. From Playing with paused set, the button
    // only lifts the pause, so the play state stays and no play event is sent.
    const std::vector<Case> cases{
        {PlayState::Playing, true, PlayState::Playing, {"PauseStateChanged(false)"}},
        {PlayState::Editor, false, PlayState::Playing, {"PlayStateChanged(Playing)"}},
        {PlayState::Editor, true, PlayState::Playing, {"PlayStateChanged(Playing)", "PauseStateChanged(false)"}},
        {PlayState::Playing, false, PlayState::Editor, {"PlayStateChanged(Editor)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(fmt::format("{} paused {}", c.state, c.paused));
        *app.world().resource_mut<Editor>() = Editor{.play_state = c.state, .paused = c.paused};
        *app.world().resource_mut<WindowUpdateSettings>() =
            c.state == PlayState::Playing ? WindowUpdateSettings::game() : WindowUpdateSettings::desktop_app();
        // The resources were overwritten directly, which sends nothing; what is dropped here are
        // the events of the previous case.
        events.clear();
        EditorApp::press_play(app.world());
        EXPECT_EQ(events, c.sent);
        EXPECT_EQ(editor().play_state, c.after);
        // Paused ends up false in every row, so running comes down to the play state alone.
        EXPECT_EQ(running(editor()), c.after == PlayState::Playing);
        EXPECT_FALSE(editor().paused);
        EXPECT_EQ(settings(), c.after == PlayState::Playing ? WindowUpdateSettings::game() : WindowUpdateSettings::desktop_app());
    }
}

TEST_F(PlayControls, TheProfilesHaveTheWindowShellsValues) {
    const WindowUpdateSettings desktop = WindowUpdateSettings::desktop_app();
    EXPECT_EQ(desktop.focused_mode, (UpdateMode{UpdateMode::Kind::Reactive, std::chrono::seconds(5)}));
    EXPECT_EQ(desktop.unfocused_mode, (UpdateMode{UpdateMode::Kind::ReactiveLowPower, std::chrono::seconds(60)}));
    // The unfocused wait is a sixtieth of a second in whole nanoseconds: 1,000,000,000 / 60 rounds
    // to 16,666,667. For the focused mode only the kind is compared.
    const WindowUpdateSettings game = WindowUpdateSettings::game();
    EXPECT_EQ(game.focused_mode.kind, UpdateMode::Kind::Continuous);
    EXPECT_EQ(game.unfocused_mode,
              (UpdateMode{UpdateMode::Kind::ReactiveLowPower, std::chrono::nanoseconds(16'666'667)}));
}

TEST_F(PlayControls, SteppingWhileRunningPausesFirstThenOnlySteps) {
    EditorApp::invert_play_state(app.world());
    // Drops the PlayStateChanged(Playing) that the setup sent.
    events.clear();
    EXPECT_TRUE(EditorApp::next_frame(app.world()));
    EXPECT_TRUE(editor().paused);
    EXPECT_EQ(events, (std::vector<std::string>{"PauseStateChanged(true)", "StepNextFrame"}));
    // The editor is already paused now, so the second call adds one StepNextFrame and no further
    // pause event.
    EXPECT_TRUE(EditorApp::next_frame(app.world()));
    EXPECT_EQ(events, (std::vector<std::string>{"PauseStateChanged(true)", "StepNextFrame", "StepNextFrame"}));
    EXPECT_EQ(settings(), WindowUpdateSettings::game()) << "stepping leaves the profile";
}

TEST_F(PlayControls, SteppingInTheEditorStateSendsNothing) {
    // The fixture starts in the Editor state, where a step is refused with false and does not
    // pause as a side effect either.
    EXPECT_FALSE(EditorApp::next_frame(app.world()));
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(editor().paused);
}

TEST_F(PlayControls, PauseFlipsInEitherPlayState) {
    with_params([](EditorAppCtrlParams& params) {
        params.invert_pause_state();
        return 0;
    });
    EXPECT_TRUE(editor().paused);
    EXPECT_EQ(editor().play_state, PlayState::Editor);
    // Entering play keeps the pause set above, so the next flip lifts it: paused goes from true to
    // false with the play event in between.
    EditorApp::invert_play_state(app.world());
    with_params([](EditorAppCtrlParams& params) {
        params.invert_pause_state();
        return 0;
    });
    EXPECT_FALSE(editor().paused);
    EXPECT_EQ(events, (std::vector<std::string>{"PauseStateChanged(true)", "PlayStateChanged(Playing)",
                                                "PauseStateChanged(false)"}));
    EXPECT_EQ(settings(), WindowUpdateSettings::game()) << "pausing leaves the profile";
    if (log.installed()) {
        // Only the first and last messages are compared, since the play state change logs its own
        // message between them.
        EXPECT_EQ(log.messages().front(), "Editor pause state changed to true");
        EXPECT_EQ(log.messages().back(), "Editor pause state changed to false");
    }
}

TEST_F(PlayControls, StopPlayOnlyActsWhilePlaying) {
    // with_params takes mutable access to the Editor even when the stop is refused. An unchanged
    // tick shows that access alone does not count as a change, so nothing that watches the Editor
    // is woken.
    const rp::Tick before = app.world().resource_cell<Editor>()->ticks.changed;
    EXPECT_FALSE(with_params([](EditorAppCtrlParams& params) { return params.stop_play(); }));
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(app.world().resource_cell<Editor>()->ticks.changed, before) << "nothing marked changed";
    EXPECT_TRUE(log.messages().empty());

    EditorApp::invert_play_state(app.world());
    // Set after entering play so that the stop meets a paused, playing editor; paused must still
    // be true afterwards, and no pause event may appear.
    app.world().resource_mut<Editor>()->paused = true;
    events.clear();
    EXPECT_TRUE(with_params([](EditorAppCtrlParams& params) { return params.stop_play(); }));
    EXPECT_EQ(editor().play_state, PlayState::Editor);
    EXPECT_TRUE(editor().paused);
    EXPECT_EQ(settings(), WindowUpdateSettings::desktop_app());
    EXPECT_EQ(events, std::vector<std::string>{"PlayStateChanged(Editor)"});
    if (log.installed()) {
        EXPECT_EQ(log.messages().back(), "Editor stopped playing.");
    }
}

TEST(PlayControlStops, MissingResourcesStopWithTheirTexts) {
    rp::App app;
    // The fallback matches no expected text, so a body that returns normally fails its comparison.
    const auto stop_of = [&](auto body) { return test_support::caught_message<EditorStop>(body, "<no stop>"); };
    EXPECT_EQ(stop_of([&] { EditorApp::next_frame(app.world()); }), "Resource does not exist: tarquen_editor::Editor");
    app.insert_resource(Editor{});
    // The Editor exists now and WindowUpdateSettings is what is lacking, which gives a different
    // text from the one above. The play state reads Playing after the stop, so callers must not
    // take a stop to mean that the Editor was left untouched.
    EXPECT_EQ(stop_of([&] { EditorApp::invert_play_state(app.world()); }), "editor control params should be valid");
    EXPECT_EQ(app.world().resource<Editor>().play_state, PlayState::Playing);
}

}  // namespace
}  // namespace tarquen_editor
