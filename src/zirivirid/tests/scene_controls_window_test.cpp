/*
 * Sends real key and pointer input through an X server to the scene control buttons and checks
 * which commands follow, and in what order. The fixture opens a small window, draws the buttons
 * from an update system and moves the keyboard focus to that window. Each test then injects input,
 * runs frames so that it is handled, and compares the captured log lines with the commands it
 * expects. A resource read in each frame lets a test hide the buttons or add a text field while
 * the application runs.
 */
#include <zirivirid/command/scene_commands.hpp>
#include <zirivirid/ui/toolbar.hpp>

#include <rararerud/rararerud.hpp>
#include <rararerud_hl/model/file_info.hpp>
#include <render_platform/app/app.hpp>
#include <render_platform/app/system.hpp>
#include <render_platform/window/window_plugin.hpp>
#include <tarquen_editor/editor_style.hpp>
#include <test_support/gui_window.hpp>
#include <test_support/log_capture.hpp>
#include <test_support/x11/x11_session.hpp>
#include <test_support/x11/xvfb.hpp>

#include <imgui.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace zirivirid::ui::toolbar {
namespace {

namespace rp = render_platform::app;

/// Whether the toolbar is drawn, and whether a text field beside it takes the keyboard.
struct Shown {
    bool toolbar = true;
    bool typing = false;
};

/// The item in a real window; the reset and reload it applies show as the
/// commands' log lines, in order.
class SceneControlsInWindow : public ::testing::Test {
protected:
    void SetUp() override {
        test_support::x11::process_display();
        x11 = std::make_unique<test_support::x11::X11Session>();
        // The window has the same size as the ImGui window drawn at its origin below, so the
        // buttons sit at fixed pixel positions that a test can click.
        test_support::add_gui_window(app, 160, 120);
        rp::World& world = app.world();
        world.insert_resource(tarquen_editor::EditorStyle{});
        world.insert_resource(Shown{});
        rararerud_core::model::Model model = rararerud_core::model::Model::make_default();
        // Gives the model a file path, so that a reload has a file to name in its log line.
        model.add_module(rararerud_hl::model::FileInfo{"missing.tsd"});
        world.init_resource<rararerud::rararerud::RarareRud>();
        world.resource_mut<rararerud::rararerud::RarareRud>()->set_model(std::move(model));
        // The reload's file load finds no asset server here: that is not under test.
        world.set_error_handler([](std::string_view, const std::exception&) {});
        app.add_systems(rp::Update{}, rp::system("test::toolbar", [](rp::World& world) {
                            const Shown shown = world.resource<Shown>();
                            ImGui::SetNextWindowPos(ImVec2(0, 0));
                            ImGui::SetNextWindowSize(ImVec2(160, 120));
                            // Without a title bar the first button starts right at the window
                            // padding, which the click position of the last test relies on.
                            ImGui::Begin("toolbar", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
                            if (shown.toolbar) SceneControlButtons{}.draw(world);
                            if (shown.typing) {
                                // Static because ImGui edits the caller's buffer in place, so it
                                // has to outlive the frame.
                                static char text[16] = "";
                                // Focus is requested only while no item is active; once the field
                                // is being edited, it keeps the keyboard by itself.
                                if (!ImGui::IsAnyItemActive()) ImGui::SetKeyboardFocusHere();
                                ImGui::InputText("##typed", text, sizeof(text));
                            }
                            ImGui::End();
                        }));
        app.finish();
        // Parks the pointer far outside the 160 by 120 window, so that no button is hovered by
        // chance.
        x11->move_pointer(1900, 1000);
        // The window gets some frames before it is given the focus, and some after it so that the
        // focus change is handled before a test sends keys.
        frames(3);
        x11->focus(app.world().resource<render_platform::window::PrimaryWindow>().window().x11_window());
        frames(3);
    }

    void frames(int count) {
        for (int i = 0; i < count; ++i) app.update();
    }
    /// The keys held down together for some frames, then released.
    void chord(const std::vector<std::string>& keys, int held = 3) {
        // One frame per key lets the modifier be seen as held before the letter goes down.
        for (const std::string& key : keys) {
            x11->key_down(key);
            frames(1);
        }
        frames(held);
        // Released in reverse, so the letter is up before Control and never remains held alone.
        for (auto key = keys.rbegin(); key != keys.rend(); ++key) x11->key_up(*key);
        frames(3);
    }
    // Translates the captured log into short names, in log order. The log is never cleared, so
    // each call returns everything since the start of the test and later expectations include the
    // earlier commands.
    std::vector<std::string> commands() const {
        std::vector<std::string> seen;
        for (const std::string& message : log.messages()) {
            if (message == "Resetting all scenes") seen.push_back("reset");
            if (message.starts_with("Reloading model file: ")) seen.push_back("reload");
        }
        return seen;
    }

    // Members are destroyed in reverse order: the application goes first, while the X session and
    // the log capture still exist.
    rararerud_hl::testing::LogCapture log{command::kLogTarget};
    std::unique_ptr<test_support::x11::X11Session> x11;
    rp::App app;
};

TEST_F(SceneControlsInWindow, LeftControlShortcutsFireOncePerPressAndRightControlNone) {
    // Without a working capture the checks for an empty list would pass whatever the shortcuts
    // did.
    ASSERT_TRUE(log.installed());
    chord({"Control_R", "e"});
    chord({"Control_R", "r"});
    EXPECT_TRUE(commands().empty());
    // Held for many frames: one reset.
    chord({"Control_L", "e"}, 20);
    EXPECT_EQ(commands(), std::vector<std::string>{"reset"});
    chord({"Control_L", "r"});
    EXPECT_EQ(commands(), (std::vector<std::string>{"reset", "reload"}));
    // The letter alone does nothing.
    chord({"e"});
    EXPECT_EQ(commands().size(), 2u);
}

TEST_F(SceneControlsInWindow, NothingFiresWhileTheToolbarIsHiddenOrATextFieldHasTheKeyboard) {
    ASSERT_TRUE(log.installed());
    app.world().resource_mut<Shown>()->toolbar = false;
    chord({"Control_L", "e"});
    chord({"Control_L", "r"});
    EXPECT_TRUE(commands().empty());
    app.world().resource_mut<Shown>()->toolbar = true;
    app.world().resource_mut<Shown>()->typing = true;
    // Lets the text field appear and take the keyboard before the chords are sent.
    frames(3);
    chord({"Control_L", "e"});
    chord({"Control_L", "r"});
    EXPECT_TRUE(commands().empty());
    app.world().resource_mut<Shown>()->typing = false;
    frames(3);
    // The same chord works again once the field is gone, which shows that the silence before came
    // from the two blocked states and not from lost input.
    chord({"Control_L", "e"});
    EXPECT_EQ(commands(), std::vector<std::string>{"reset"});
}

TEST_F(SceneControlsInWindow, AReloadShortcutInTheFrameOfAResetClickComesAfterTheReset) {
    ASSERT_TRUE(log.installed());
    // The reset button is the first item, inside the window's padding of 8.
    x11->move_pointer(8 + 5, 8 + 5);
    frames(3);
    // Control is held from before the click, so that the R alone completes the shortcut in the
    // frame of the button's release.
    x11->key_down("Control_L");
    frames(2);
    x11->button_down(1);
    frames(2);
    // The release of the click and the R going down reach the same frame.
    x11->button_up(1);
    x11->key_down("r");
    frames(3);
    x11->key_up("r");
    x11->key_up("Control_L");
    frames(3);
    EXPECT_EQ(commands(), (std::vector<std::string>{"reset", "reload"}));
}

}  // namespace
}  // namespace zirivirid::ui::toolbar
