/*
 * Runs the application shell headless and in an X11 window, and checks the order of the delegate's
 * hooks, how a run ends, how frames are paced, what becomes of the setup scene and which pixels
 * are drawn. A RecordingDelegate notes what it sees in a Record that it shares with the test, so
 * the notes outlive the shell. The Record also steers the run, since its frame numbers tell
 * on_update when to throw or to ask for the exit. Tests that look into the world call build() and
 * keep the application; the others call run() and read the Record afterwards.
 */
#include "test_support/simulator/shell_fixture.hpp"

#include <zirivirid/app/zirivirid.hpp>
#include <zirivirid/event.hpp>
#include <zirivirid/native_window/linux_desktop.hpp>
#include <zirivirid/render/render_world.hpp>

#include <zirivirid/world_ext/app_world_helper.hpp>

#include <rararerud/plugins/camera.hpp>
#include <rararerud_hl/model/file_info.hpp>
#include <tarquen_editor/editor.hpp>
#include <tarquen_editor/stop.hpp>
#include <test_support/panic.hpp>
#include <render_platform/app/testing/fake_clock.hpp>
#include <render_platform/render/camera.hpp>
#include <render_platform/render/render_device.hpp>
#include <render_platform/render/screenshot.hpp>
#include <render_platform/app/render_layers.hpp>
#include <render_platform/window/gui_plugin.hpp>
#include <render_platform/window/window_plugin.hpp>
#include <test_support/environment_variable.hpp>
#include <test_support/scratch_directory.hpp>
#include <test_support/world_scene.hpp>
#include <test_support/x11/x11_session.hpp>
#include <test_support/x11/xvfb.hpp>
#include <vorrik_log/testing/log_capture.hpp>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace zirivirid::app {
namespace {

namespace rp = render_platform::app;
namespace rr = render_platform::render;
using std::chrono::milliseconds;
using std::chrono::nanoseconds;

using testing::headless;
using testing::IdleDelegate;

/// What the test delegate saw, shared with the test.
struct Record {
    // One entry per hook call, in call order. Some entries carry what the hook saw as a suffix, so
    // a single comparison of the vector checks both the order and the arguments.
    std::vector<std::string> hooks;
    // Raised at the start of on_update, so the first frame is 1, and a system that runs after
    // on_update reads the number of the current frame.
    int frames = 0;
    // The value 0 means never, because the count is already 1 when it is first compared.
    int throw_at_frame = 0;
    // The default of 3 leaves one whole frame after the announcement in frame 2, so a hook that
    // came late would show up in the list.
    int exit_at_frame = 3;
    // Set by the delegate's destructor; it tells a delegate that went down with the shell from one
    // still held by an application the test keeps.
    bool delegate_destroyed = false;
};

// Turns each hook call into an entry of the shared Record and ends the run at the frame the Record
// names. It is final, so a test that needs other hooks wraps it instead of deriving from it.
class RecordingDelegate final : public AppDelegate {
public:
    explicit RecordingDelegate(std::shared_ptr<Record> record) : record_(std::move(record)) {}
    // Writing through the pointer works here because members are destroyed after the destructor's
    // body, and the delegate's own reference keeps the Record alive until then.
    ~RecordingDelegate() override { record_->delegate_destroyed = true; }

    void configure_app(rp::App& app) override {
        record_->hooks.push_back("configure_app");
        // The scene hook cannot be dispatched without this resource: the command that calls it
        // fails when the resource is missing. It holds no model yet.
        app.insert_resource(rararerud::rararerud::RarareRud{});
        // Spawned scenes are announced from a system in the second frame.
        app.add_systems(rp::Update{}, rp::system("test::announce", [record = record_](rp::Commands commands) {
                            // The system captures the Record, not the delegate. It has to run
                            // after on_update: before it, the count would still be 1 in the second
                            // frame, and the announcement would come in the third.
                            if (record->frames == 2) {
                                // Instances 0 and 1 are announced with one scene entity each. The
                                // second entity has generation 2, so its debug text is "9v2" and a
                                // lost generation would be noticed.
                                commands.trigger(event::SceneSpawnedEvent{{0, 1}, {rp::Entity(4, 1), rp::Entity(9, 2)}});
                            }
                        }).after("zirivirid::app::on_update"));
    }
    void setup(rp::World& world) override {
        // The longer text would break the expected list, so the plain "setup" entry proves that
        // the delegate is outside the world while its own hook runs.
        record_->hooks.push_back(world.contains_resource<AppDelegateRes>() ? "setup with delegate in world" : "setup");
    }
    void on_scene_spawned(SceneSpawnedContext& context) override {
        // The entry holds the number of instances and the second scene, so an event that reaches
        // this hook needs two scenes. The suffix would reveal a simulation still in the world; the
        // expected entry has none, as it is taken out for the length of the call.
        record_->hooks.push_back("on_scene_spawned " + std::to_string(context.instances.size()) + " " +
                                 rp::debug_string(context.scenes.at(1)) +
                                 (context.world.contains_resource<rararerud::rararerud::RarareRud>() ? " sim in world" : ""));
    }
    void on_update(rp::World& world) override {
        ++record_->frames;
        record_->hooks.push_back("on_update " + std::to_string(record_->frames));
        // Tested before the exit, so a Record that names the same frame for both ends in the
        // failure.
        if (record_->frames == record_->throw_at_frame) throw std::runtime_error("delegate failed");
        if (record_->frames == record_->exit_at_frame) {
            // The exit is only an event: on_update returns normally and the run ends afterwards
            // with success.
            world.resource_mut<rp::Events<rp::AppExit>>()->send(rp::AppExit::success());
        }
    }
    void on_panic(rp::World&) override { record_->hooks.push_back("on_panic"); }

private:
    std::shared_ptr<Record> record_;
};

TEST(Shell, HooksRunInSlotOrderOverThreeFrames) {
    auto record = std::make_shared<Record>();
    // Nothing keeps the shell or its application past this statement, so the delegate has to be
    // destroyed by the time the flag is read below.
    ZiriviRid(headless(), std::make_unique<RecordingDelegate>(record)).run();
    // The scene entry stands between the second and the third update: frame 2 raises the count,
    // the system after it triggers the event, and the hook answers before frame 3 starts.
    const std::vector<std::string> expected{"configure_app", "setup", "on_update 1", "on_update 2",
                                            "on_scene_spawned 2 9v2", "on_update 3"};
    EXPECT_EQ(record->hooks, expected);
    EXPECT_TRUE(record->delegate_destroyed);
}

TEST(Shell, ThrowingOnUpdateEndsTheRunWithAnErrorExitAndCallsOnPanic) {
    auto record = std::make_shared<Record>();
    record->throw_at_frame = 2;
    // The application is built and kept, so its world can still be examined after the failed run.
    std::unique_ptr<rp::App> app = ZiriviRid(headless(), std::make_unique<RecordingDelegate>(record)).build();
    const rp::AppExit exit = app->run();
    EXPECT_EQ(exit, rp::AppExit::error(1));
    EXPECT_EQ(record->hooks.back(), "on_panic");
    // The throw in frame 2 comes before the frame 3 that would have asked for a successful exit,
    // so the error exit can only stem from the throw.
    EXPECT_EQ(record->frames, 2);
    // The delegate is back in its resource although its hook threw, and it lives as long as the
    // application does.
    EXPECT_TRUE(app->world().contains_resource<AppDelegateRes>());
    EXPECT_FALSE(record->delegate_destroyed);
}

TEST(Shell, SpawnedSceneWithoutTheSimulationFailsTheCommandAndKeepsTheDelegate) {
    auto record = std::make_shared<Record>();
    std::unique_ptr<rp::App> app = ZiriviRid(headless(), std::make_unique<RecordingDelegate>(record)).build();
    std::vector<std::string> failures;
    // Collects failures as "command: message" in place of the handler set before, so the test can
    // compare the whole text.
    app->world().set_error_handler([&failures](std::string_view command, const std::exception& error) {
        failures.push_back(std::string(command) + ": " + error.what());
    });
    // The delegate inserted the resource while the application was built. The event is then
    // triggered directly on the world, with no frame run.
    app->world().remove_resource<rararerud::rararerud::RarareRud>();
    app->world().trigger(event::SceneSpawnedEvent{{0}, {rp::Entity(1, 1)}});
    EXPECT_EQ(failures, (std::vector<std::string>{"zirivirid::app::DispatchSceneSpawnEvent: Resource does not exist: "
                                                  "rararerud::rararerud::RarareRud"}));
    // A failed dispatch must not lose the delegate, or later hooks would have nobody to call.
    EXPECT_TRUE(app->world().contains_resource<AppDelegateRes>());
}

TEST(Shell, ASpawnedSceneNamesTheModelsFileInTheEditorsTitle) {
    auto record = std::make_shared<Record>();
    std::unique_ptr<rp::App> app = ZiriviRid(headless(), std::make_unique<RecordingDelegate>(record)).build();
    rp::World& world = app->world();
    tarquen_editor::Editor editor;
    // The gui starts with a title, since clearing one that was already empty would prove nothing.
    editor.gui = tarquen_editor::EditorGui{std::nullopt, std::string("earlier"), tarquen_editor::layout::ViewerLayout{},
                                           tarquen_editor::TitleBar{}};
    world.insert_resource(std::move(editor));
    // Reads the resource anew on each call and needs the gui to be there, so it is not used after
    // the gui has been reset.
    const auto title = [&] { return world.resource<tarquen_editor::Editor>().gui->title; };
    // Without a model, or a model without a file, the title goes.
    world.trigger(event::SceneSpawnedEvent{{0, 1}, {rp::Entity(4, 1), rp::Entity(9, 2)}});
    // The simulation is in the world but has no model yet, so there is no file to name.
    EXPECT_EQ(title(), std::nullopt);
    rararerud_core::model::Model model = rararerud_core::model::Model::make_default();
    // The file is a module of the model and has to be added before the model is moved into the
    // simulation.
    model.add_module(rararerud_hl::model::FileInfo{"robots/arm.urdf"});
    world.resource_mut<rararerud::rararerud::RarareRud>()->set_model(std::move(model));
    world.trigger(event::SceneSpawnedEvent{{0, 1}, {rp::Entity(4, 1), rp::Entity(9, 2)}});
    // The title is the path as the model holds it, directory included.
    EXPECT_EQ(title(), std::optional<std::string>("robots/arm.urdf"));
    // An editor without its gui is a broken invariant: the command fails
    // with the stop, which ends the application.
    world.resource_mut<tarquen_editor::Editor>()->gui.reset();
    // No error handler is set in this test, so the exception leaves trigger() itself. The fallback
    // text makes the comparison fail if nothing is thrown.
    EXPECT_EQ(test_support::caught_message<std::exception>(
                  [&] { world.trigger(event::SceneSpawnedEvent{{0, 1}, {rp::Entity(4, 1), rp::Entity(9, 2)}}); }, "<no stop>"),
              "zirivirid::app::DispatchSceneSpawnEvent: EditorGui is not initialized");
}

using render_platform::app::testing::FakeClock;

TEST(Shell, HeadlessLoopAtFiftyFramesPerSecondSleepsTheRemainder) {
    auto record = std::make_shared<Record>();
    // Four frames have three gaps between them, and so three sleeps.
    record->exit_at_frame = 4;
    auto clock = std::make_shared<FakeClock>();
    std::vector<rp::Clock::Instant> starts;
    // Forwards every hook but configure_app to a RecordingDelegate. The simulation resource and
    // the announcing system are therefore absent, and no scene is announced in this run.
    class ClockedDelegate final : public AppDelegate {
    public:
        ClockedDelegate(std::shared_ptr<Record> record, std::shared_ptr<FakeClock> clock, std::vector<rp::Clock::Instant>& starts)
            : inner_(std::move(record)), clock_(std::move(clock)), starts_(starts) {}
        void configure_app(rp::App& app) override {
            // Replaces the frame clock before the loop starts, so the pacing is measured in fake
            // time and the test does not really wait.
            app.insert_resource(rp::FrameClock{clock_});
            // The system holds a plain pointer to the delegate, which must stay alive and at its
            // address while frames run. It stands in First, so it notes the time before the
            // frame's work.
            app.add_systems(rp::First{}, rp::system("test::start", [this] { starts_.push_back(clock_->now()); }));
        }
        void setup(rp::World& world) override { inner_.setup(world); }
        void on_scene_spawned(SceneSpawnedContext& context) override { inner_.on_scene_spawned(context); }
        void on_update(rp::World& world) override {
            // Makes each update cost 5 ms of fake time, the part the loop has to subtract from the
            // period.
            clock_->advance(milliseconds(5));
            inner_.on_update(world);
        }
        void on_panic(rp::World& world) override { inner_.on_panic(world); }

    private:
        RecordingDelegate inner_;
        std::shared_ptr<FakeClock> clock_;
        // A reference to the test's own vector, so the times can be read after the delegate is
        // gone.
        std::vector<rp::Clock::Instant>& starts_;
    };
    AppSettings settings = headless();
    settings.fps = 50;
    ZiriviRid(std::move(settings), std::make_unique<ClockedDelegate>(record, clock, starts)).run();
    ASSERT_EQ(starts.size(), 4u);
    for (std::size_t i = 1; i < starts.size(); ++i) EXPECT_GE(starts[i] - starts[i - 1], milliseconds(20));
    // At 50 frames per second the period is 20 ms; 5 ms are spent in the update, which leaves 15
    // ms to sleep. The fourth frame asks for the exit and is not followed by a sleep.
    EXPECT_EQ(clock->sleeps, (std::vector<nanoseconds>(3, milliseconds(15))));
}

TEST(Shell, HeadlessFramePeriodTable) {
    struct Case {
        std::optional<std::uint32_t> fps;
        nanoseconds period;
    };
    // The period is one second divided by the rate, rounded up: 1,000,000,000 / 30 is
    // 33,333,333.3, so 33,333,334 ns. Both no rate and a rate of 0 give 10 microseconds.
    const Case cases[] = {
        {50, milliseconds(20)},
        {30, nanoseconds(33'333'334)},  // never shorter than 1/30 s
        {std::nullopt, nanoseconds(10'000)},
        {0, nanoseconds(10'000)},  // no rate: no division by zero
        {1, std::chrono::seconds(1)},
    };
    // The 999 only labels a failing case that has no rate; it takes no part in the comparison.
    for (const Case& c : cases) EXPECT_EQ(headless_frame_period(c.fps), c.period) << c.fps.value_or(999);
}

TEST(Shell, PostSetupWithoutTheSetupSceneIsALoggedStop) {
    // Has to exist before the run, as the message is logged during the first frame.
    vorrik_log::testing::LogCapture capture(rp::kLogTarget);
    auto record = std::make_shared<Record>();
    record->exit_at_frame = 1;
    std::unique_ptr<rp::App> app = ZiriviRid(headless(), std::make_unique<RecordingDelegate>(record)).build();
    // Building puts the setup scene into the world, so it can only be taken away between build()
    // and run().
    app->world().remove_resource<SetupScene>();
    // The missing scene is reported in the log alone: the frame goes on, on_update is called and
    // the exit is still a success.
    EXPECT_EQ(app->run(), rp::AppExit::success());
    EXPECT_EQ(capture.messages(), (std::vector<std::string>{"zirivirid::app::post_setup: setup scene not found"}));
    EXPECT_EQ(record->frames, 1);
}

TEST(Shell, SetupSceneIsConsumedInTheFirstFrame) {
    auto record = std::make_shared<Record>();
    record->exit_at_frame = 1;
    std::unique_ptr<rp::App> app = ZiriviRid(headless(), std::make_unique<RecordingDelegate>(record)).build();
    // Shows that the resource was there before the run, so its absence afterwards means it was
    // used up and not that it was never inserted.
    ASSERT_TRUE(app->world().contains_resource<SetupScene>());
    app->run();
    EXPECT_FALSE(app->world().contains_resource<SetupScene>());
}

TEST(Shell, TheGuiCameraIsSpawnedInTheFirstFrameOnlyWhenAsked) {
    for (const bool asked : {true, false}) {
        auto record = std::make_shared<Record>();
        record->exit_at_frame = 1;
        AppSettings settings = headless();
        settings.setup_scene.gui_camera = asked;
        std::unique_ptr<rp::App> app = ZiriviRid(std::move(settings), std::make_unique<RecordingDelegate>(record)).build();
        app->run();
        rp::World& world = app->world();
        std::vector<rp::Entity> found;
        for (rp::Entity entity : world.query<rp::Entity, rp::With<rr::Camera2d>>()) found.push_back(entity);
        // Stops the test on a wrong count, so front() below is not called on an empty vector.
        ASSERT_EQ(found.size(), asked ? 1u : 0u) << asked;
        if (!asked) continue;
        const rp::Entity gui = found.front();
        EXPECT_TRUE(world.has<render_platform::window::PrimaryGuiContext>(gui));
        EXPECT_TRUE(world.has<rp::RenderLayers>(gui));
        EXPECT_EQ(world.get<rr::CameraRenderGraph>(gui)->label, rr::CORE_2D_GRAPH);
        const rr::Camera& camera = *world.get<rr::Camera>(gui);
        EXPECT_TRUE(std::holds_alternative<rr::WindowTarget>(camera.target));
        // Without a clear colour, and with an order above 0, the camera draws over what cameras of
        // lower order left in the window instead of wiping it.
        EXPECT_TRUE(std::holds_alternative<rr::ClearColorNone>(camera.clear_color));
        EXPECT_GT(camera.order, 0);
    }
}

TEST(Shell, ASetupModelIsSpawnedByTheSimulatorsGroupInTheFirstFrame) {
    auto record = std::make_shared<Record>();
    record->exit_at_frame = 1;
    AppSettings settings = headless();
    settings.setup_scene.scene = SceneModel{testing::pendulum()};
    std::unique_ptr<rp::App> app = ZiriviRid(std::move(settings), std::make_unique<RecordingDelegate>(record)).build();
    app->run();
    // The one model has to arrive on both sides: as a scene to be drawn and as an instance to be
    // simulated.
    EXPECT_EQ(app->world().resource<render::RenderWorld>().scenes.size(), 1u);
    EXPECT_EQ(app->world().resource<rararerud::rararerud::RarareRud>().instances.items.size(), 1u);
}

namespace rw = render_platform::window;
using testing::capture;
using testing::pixel;
using testing::restart_anti_aliasing;
using testing::Rgb;
using testing::sphere_app;

TEST(Shell, TheHeadlessShellDrawsItsSceneIntoTheSystemCamerasImage) {
    constexpr std::uint32_t kSize = 32;
    std::unique_ptr<rp::App> app = sphere_app(headless(), rararerud::plugins::camera::ImageTarget{kSize, kSize});
    rp::World& world = app->world();
    const std::optional<rp::Entity> system = world_ext::AppWorldHelper(world).get_system_camera_entity();
    ASSERT_TRUE(system.has_value());
    // The image is read through the system camera's own target, so the test also covers that the
    // camera was pointed at the image it was given.
    const std::optional<rr::Image> drawn = capture(*app, world.get<rr::Camera>(*system)->target);
    ASSERT_TRUE(drawn.has_value());
    ASSERT_EQ(drawn->width, kSize);
    // The scene is on the default light, so its cameras tone-map with ACES,
    // which takes the clear colour's blue 255 to 204 as well.
    const Rgb blue{0, 0, 204};
    EXPECT_EQ(pixel(*drawn, 0, 0), blue) << "the corner shows the clear colour";
    EXPECT_NE(pixel(*drawn, kSize / 2, kSize / 2), blue) << "the sphere fills the centre";
}

TEST(Shell, TheWindowedShellShowsTheSystemCameraInItsWindow) {
    test_support::x11::process_display();
    vorrik_utils::testing::ScratchDirectory data_home;
    // Must be set before the application is built, or the desktop file would land in the user's
    // own data directory. It is declared after the directory, so the variable is restored before
    // the directory is removed.
    const test_support::ScopedEnvironmentVariable redirect("XDG_DATA_HOME", data_home.path().string());
    test_support::x11::X11Session x11;
    // Small images, but room for the editor's title bar and toolbar.
    constexpr std::uint32_t kWidth = 240;
    constexpr std::uint32_t kHeight = 200;
    AppSettings settings;
    settings.title = "shell window";
    settings.continuous_update = true;
    settings.layout = testing::system_camera_viewport();
    std::unique_ptr<rp::App> app = sphere_app(std::move(settings), rararerud::plugins::camera::WindowTarget{});
    // The tile is compared pixel by pixel with a plain headless picture, so no overlay may be
    // drawn into it.
    testing::remove_hud(*app);
    rp::World& world = app->world();
    rw::Window& window = world.resource<rw::PrimaryWindow>().window();
    // The settings name no size, so the window opens at this one; it is made small only
    // afterwards.
    EXPECT_EQ(window.framebuffer_size(), (std::array<std::uint32_t, 2>{1280, 720}));
    EXPECT_EQ(x11.window_title(window.x11_window()), "shell window");
    EXPECT_EQ(x11.window_class(window.x11_window()), kApplicationId);
    // The desktop identity went into the redirected data directory.
    EXPECT_TRUE(std::filesystem::is_regular_file(native_window::linux_desktop::desktop_path(data_home.path())));
    testing::resize_window(*app, kWidth, kHeight);
    // The tile is read after these frames, once the layout has followed the new window size.
    for (int frame = 0; frame < 5; ++frame) app->update();
    // The system camera draws into the viewport panel's tile, inside the window.
    const std::optional<rr::Viewport> tile = testing::system_camera_tile(*app);
    ASSERT_TRUE(tile.has_value());
    const std::uint32_t x0 = tile->physical_position.x();
    const std::uint32_t y0 = tile->physical_position.y();
    const std::uint32_t width = tile->physical_size.x();
    const std::uint32_t height = tile->physical_size.y();
    // Keeps the comparisons below meaningful and in range: the tile covers more than 120 by 100
    // pixels and ends inside the 240 by 200 window.
    ASSERT_GT(width, kWidth / 2);
    ASSERT_GT(height, kHeight / 2);
    ASSERT_LE(x0 + width, kWidth);
    ASSERT_LE(y0 + height, kHeight);
    const std::optional<rr::Image> shown = capture(*app, rr::WindowTarget{});
    ASSERT_TRUE(shown.has_value());
    ASSERT_EQ(shown->width, kWidth);
    ASSERT_EQ(shown->height, kHeight);
    // The bottom left pixel of the tile, a corner that the sphere leaves free and the toolbar
    // strip does not reach.
    EXPECT_EQ(pixel(*shown, x0, y0 + height - 1), (Rgb{0, 0, 204})) << "the clear colour through the ACES curve";

    // The panel's toolbar strip lies over the tile's top and the pane's
    // one-pixel frame round it; inside them the screen shows the camera's
    // picture. Two rows more for the strip's own frame.
    const auto below_strip =
        static_cast<std::uint32_t>(tarquen_editor::viewport::Viewport::kStripInset + tarquen_editor::viewport::Viewport::kStripHeight) + 2;
    // At least 16 rows have to remain below the strip, or the search could find no difference
    // simply because it looked at almost nothing.
    ASSERT_LT(below_strip + 16, height);
    // Where the screen first differs from the captured frame inside them.
    const auto first_difference = [&](const test_support::x11::RootCapture& screen) -> std::optional<std::array<std::uint32_t, 2>> {
        // Coordinates are relative to the tile. The bounds leave out the strip, the last row and
        // the first and last columns, and a channel may be off by 1.
        for (std::uint32_t y = below_strip; y + 1 < height; ++y)
            for (std::uint32_t x = 1; x + 1 < width; ++x) {
                const std::uint8_t* p = screen.pixel(x0 + x, y0 + y);
                const Rgb drawn = pixel(*shown, x0 + x, y0 + y);
                for (int c = 0; c < 3; ++c)
                    if (std::abs(p[c] - drawn[c]) > 1) return std::array<std::uint32_t, 2>{x, y};
            }
        return std::nullopt;
    };
    // The screen shows the same pixels once presentation reached it: a busy
    // machine may still show an earlier frame, whose flat middle is the same
    // and whose anti-aliased edges are not.
    test_support::x11::RootCapture screen;
    // The frame was captured once and is not taken again, so the anti-aliasing is restarted before
    // each new frame to draw that same picture. Running out of attempts does not fail here; the
    // last capture is judged at the end.
    for (int attempt = 0; attempt < 200; ++attempt) {
        screen = x11.capture(0, 0, kWidth, kHeight);
        if (!first_difference(screen)) break;
        restart_anti_aliasing(world);
        app->update();
    }
    // The same camera drawn headless into an image of the tile's size.
    std::unique_ptr<rp::App> offscreen = sphere_app(headless(), rararerud::plugins::camera::ImageTarget{width, height});
    const std::optional<rp::Entity> system = world_ext::AppWorldHelper(offscreen->world()).get_system_camera_entity();
    ASSERT_TRUE(system.has_value());
    const std::optional<rr::Image> headless_image = capture(*offscreen, offscreen->world().get<rr::Camera>(*system)->target);
    ASSERT_TRUE(headless_image.has_value());
    // Pixel (x, y) of the image lies at (x0 + x, y0 + y) in the window's frame. The rows under the
    // toolbar are compared too, as the captured frame holds the camera's picture without the panel
    // over it.
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            const Rgb drawn = pixel(*shown, x0 + x, y0 + y);
            const Rgb alone = pixel(*headless_image, x, y);
            for (int c = 0; c < 3; ++c) ASSERT_LE(std::abs(alone[c] - drawn[c]), 1) << x << ", " << y;
        }
    // Judges the last screen capture, whether the loop ended early or used up its attempts. The
    // reported position is relative to the tile.
    if (const auto differs = first_difference(screen)) {
        ADD_FAILURE() << "the screen differs from the frame at " << (*differs)[0] << ", " << (*differs)[1];
    }
}

}  // namespace
}  // namespace zirivirid::app
