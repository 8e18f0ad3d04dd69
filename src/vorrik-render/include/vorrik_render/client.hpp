#pragma once

// The client handle of an in-process renderer: it starts the renderer
// thread and talks to it only through channels.

#include <vorrik_render/capture/captures.hpp>
#include <vorrik_render/command.hpp>
#include <vorrik_render/error.hpp>
#include <vorrik_render/load_model.hpp>
#include <vorrik_render/msg.hpp>
#include <vorrik_render/options.hpp>
#include <vorrik_render/platform/desktop.hpp>
#include <vorrik_render/transform/pose_sync.hpp>

#include <array>
#include <functional>
#include <optional>
#include <memory>

namespace vorrik_render::client {

/// What the renderer thread runs: the render service unless a test of this
/// library gives its own.
using ServiceMain = std::function<void(msg::ServiceChannels, const options::AppOptions&,
                                       const std::shared_ptr<platform::ThreadOutcome>&)>;

class RenderApp {
public:
    /// Starts the renderer thread and registers the client's states and
    /// systems; takes about one second.
    static RenderApp start(const options::AppOptions& options);
    /// `start` with another thread main and other waits, for tests.
    static RenderApp start_with(const options::AppOptions& options, ServiceMain service, platform::ClientWaits waits);

    RenderApp(RenderApp&&) noexcept = default;
    RenderApp& operator=(RenderApp&&) = delete;
    RenderApp(const RenderApp&) = delete;
    RenderApp& operator=(const RenderApp&) = delete;
    /// Closes; a thread that still runs then is detached, never left joinable.
    ~RenderApp();

    /// The stop protocol; harmless when repeated. A thread that a fatal
    /// error ended throws that error here (`Unknown` "the render thread
    /// ended by a fatal error: {}") unless a request reported it already.
    void close();
    bool is_finished() const { return runner_->is_finished(); }
    /// Finished, or the renderer reads no request any more (its last frame,
    /// the one that saw the window close, read its last one, or the frames
    /// ended): every request is refused with `RenderClosed` from then on.
    bool is_closing() const { return runner_->is_closing(); }

    /// No data: nothing moves.
    struct NoData {};
    /// Link poses given by the caller, world-major.
    struct RawPoses {
        std::vector<transform::Pose> poses;
    };
    /// Selected simulated worlds of the launched model, in order; their
    /// link and camera poses are sent, and with `visual_scales` their
    /// geometry sizes.
    struct SceneWorlds {
        const rararerud_core::model::Model* model = nullptr;
        std::vector<const rararerud_core::data::InstanceState*> worlds;
        bool visual_scales = false;
    };
    using SyncData = std::variant<NoData, RawPoses, SceneWorlds>;

    /// One sync: stores the data as the pending update, flushes the client
    /// systems into one frame, sends it and applies the service's events.
    /// A wait calls `check` now and then (`Captures::sync`).
    void sync_inner(SyncData data, bool wait, const std::function<void()>& check = {});

    /// Applies the command to the client, then queues it for the next sync.
    template <class C>
        requires std::derived_from<C, command::ClientCommand> && std::derived_from<C, command::SyncCommand>
    void queue_cmd(C cmd) {
        cmd.apply_to_client(states_);
        states_.expect_mut<command::CommandQueue>().commands.push_back(std::make_unique<C>(std::move(cmd)));
    }

    /// A launch whose request went out and whose reply is awaited.
    struct PendingLaunch {
        render_platform::app::channel::OneshotReceiver<load_model::LoadModelResponse> reply;
    };

    /// Sends a copy of a model to show as `repeat` scenes and waits for
    /// the service to spawn them.
    void launch(load_model::RenderLaunchSettings settings);
    /// The sending half of `launch`: refuses a second launch while one is
    /// awaited, a `repeat` of 0 and offsets of another count, all before
    /// anything changes.
    PendingLaunch launch_begin(load_model::RenderLaunchSettings settings);
    /// The waiting half of `launch`.
    void launch_finish(PendingLaunch pending);

    /// With export on, waits for the service's exported buffers.
    void load_export_buffers();
    /// A copy of exported buffer `index`; the error text when there is none.
    std::variant<gpu_ext::extension::ExportBuffer, std::string> read_export_buffers(std::size_t index) const;
    /// The image of a launched model's dynamic texture.
    asset::Handle<asset::image::Image> get_texture_handle(const std::string& name) const;

    void set_all_scenes(bool visible);
    void set_batch_scenes(std::vector<std::size_t> scenes, bool visible);
    /// The mask after showing or hiding `group` (below 32); a command only
    /// when it changed.
    std::uint32_t set_group_visibility(std::uint32_t group, bool visible);

    /// Shows model camera `camera` of scene 0, or with none the system
    /// camera, in the window.
    void set_main_camera(std::optional<std::size_t> camera);
    /// "invalid scene camera index" (`Unknown`) for a camera the launched
    /// model does not have; nothing is queued then.
    void set_camera_active(std::size_t scene, std::size_t camera, bool active);
    void set_system_camera_active(bool active);
    /// Mirrors the given parts at once; the service moves the camera at
    /// the next sync.
    void set_system_camera_pose(std::optional<std::array<float, 3>> position, std::optional<std::array<float, 4>> rotation);
    /// Orbits the system camera around `look_at` (degrees); the mirror
    /// follows when the service reports the new pose.
    void set_system_camera_view(std::array<float, 3> look_at, float distance, float elevation, float azimuth);

    /// Asks for a picture of the system camera at the next sync.
    capture::CaptureTask capture_system_camera();

    framework::state::ClientStateRegistry& states() noexcept { return states_; }
    const framework::system::ClientSystemRegistry& systems() const noexcept { return systems_; }

private:
    RenderApp(render_platform::app::channel::Sender<msg::ClientRequest> request_tx,
              render_platform::app::channel::Receiver<msg::EventPtr> event_rx,
              render_platform::app::channel::Receiver<msg::InitMessage> init_rx, std::unique_ptr<platform::PlatformRunner> runner,
              const options::AppOptions& options, platform::ClientWaits waits);

    /// Sends a request, waiting for room while the renderer's frames go on
    /// (`ProgressBound` of the channel wait); a closing renderer refuses it
    /// at once (`refusal`), one that is gone joins the thread first.
    void send_request(msg::ClientRequest request);
    /// What a request meets once the renderer reads none any more: the
    /// fatal error that ended the thread, or `RenderClosed` for a close.
    RenderError refusal();
    /// Applies every service event that has arrived, without waiting.
    void try_recv();

    render_platform::app::channel::Sender<msg::ClientRequest> request_tx_;
    render_platform::app::channel::Receiver<msg::EventPtr> event_rx_;
    render_platform::app::channel::Receiver<msg::InitMessage> init_rx_;
    framework::state::ClientStateRegistry states_;
    framework::system::ClientSystemRegistry systems_;
    std::unique_ptr<platform::PlatformRunner> runner_;
    platform::ClientWaits waits_;
    bool launch_in_flight_ = false;
    /// A request or a wait threw the fatal error that ended the thread.
    bool failure_reported_ = false;
};

}  // namespace vorrik_render::client
