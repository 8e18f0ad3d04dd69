#include "scene_files_fixture.hpp"
#include "test_support/simulator/shell_fixture.hpp"

#include <zirivirid/command/scene_commands.hpp>
#include <zirivirid/scene_progress/overlay.hpp>

#include <render_platform/app/asset_server.hpp>
#include <test_support/environment_variable.hpp>
#include <test_support/x11/x11_session.hpp>
#include <test_support/x11/xvfb.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace zirivirid::testing {
namespace {

using scene_progress::SceneSwitchProgressState;
using test_support::x11::RootCapture;

constexpr int kWidth = 128;
constexpr int kHeight = 96;

Rgb at(const RootCapture& screen, int x, int y) {
    const std::uint8_t* p = screen.pixel(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
    return {p[0], p[1], p[2]};
}

bool blue_fill(const Rgb& c) { return c[2] > c[0] + 100 && c[1] > c[0] + 60; }
bool red_fill(const Rgb& c) { return c[0] > c[1] + 100 && c[0] > c[2] + 100; }

/// The shell drawing the sphere scene into a small window, with the scene
/// files of one test in the source "rec".
struct WindowedShell {
    WindowedShell() {
        app::AppSettings settings;
        settings.continuous_update = true;
        // The 3-D view alone beside the editor's bars: no panel's widgets
        // under the card.
        settings.layout = system_camera_viewport();
        shell = sphere_app(std::move(settings), rararerud::plugins::camera::WindowTarget{});
        // The HUD shares the lower left corner with the card.
        remove_hud(*shell);
        shell->world().set_error_handler([this](std::string_view name, const std::exception& error) {
            errors.push_back(std::string(name) + ": " + error.what());
        });
        shell->world().resource<rp::AssetServer>().add_source("rec", reader);
        resize_window(*shell, kWidth, kHeight);
    }
    const SceneSwitchProgressState* state() { return shell->world().get_resource<SceneSwitchProgressState>(); }
    /// Frames until `done` holds (bounded), then a few more so the screen
    /// catches up with the last frame; the screen.
    template <class F>
    RootCapture after(F done) {
        for (int frame = 0; frame < 3000 && !done(); ++frame) shell->update();
        EXPECT_TRUE(done());
        for (int frame = 0; frame < 4; ++frame) shell->update();
        return x11.capture(0, 0, kWidth, kHeight);
    }
    void open(std::string path) { shell->world().commands().queue(command::SpawnSceneFromFile{std::move(path), {}}); }

    // The display first: the session below connects to it.
    test_support::x11::XvfbDisplay& display = test_support::x11::process_display();
    vorrik_utils::testing::ScratchDirectory data_home;
    test_support::ScopedEnvironmentVariable redirect{"XDG_DATA_HOME", data_home.path().string()};
    test_support::x11::X11Session x11;
    SceneFiles files;
    std::shared_ptr<RecordingReader> reader = std::make_shared<RecordingReader>(files.dir.path());
    std::vector<std::string> errors;
    std::unique_ptr<rp::App> shell;
};

const scene_progress::ProgressCardLayout kLayout = scene_progress::progress_card_layout({kWidth, kHeight});

/// The pixels of the fill's colour along the bar's middle row, within the
/// track: the editor's own widgets around the card may share the colour.
template <class F>
int fill_width(const RootCapture& screen, F is_fill) {
    const int y = static_cast<int>(kLayout.track.position.y() + kLayout.track.size.y() / 2);
    const int x0 = static_cast<int>(kLayout.track.position.x());
    const int x1 = static_cast<int>(std::ceil(kLayout.track.position.x() + kLayout.track.size.x()));
    int count = 0;
    for (int x = std::max(0, x0); x < std::min(kWidth, x1); ++x) count += is_fill(at(screen, x, y)) ? 1 : 0;
    return count;
}

/// Points inside the card's corners, clear of its texts and bar.
std::vector<std::array<int, 2>> card_corners() {
    const Eigen::Vector2f a = kLayout.card.position;
    const Eigen::Vector2f b = a + kLayout.card.size;
    return {{int(a.x()) + 4, int(a.y()) + 4}, {int(b.x()) - 5, int(a.y()) + 4}, {int(a.x()) + 4, int(b.y()) - 5},
            {int(b.x()) - 5, int(b.y()) - 5}};
}

TEST(SceneProgressDraw, TheCardShowsDuringALoadWithItsBarAtTheProgressAndIsGoneAfterCompletion) {
    WindowedShell shell;
    const RootCapture before = shell.x11.capture(0, 0, kWidth, kHeight);
    shell.files.write("robots/a.urdf", robot("arm.stl", 1));
    shell.files.write("robots/arm.stl", stl_cube());
    shell.reader->hold();
    shell.open("rec://robots/a.urdf");
    // Held at the descriptor's read: the bar rests at its target.
    RootCapture during = shell.after([&] {
        const SceneSwitchProgressState* state = shell.state();
        return state != nullptr && state->display_progress == scene_progress::kStageTargets[0];
    });
    for (const auto& [x, y] : card_corners()) {
        EXPECT_NE(at(during, x, y), at(before, x, y)) << x << ", " << y;
        EXPECT_LT(at(during, x, y)[0], 60) << "the card is dark at " << x << ", " << y;
    }
    int title_ink = 0;
    for (int y = int(kLayout.title.y()); y < int(kLayout.track.position.y()); ++y) {
        for (int x = int(kLayout.title.x()); x < int(kLayout.title.x()) + 30; ++x) title_ink += at(during, x, y)[0] > 150 ? 1 : 0;
    }
    EXPECT_GT(title_ink, 10) << "the title is written";
    const float track = kLayout.track.size.x();
    EXPECT_NEAR(fill_width(during, blue_fill), scene_progress::kStageTargets[0] * track, 2.0);
    // Above its stage's target the bar holds still wherever it is put.
    for (const float shown : {0.3f, 0.7f, 1.0f}) {
        shell.shell->world().resource_mut<SceneSwitchProgressState>()->display_progress = shown;
        during = shell.after([] { return true; });
        EXPECT_NEAR(fill_width(during, blue_fill), shown * track, 2.0) << shown;
        EXPECT_EQ(fill_width(during, red_fill), 0) << shown;
    }
    std::vector<Rgb> card_pixels;
    for (const auto& [x, y] : card_corners()) card_pixels.push_back(at(during, x, y));
    // The full bar's colour: the loaded scene's sky under the card may be
    // blue as well, but not this blue.
    const Rgb fill = at(during, static_cast<int>(kLayout.track.position.x() + kLayout.track.size.x() / 2),
                        static_cast<int>(kLayout.track.position.y() + kLayout.track.size.y() / 2));

    shell.reader->release();
    const RootCapture done = shell.after([&] { return shell.state() == nullptr; });
    EXPECT_EQ(fill_width(done, [&fill](const Rgb& c) { return c == fill; }), 0);
    for (std::size_t i = 0; i < card_pixels.size(); ++i) {
        EXPECT_NE(at(done, card_corners()[i][0], card_corners()[i][1]), card_pixels[i]) << "no card at corner " << i;
    }
    EXPECT_TRUE(shell.errors.empty()) << shell.errors.front();
}

TEST(SceneProgressDraw, AFailedLoadKeepsItsCardWithARedFill) {
    WindowedShell shell;
    shell.files.write("robots/b.urdf", robot("missing.stl", 1));
    shell.open("rec://robots/b.urdf");
    const RootCapture failed = shell.after([&] {
        const SceneSwitchProgressState* state = shell.state();
        return state != nullptr && state->error && state->display_progress == scene_progress::kStageTargets[state->stage];
    });
    const float shown = shell.state()->display_progress;
    EXPECT_GT(shown, 0.1f) << "failed after the assets were asked for";
    EXPECT_NEAR(fill_width(failed, red_fill), shown * kLayout.track.size.x(), 2.0);
    EXPECT_EQ(fill_width(failed, blue_fill), 0);
    // It stays until a new load replaces it.
    for (int frame = 0; frame < 60; ++frame) shell.shell->update();
    EXPECT_NE(shell.state(), nullptr);
    EXPECT_GT(fill_width(shell.x11.capture(0, 0, kWidth, kHeight), red_fill), 0);
}

}  // namespace
}  // namespace zirivirid::testing
