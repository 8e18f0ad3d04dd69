#pragma once

// The owner of the renderer thread and its stop protocol.

#include <vorrik_render/error.hpp>
#include <vorrik_render/msg.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace vorrik_render::platform {

/// The waits of a client. The defaults are the product's; shorter ones
/// exist only for tests of this library.
struct ClientWaits {
    std::chrono::milliseconds channel{std::chrono::seconds(kChannelWaitSeconds)};
    /// The renderer's head start before the first requests (its first
    /// frames build pipelines); a start that fails within it is reported.
    std::chrono::milliseconds start{1000};
    /// After the head start, the longest further wait for a renderer that
    /// has neither started its application nor ended.
    std::chrono::milliseconds start_bound{30000};
    /// The poll of the waits for exported buffers after a launch.
    std::chrono::milliseconds stop_poll{100};
    /// The longest wait for the thread to end after a stop request, counted
    /// from the first request: a thread that still runs is waited for, as
    /// its last frame and the release of its scene take long on a loaded
    /// machine.
    std::chrono::milliseconds stop_bound{60000};
    /// For the load reply after a launch, and for the exported buffers
    /// after it while the renderer thread runs.
    std::chrono::milliseconds launch{15000};
};

/// What the renderer thread reports: that its application started, each
/// frame it begins (`frames`) and each beat of the work within a frame
/// (`beats`: systems run, pipelines built), its signs of progress, that it reads no
/// request any more (`closing`: the frame that saw the window close read
/// its last one, or the frames ended; that frame's rest and the release
/// may still run), and when it ends, the text of the fatal error that ended
/// it, if any. `changed` is notified on every change but a frame.
struct ThreadOutcome {
    std::mutex mutex;
    std::condition_variable changed;
    bool started = false;
    bool closing = false;
    bool finished = false;
    std::optional<std::string> fatal;
    std::atomic<std::uint64_t> frames{0};
    std::atomic<std::uint64_t> beats{0};

    void mark_started();
    void mark_closing();
    void mark_frame() noexcept { frames.fetch_add(1, std::memory_order_relaxed); }
};

class PlatformRunner {
public:
    virtual ~PlatformRunner() = default;
    /// No thread any more, or the thread has ended.
    virtual bool is_finished() const = 0;
    /// Finished, or it reads no request any more: it answers none.
    virtual bool is_closing() const = 0;
    /// The text of the fatal error that ended the thread, if one did.
    virtual std::optional<std::string> fatal_error() const = 0;
    /// The frames the thread began so far.
    virtual std::uint64_t frames() const = 0;
    /// Its signs of progress so far: frames begun and beats within them.
    virtual std::uint64_t progress() const = 0;
    /// After the renderer's request receiver went: joins the thread, which
    /// is ending.
    virtual void join_ended_thread() = 0;
    virtual void stop(render_platform::app::channel::Sender<msg::ClientRequest>& request_tx) = 0;
};

class DesktopRunner final : public PlatformRunner {
public:
    DesktopRunner(std::thread thread, std::shared_ptr<ThreadOutcome> outcome, ClientWaits waits);
    /// A thread still running here is detached with an error log; should
    /// the process end while it runs, the process ends without running its
    /// static destructors, which that thread may still be using
    /// (`leave_at_exit`).
    ~DesktopRunner() override;

    bool is_finished() const override;
    bool is_closing() const override;
    std::optional<std::string> fatal_error() const override;
    std::uint64_t frames() const override;
    std::uint64_t progress() const override;
    void join_ended_thread() override;
    void stop(render_platform::app::channel::Sender<msg::ClientRequest>& request_tx) override;

private:
    void join_finished_thread();

    std::optional<std::thread> thread_;
    std::shared_ptr<ThreadOutcome> outcome_;
    ClientWaits waits_;
    /// Set by the first stop request: every later stop waits until then only.
    std::optional<std::chrono::steady_clock::time_point> stop_deadline_;
};

}  // namespace vorrik_render::platform
