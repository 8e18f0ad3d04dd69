/*
 * Tests the render service at two levels. The first tests call a delegate's update by hand on a
 * bare app, with channels made in the test, so each frame can be checked step by step. The others
 * start whole services, headless or with an X11 window, and look into them through probes that run
 * a function on the service's world and bring back its result. What a service does in its own
 * frames is awaited with bounded loops, so a missing effect fails a test and does not hang it.
 */
#include "client_fixture.hpp"

#include <vorrik_render/asset/asset_set.hpp>
#include <vorrik_render/asset/id_asset_map.hpp>
#include <vorrik_render/client_slots.hpp>
#include <vorrik_render/input/input.hpp>
#include <vorrik_render/service/render_delegate.hpp>

#include <zirivirid/app/zirivirid.hpp>

#include <render_toolkit/ui/profiler/profiler_config.hpp>
#include <tarquen_editor/editor.hpp>
#include <tarquen_editor/view/components.hpp>

#include <render_platform/app/app.hpp>
#include <render_platform/app/assets.hpp>
#include <render_platform/app/diagnostics.hpp>
#include <render_platform/app/time.hpp>
#include <render_platform/render/gizmos.hpp>
#include <render_platform/window/window_plugin.hpp>
#include <test_support/environment_variable.hpp>
#include <test_support/scratch_directory.hpp>
#include <test_support/x11/x11_session.hpp>
#include <test_support/x11/xvfb.hpp>
#include <vorrik_log/testing/log_capture.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace vorrik_render::testing {
namespace {

namespace rp = render_platform::app;
namespace rr = render_platform::render;
using vorrik_log::testing::LogCapture;


using Groups = std::vector<std::pair<std::string, std::set<std::string>>>;

/// The service's profiler groups (name and metrics), none without a configuration.
Groups profiler_groups(client::RenderApp& app) {
    return probe<Groups>(app, [](rp::World& world) {
        Groups groups;
        // A missing configuration is a normal case, as in a headless service, and yields an empty
        // list.
        if (const auto* config = world.get_resource<render_toolkit::ui::profiler::ProfilerConfig>()) {
            for (const auto& group : config->groups) groups.emplace_back(group.name, group.metrics);
        }
        return groups;
    });
}

// Drives a single update without a running application, which shows when the exit becomes visible.
TEST(RenderService, StopsOnRequestWithExitCode130) {
    auto [request_tx, request_rx] = render_platform::app::channel::bounded<msg::ClientRequest>(2);
    auto [event_tx, event_rx] = render_platform::app::channel::unbounded<msg::EventPtr>();
    auto [init_tx, init_rx] = render_platform::app::channel::unbounded<msg::InitMessage>();
    service::RenderDelegate delegate(msg::ServiceChannels{std::move(event_tx), std::move(init_tx), std::move(request_rx)},
                                     headless_options(), std::make_shared<platform::ThreadOutcome>());
    rp::App app;
    // What the application's set-up gives every service.
    app.insert_resource(gizmos::GizmosCommands{});
    app.insert_resource(render_platform::render::Gizmos{});
    // `send` gives back a value only on failure, so an empty result means the request was queued.
    ASSERT_FALSE(request_tx.send(msg::StopRequest{}).has_value());
    delegate.on_update(app.world());
    // The update only queues the exit. It shows on the app after the world's queued commands are
    // flushed, with the stop exit code.
    EXPECT_FALSE(app.should_exit().has_value());
    app.world().flush();
    EXPECT_EQ(app.should_exit(), rp::AppExit::error(service::kStopExitCode));
}

TEST(RenderService, EachFrameRecordsTheRequestsItTook) {
    // Room for two requests, so both sends below succeed before the first frame takes anything.
    auto [request_tx, request_rx] = render_platform::app::channel::bounded<msg::ClientRequest>(2);
    auto [event_tx, event_rx] = render_platform::app::channel::unbounded<msg::EventPtr>();
    auto [init_tx, init_rx] = render_platform::app::channel::unbounded<msg::InitMessage>();
    service::RenderDelegate delegate(msg::ServiceChannels{std::move(event_tx), std::move(init_tx), std::move(request_rx)},
                                     headless_options(), std::make_shared<platform::ThreadOutcome>());
    rp::App app;
    app.insert_resource(gizmos::GizmosCommands{});
    app.insert_resource(render_platform::render::Gizmos{});
    app.insert_resource(rp::FrameClock{});
    // The diagnostic is registered by hand, since nothing else in this bare app adds it to the
    // store.
    app.world().init_resource<rp::DiagnosticsStore>().add(rp::Diagnostic(service::render_requests_per_frame()));
    const auto requests = [&] { return app.world().resource<rp::DiagnosticsStore>().get(service::render_requests_per_frame()); };
    ASSERT_FALSE(request_tx.send(msg::StopRequest{}).has_value());
    ASSERT_FALSE(request_tx.send(msg::StopRequest{}).has_value());
    // One request a frame, then an idle frame.
    for (const double taken : {1.0, 1.0, 0.0}) {
        // Two requests are waiting, yet the first update takes one and the second takes the other.
        // The third finds the queue empty and still records a 0, which makes three history
        // entries.
        delegate.on_update(app.world());
        EXPECT_EQ(requests()->value(), taken);
    }
    EXPECT_EQ(requests()->history_len(), 3u);
    EXPECT_EQ(rp::DiagnosticPath("render_req/frame"), service::render_requests_per_frame());
}

TEST(RenderService, AHeadlessServiceAppliesFramesAndStops) {
    // The capture starts before the service does, so it is in place for the messages logged while
    // closing.
    const LogCapture log("vorrik_render::platform::desktop");
    auto app = real_headless();
    EXPECT_TRUE(probe<bool>(app, [](rp::World& world) { return world.contains_resource<asset::ImageIdMap>(); }));
    EXPECT_EQ(profiler_groups(app), Groups{}) << "no profiler without a window";
    // The app counts as finished as soon as `close` returns, with no further waiting.
    app.close();
    EXPECT_TRUE(app.is_finished());
    EXPECT_EQ(log.messages(), (std::vector<std::string>{"Stopping render app...", "Render app stopped."}));
}

// The diagnostics of a real service: path, history length and smoothing
// factor of each.
using DiagnosticSettings = std::vector<std::tuple<std::string, std::size_t, double>>;

// Starts a service with the diagnostics switched on or off, copies the settings out of its store,
// and closes it. The copy holds no references into the service's world, so it can be compared
// after the service has ended.
DiagnosticSettings served_diagnostics(bool diagnostics) {
    options::AppOptions options = headless_options();
    options.enable_render_diagnostics = diagnostics;
    auto app = real_service(options);
    DiagnosticSettings seen = probe<DiagnosticSettings>(app, [](rp::World& world) {
        DiagnosticSettings out;
        for (const rp::Diagnostic& d : world.resource<rp::DiagnosticsStore>()) {
            out.emplace_back(d.path().as_str(), d.max_history_length(), d.smoothing_factor());
        }
        return out;
    });
    app.close();
    return seen;
}

TEST(RenderService, DiagnosticsKeep120FramesSmoothedBy2Over121OnlyWhenAskedFor) {
    // The usual smoothing factor of an exponential average over n samples, 2 / (n + 1). For 120
    // frames that is 2 / 121, about 0.0165.
    constexpr double a = 2.0 / 121.0;
    EXPECT_EQ(served_diagnostics(true), (DiagnosticSettings{{"frame_time", 120, a}, {"fps", 120, a}, {"frame_count", 120, a},
                                                            {"render/cpu_time", 120, a}, {"render_req/frame", 120, a}}));
    // With the option off the store is there but empty.
    EXPECT_EQ(served_diagnostics(false), DiagnosticSettings{});
}

// Behaves as the normal delegate for two frames and throws in the third, after the base class has
// done that frame's work. The client can therefore start and sync before the failure comes.
class FailingDelegate final : public service::RenderDelegate {
public:
    using RenderDelegate::RenderDelegate;
    void on_update(rp::World& world) override {
        RenderDelegate::on_update(world);
        if (++frames_ == 3) throw std::runtime_error("hook broke");
    }

private:
    // Updates begun so far, counting the one that throws.
    int frames_ = 0;
};

/// Syncs until the client refuses a request, a bounded number of times;
/// the refusal's text, if one came.
std::optional<std::string> sync_until_refused(client::RenderApp& app) {
    // At most 500 tries with 5 ms between them, so about 2.5 s of sleeping plus the time of the
    // syncs. Only a RenderError counts as a refusal; another exception leaves the function.
    for (int i = 0; i < 500; ++i) {
        try {
            app.sync_inner({}, false);
            std::this_thread::sleep_for(5ms);
        } catch (const RenderError& error) {
            return error.what();
        }
    }
    // Each of the syncs was accepted. Callers put their own text in place of the missing refusal.
    return std::nullopt;
}

/// Syncs until the client reports the app closed ("Render app is closed"),
/// a bounded number of times; whether it did.
bool syncs_until_closed(client::RenderApp& app) {
    // Checks the text as well as the fact, so a service that failed, and refuses with another
    // message, is not taken for one that was closed.
    const std::optional<std::string> refused = sync_until_refused(app);
    EXPECT_EQ(refused.value_or("no refusal"), "Render app is closed");
    return refused.has_value();
}

TEST(RenderService, AnErrorInAHookEndsTheThreadAndReachesTheCaller) {
    const LogCapture service(service::kLogTarget);
    const LogCapture desktop("vorrik_render::platform::desktop");
    auto app = client::RenderApp::start_with(
        headless_options(),
        [](msg::ServiceChannels channels, const options::AppOptions& options, const std::shared_ptr<platform::ThreadOutcome>& outcome) {
            // Runs the service with the failing delegate in place of the usual one. The outcome is
            // passed on to it, shared with the client side, so the cause of the failure can cross
            // between threads.
            zirivirid::app::ZiriviRid(service::render_settings(options), std::make_unique<FailingDelegate>(std::move(channels), options, outcome))
                .run();
        },
        service_waits());
    // A failure is no close: the refusal says what ended the thread.
    const std::string refused = sync_until_refused(app).value_or("no refusal");
    // The prefix is fixed text, while the exception's own message is looked for separately,
    // anywhere in the refusal.
    EXPECT_TRUE(refused.starts_with("Unknown error:the render thread ended by a fatal error: ")) << refused;
    EXPECT_NE(refused.find("hook broke"), std::string::npos) << refused;
    const std::vector<std::string> said = service.messages();
    // This message only has to be among those logged, as the service may say other things too. The
    // desktop log is checked more strictly: its last message must name the cause.
    EXPECT_NE(std::find(said.begin(), said.end(), "Render thread panicked"), said.end());
    ASSERT_FALSE(desktop.messages().empty());
    EXPECT_NE(desktop.messages().back().find("hook broke"), std::string::npos) << desktop.messages().back();
}

TEST(RenderService, AWindowedServiceOpensItsWindowAndEndsWhenItIsClosed) {
    // The display is set up before the X11 session and the service that use it.
    test_support::x11::process_display();
    test_support::x11::X11Session x11;
    vorrik_utils::testing::ScratchDirectory data_home;
    // Points the user data directory at a scratch one while the service runs. It is declared
    // before `app`, so the app is destroyed first and the variable is still redirected during its
    // shutdown.
    const test_support::ScopedEnvironmentVariable redirect("XDG_DATA_HOME", data_home.path().string());
    options::AppOptions options;
    options.log_level = vorrik_log::facade::Level::info;
    auto app = real_service(options);
    // The window's id is fetched from the service, so that the separate X11 session can read its
    // title and class and ask it to close, as a window manager would.
    const unsigned long window = probe<unsigned long>(app, [](rp::World& world) {
        return world.resource<render_platform::window::PrimaryWindow>().window().x11_window();
    });
    EXPECT_EQ(x11.window_title(window), "VorrikRender");
    EXPECT_EQ(x11.window_class(window), zirivirid::app::kApplicationId);
    x11.request_close(window);
    // The close request takes effect in some later frame, so the client syncs until it is refused.
    EXPECT_TRUE(syncs_until_closed(app));
    // Refused once the frames ended; the thread is joined when it has released its scene.
    EXPECT_TRUE(app.is_closing());
    app.close();
    EXPECT_TRUE(app.is_finished());
}

TEST(RenderService, AWindowedServiceSetsUpItsProfilerAndSendsTheEditorsInspectorEventsEveryFrame) {
    test_support::x11::process_display();
    test_support::x11::X11Session x11;
    vorrik_utils::testing::ScratchDirectory data_home;
    const test_support::ScopedEnvironmentVariable redirect("XDG_DATA_HOME", data_home.path().string());
    auto app = real_service(options::AppOptions{});
    // Each group holds one metric, and the third shows the count of requests per frame that the
    // delegate records.
    EXPECT_EQ(profiler_groups(app), (Groups{{"Perf1", {"fps"}}, {"Perf2", {"frame_time"}}, {"Perf3", {"render_req/frame"}}}));
    // The events of a frame, as the editor's inspector controls write them.
    EXPECT_TRUE(probe<bool>(app, [](rp::World& world) {
        rp::Mut<tarquen_editor::Editor> editor = world.resource_mut<tarquen_editor::Editor>();
        // A click on control 7 and control 3 switched on. The two kinds differ in how long they
        // last: a click is an event of one frame, a toggle is a state.
        editor->inspector_events.clicked = {7};
        editor->inspector_events.toggled = {{3, true}};
        return true;
    }));
    bool seen = false;
    // The events reach the client's input with a sync, though not necessarily the first one. The
    // loop allows 200 tries, about a second of sleeping, and stops at the first that shows the
    // click.
    for (int i = 0; i < 200 && !seen; ++i) {
        app.sync_inner({}, false);
        seen = app.states().expect_mut<input::Input>().ctrl_events.clicked.contains(7);
        if (!seen) std::this_thread::sleep_for(5ms);
    }
    EXPECT_TRUE(seen);
    // The editor clears its events every frame and every frame sends them:
    // the click is gone, the toggle's state stays.
    bool cleared = false;
    // Waits for a later frame whose events no longer hold the click, again for at most 200 tries.
    for (int i = 0; i < 200 && !cleared; ++i) {
        app.sync_inner({}, false);
        cleared = app.states().expect_mut<input::Input>().ctrl_events.clicked.empty();
        if (!cleared) std::this_thread::sleep_for(5ms);
    }
    EXPECT_TRUE(cleared);
    // Checked after the click has gone, which shows that frames without a toggle event leave the
    // stored state as it was.
    EXPECT_EQ(app.states().expect_mut<input::Input>().inspector_state.toggles, (std::unordered_map<std::uint64_t, bool>{{3, true}}));
    app.close();
}

TEST(RenderService, AWindowedServiceShowsAndHidesItsSidePanelsThroughItsEditor) {
    test_support::x11::process_display();
    test_support::x11::X11Session x11;
    vorrik_utils::testing::ScratchDirectory data_home;
    const test_support::ScopedEnvironmentVariable redirect("XDG_DATA_HOME", data_home.path().string());
    auto app = real_service(options::AppOptions{});
    // Which of the side panels the workspace shows.
    const auto shown = [&app] {
        // Collects the titles inside the service and returns them as strings. With no gui or
        // workspace yet, the result is an empty set, the same as with both panels hidden.
        return probe<std::set<std::string>>(app, [](rp::World& world) {
            std::set<std::string> out;
            const tarquen_editor::Editor& editor = world.resource<tarquen_editor::Editor>();
            if (!editor.gui || !editor.gui->workspace) return out;
            const auto& state = editor.gui->workspace->state;
            for (const auto& [title, entry] : state.titles.entries()) {
                // Other panels are left out, so the result is a subset of these two titles
                // whatever else the workspace holds.
                if (!entry.holder || (title != "Scenes" && title != "Gizmos")) continue;
                const auto entity = state.view_entities.find(*entry.holder);
                // A title counts as shown only if its holder has a view, the view has an entity,
                // and that entity has a visibility that is on. A gap at any of these steps counts
                // as hidden.
                if (entity != state.view_entities.end() && entity->second && world.has<tarquen_editor::view::ViewVisibility>(*entity->second) &&
                    world.get<tarquen_editor::view::ViewVisibility>(*entity->second)->visible)
                    out.insert(title);
            }
            return out;
        });
    };
    EXPECT_EQ(shown(), std::set<std::string>{}) << "hidden unless asked for";
    // Shown first and then hidden, so the second pass starts from visible panels and cannot
    // succeed merely because nothing has happened yet.
    for (const bool visible : {true, false}) {
        // Changes the option on the client's side, through the tracked wrapper. No explicit sync
        // follows: the probes made by `shown` are the only client calls until the panels change.
        app.states().expect_mut<command::Tracked<options::AppOptions>>().get_mut().left_panel_vis = visible;
        std::set<std::string> now;
        for (int i = 0; i < 50; ++i) {
            now = shown();
            // Stops once the set is non-empty when the panels should show, or empty when they
            // should not. After 50 probes the last set is compared as it is.
            if (now.empty() != visible) break;
        }
        EXPECT_EQ(now, visible ? (std::set<std::string>{"Gizmos", "Scenes"}) : std::set<std::string>{}) << visible;
    }
    app.close();
}

/// The first pixel of the service's image for client image `id`, or -1.
int first_pixel(rp::World& world, std::uint64_t id) {
    const auto& map = world.resource<asset::ImageIdMap>().handles;
    const auto found = map.find(id);
    // The id has no entry in the map, which is also the state after removal. A mapped handle whose
    // image is gone gives -2, so the two cases stay apart in a failure message.
    if (found == map.end()) return -1;
    const rr::Image* image = world.resource<rp::Assets<rr::Image>>().get(found->second);
    return image == nullptr ? -2 : image->data.at(0);
}

TEST(RenderService, MirroredImagesAreCreatedUpdatedInPlaceAndRemoved) {
    auto app = real_headless();
    auto& set = app.states().expect_mut<asset::ImageAssetSet>();
    // Two pixels by one with three channels, so six bytes, the first of them 10. `std::get` throws
    // if the call gave back something other than an image.
    auto made = asset::image::Image::from_pixels({10, 20, 30, 40, 50, 60}, 2, 1, 3, false, false);
    asset::Handle<asset::image::Image> handle = set.add(std::get<asset::image::Image>(made));
    // The id is kept as a plain number because it is still needed after the handle is reset.
    const std::uint64_t id = handle->id();
    EXPECT_EQ(probe<int>(app, [id](rp::World& world) { return first_pixel(world, id); }), 10);

    // Edits the pixel bytes under the same id. The service then shows 99 for that id, with no new
    // image added on the client.
    set.get_mut(id)->pixels->bytes[0] = 99;
    EXPECT_EQ(probe<int>(app, [id](rp::World& world) { return first_pixel(world, id); }), 99);

    // Gives up the test's handle. The expected -1 means that the service dropped the map entry
    // itself, and not only the image behind it.
    handle.reset();
    EXPECT_EQ(probe<int>(app, [id](rp::World& world) { return first_pixel(world, id); }), -1);
}

}  // namespace
}  // namespace vorrik_render::testing
