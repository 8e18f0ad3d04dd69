/*
 * Starts the render thread and carries each client sync to it. Three channels join the two sides:
 * a bounded one for requests, and unbounded ones for events and for the init message, while a
 * shared outcome records how the thread began and ended. A sync stores poses in the client states,
 * lets the sync systems turn those states into one frame of commands, sends it, drains the events
 * that came back and then deals with captures. Waits are cut into short polls, so that a closing
 * renderer or an exhausted progress bound ends them with an error.
 */
#include <vorrik_render/client.hpp>

#include <vorrik_render/asset/asset_set.hpp>
#include <vorrik_render/client_slots.hpp>
#include <vorrik_render/platform/progress_bound.hpp>
#include <vorrik_render/render/scene_state.hpp>
#include <vorrik_render/service/render_delegate.hpp>

#include <zirivirid/lidar_point_cloud/lidar_point_cloud.hpp>

#include <vorrik_log/log.hpp>
#include <vorrik_utils/progress_beat.hpp>

#include <chrono>
#include <system_error>
#include <thread>
#include <utility>

namespace vorrik_render::client {

namespace ch = render_platform::app::channel;

namespace {

constexpr std::string_view kLogTarget = "vorrik_render::client";

/// Far past any capture a working renderer answers.
constexpr std::chrono::hours kCaptureCeiling{24};

void register_states(framework::state::ClientStateRegistry& states, const options::AppOptions& options) {
    bool failed = false;
    // The registration stands left of ||, so it still runs after an earlier failure. A returned
    // value means failure, and one panic after the last add covers them all.
    const auto add = [&](auto state) { failed = states.register_state(std::move(state)).has_value() || failed; };
    add(camera::CameraStateManager{});
    add(command::Tracked<options::AppOptions>(options));
    add(render::DisplayGroupState{});
    add(input::Input{});
    add(gui::CtrlIdState{});
    add(command::CommandQueue{});
    add(gizmos::GizmosCommands{});
    add(transform::PendingSyncData{});
    add(capture::Captures{});
    add(asset::ImageAssetSet{});
    add(asset::TextureNameHandles{});
    add(load_model::ExportBuffers{});
    // Headless runs have no widget state, though the widget sync system is registered whatever the
    // options; code that looks for Widgets must allow for its absence.
    if (!options.headless) add(widget::Widgets{});
    if (failed) vorrik_utils::panic("failed to register builtin client states");
}

void register_systems(framework::system::ClientSystemRegistry& systems) {
    bool failed = false;
    const auto add = [&](auto system) { failed = systems.register_system(std::move(system)).has_value() || failed; };
    add(options::TrackedOptionsSyncSystem{});
    add(gizmos::GizmosSyncSystem{});
    add(transform::TransformSyncSystem{});
    add(command::CommandQueueSyncSystem{});
    add(capture::CaptureSyncSystem{});
    add(asset::ImageAssetSyncSystem{});
    add(widget::WidgetSyncSystem{});
    if (failed) vorrik_utils::panic("failed to register builtin client systems");
}

}  // namespace

RenderApp RenderApp::start(const options::AppOptions& options) {
    return start_with(options, service::run_render_service, platform::ClientWaits{});
}

// The service is a parameter, so another thread body can run under the same start, failure and
// shutdown handling. The call lasts at most about waits.start plus waits.start_bound, apart from
// joining a thread that failed.
RenderApp RenderApp::start_with(const options::AppOptions& options, ServiceMain service, platform::ClientWaits waits) {
    // Two slots hold back a client that outruns the renderer: a third unread request makes
    // send_request poll until a slot frees up or the bound runs out.
    auto [request_tx, request_rx] = ch::bounded<msg::ClientRequest>(2);
    auto [event_tx, event_rx] = ch::unbounded<msg::EventPtr>();
    auto [init_tx, init_rx] = ch::unbounded<msg::InitMessage>();
    auto outcome = std::make_shared<platform::ThreadOutcome>();
    std::thread thread;
    try {
        // The closure owns the service's channel ends and its own copy of the options, so nothing
        // in it depends on the caller's arguments living on. It is mutable because the service and
        // channels are moved out of the captures.
        thread = std::thread([service = std::move(service), channels = msg::ServiceChannels{std::move(event_tx), std::move(init_tx),
                                                                                           std::move(request_rx)},
                              options, outcome]() mutable {
            const vorrik_utils::BeatScope beating(outcome->beats);
            // An exception leaving a std::thread body would terminate the process, so both
            // handlers turn it into a stored text that the client can raise on its own thread.
            try {
                service(std::move(channels), options, outcome);
            } catch (const std::exception& error) {
                vorrik_log::error(service::kLogTarget, "Render thread panicked");
                const std::lock_guard lock(outcome->mutex);
                outcome->fatal = error.what();
            } catch (...) {
                vorrik_log::error(service::kLogTarget, "Render thread panicked");
                const std::lock_guard lock(outcome->mutex);
                outcome->fatal = "unknown exception";
            }
            {
                // Set after fatal and under the same mutex, so whoever sees finished also sees the
                // reason. Changing it without the lock could let a waiter miss the wake-up.
                const std::lock_guard lock(outcome->mutex);
                outcome->finished = true;
            }
            outcome->changed.notify_all();
        });
    } catch (const std::system_error&) {
        throw vorrik_utils::Error("failed to spawn thread");
    }
    // Requests sent before the start wait in the two-slot channel; an
    // application that could not start (no display) is reported here.
    {
        std::unique_lock lock(outcome->mutex);
        // Only finished ends this first wait early; a thread that merely started still uses up the
        // whole of waits.start. With a zero wait the predicate is checked once and the code moves
        // on.
        outcome->changed.wait_for(lock, waits.start, [&] { return outcome->finished; });
        if (waits.start.count() > 0 && !outcome->started)
            outcome->changed.wait_for(lock, waits.start_bound, [&] { return outcome->started || outcome->finished; });
        // Without a start wait the caller takes the thread as it is: what
        // ended it reaches the first request instead, whatever the timing.
        if (waits.start.count() > 0 && outcome->finished && !outcome->started && outcome->fatal) {
            const std::string fatal = *outcome->fatal;
            lock.unlock();
            // The thread must be joined before the throw, since destroying a joinable std::thread
            // terminates the process. The text was copied and the lock released first, so the join
            // doesn't hold the mutex.
            thread.join();
            throw RenderError::unknown(fatal);
        }
    }
    return RenderApp(std::move(request_tx), std::move(event_rx), std::move(init_rx),
                     std::make_unique<platform::DesktopRunner>(std::move(thread), std::move(outcome), waits), options, waits);
}

RenderApp::RenderApp(ch::Sender<msg::ClientRequest> request_tx, ch::Receiver<msg::EventPtr> event_rx,
                     ch::Receiver<msg::InitMessage> init_rx, std::unique_ptr<platform::PlatformRunner> runner,
                     const options::AppOptions& options, platform::ClientWaits waits)
    : request_tx_(std::move(request_tx)),
      event_rx_(std::move(event_rx)),
      init_rx_(std::move(init_rx)),
      runner_(std::move(runner)),
      waits_(waits) {
    register_states(states_, options);
    register_systems(systems_);
}

RenderApp::~RenderApp() {
    // A null runner, as left behind in a moved-from object, means there is no thread to stop.
    if (!runner_) return;
    try {
        // close can throw a late failure, and an exception must not leave a destructor, so it ends
        // up in the log instead.
        close();
    } catch (const std::exception& error) {
        vorrik_log::error(kLogTarget, "closing the render app failed: {}", error.what());
    }
}

void RenderApp::close() {
    // The stop comes first, because the checks below are about a thread that has already ended.
    // refusal sets failure_reported_, so the same failure isn't thrown here after a request has
    // raised it.
    runner_->stop(request_tx_);
    // A thread that failed was not closed by anyone: a failure no request
    // reported yet is reported here.
    if (runner_->is_finished() && !failure_reported_ && runner_->fatal_error()) throw refusal();
}

// Builds the error without throwing it. A recorded fatal text gives a thread failure and marks it
// as reported; without one the renderer counts as simply closed.
RenderError RenderApp::refusal() {
    const std::optional<std::string> fatal = runner_->fatal_error();
    if (!fatal) return RenderError::render_closed();
    failure_reported_ = true;
    return RenderError::thread_failed(*fatal);
}

void RenderApp::send_request(msg::ClientRequest request) {
    platform::ProgressBound bound(*runner_, waits_.channel);
    for (;;) {
        // A closing renderer reads no more requests: refused now, not after the channel wait.
        if (runner_->is_closing()) {
            // Joining first lets the thread complete its ending before refusal reads the fatal
            // text. A thread that is closing but not finished isn't joined, as that would block
            // here.
            if (runner_->is_finished()) runner_->join_ended_thread();
            throw refusal();
        }
        // Each attempt waits no longer than one poll, so the closing check above is repeated while
        // the channel stays full.
        const std::optional<ch::TrySendError> failed = request_tx_.send_timeout(std::move(request), platform::ProgressBound::kPoll);
        if (!failed) return;
        // Closed means the receiving end is gone, so further tries are pointless. Any other
        // failure is retried until the bound runs out.
        if (failed->kind() == ch::TrySendError::Kind::Closed) {
            runner_->join_ended_thread();
            throw refusal();
        }
        if (bound.ran_out()) throw RenderError::unknown(kTimedOutText);
    }
}

void RenderApp::try_recv() {
    // Input holds what arrived since the previous drain, so it is emptied before the new events
    // are applied. Without this, old input would be seen again.
    states_.expect_mut<input::Input>().clear();
    for (;;) {
        auto received = event_rx_.try_recv();
        // Anything other than an event ends the drain, so an empty channel and a closed one both
        // return quietly here.
        msg::EventPtr* event = std::get_if<msg::EventPtr>(&received);
        if (event == nullptr) return;
        (*event)->apply(states_);
    }
}

void RenderApp::sync_inner(SyncData data, bool wait, const std::function<void()>& check) {
    const bool lidar_points = states_.expect_mut<command::Tracked<options::AppOptions>>().get().lidar_point_vis;
    transform::PoseUpdate update;
    if (auto* raw = std::get_if<RawPoses>(&data)) {
        update.link_poses = std::move(raw->poses);
        update.lidar = transform::LidarClear{};
    } else if (auto* scene = std::get_if<SceneWorlds>(&data)) {
        update.link_poses = transform::get_link_poses(*scene->model, scene->worlds);
        update.camera_poses = transform::get_camera_poses(scene->worlds);
        // Geom scales stay unset unless the caller asked for them, while link and camera poses are
        // filled for every scene sync.
        if (scene->visual_scales) update.geom_scales = transform::get_geom_sizes(scene->worlds);
        // The clouds of the first world sent.
        if (lidar_points && !scene->worlds.empty()) {
            const auto [point_size, color_distance] = zirivirid::lidar_point_cloud::lidar_visual_overrides(*scene->model);
            update.lidar = transform::LidarClouds{zirivirid::lidar_point_cloud::compute_render_lidar_clouds(*scene->model, *scene->worlds.front()),
                                                  point_size, color_distance, 0};
        } else {
            update.lidar = transform::LidarClear{};
        }
    } else if (lidar_points) {
        // The last clouds stay shown.
        update.lidar = transform::LidarNoChange{};
    } else {
        update.lidar = transform::LidarClear{};
    }
    // The update has to be stored before the flush, which builds the frame's commands from the
    // client states.
    states_.expect_mut<transform::PendingSyncData>().set(std::move(update));
    auto frame = std::make_unique<command::SyncFrame>();
    systems_.flush(states_, frame->commands);
    send_request(std::move(frame));
    try_recv();
    // A capture pending when the renderer closes is never answered: the wait ends with the close.
    platform::ProgressBound bound(*runner_, waits_.channel);
    // The caller's check runs first, so its exception wins over a closing renderer, and that in
    // turn wins over a timeout. Throwing is how the watch breaks off the capture wait.
    const auto watch = [&] {
        if (check) check();
        if (runner_->is_closing()) throw refusal();
        if (bound.ran_out()) throw RenderError::capture(kTimedOutText);
    };
    // The watch bounds the wait by the renderer's progress; the limit only backs it.
    if (std::optional<std::string> failed = states_.expect_mut<capture::Captures>().sync(wait, kCaptureCeiling, watch)) {
        // A capture may fail just because the renderer went away; the closing error then tells the
        // caller more than the capture text.
        if (runner_->is_closing()) throw refusal();
        throw RenderError::capture(*failed);
    }
}

}  // namespace vorrik_render::client
