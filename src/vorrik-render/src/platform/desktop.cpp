/*
 * Owns the render thread on the client's side and ends it within a time bound. The thread and the
 * runner share a `ThreadOutcome`, whose flags are guarded by its mutex and whose counters are
 * atomic. `stop` asks the thread to end and waits; a thread that is still running when the runner
 * is destroyed is detached and handed to the exit guard.
 */
#include <vorrik_render/platform/desktop.hpp>

#include <vorrik_render/platform/left_threads.hpp>

#include <vorrik_log/log.hpp>

#include <chrono>
#include <utility>

namespace vorrik_render::platform {

namespace {

constexpr std::string_view kLogTarget = "vorrik_render::platform::desktop";

}  // namespace

// The flag changes under the mutex so that a waiter cannot miss it between its check and its
// sleep. Notifying after the unlock spares the woken thread a wait for the lock.
void ThreadOutcome::mark_started() {
    {
        const std::lock_guard lock(mutex);
        started = true;
    }
    changed.notify_all();
}

void ThreadOutcome::mark_closing() {
    {
        const std::lock_guard lock(mutex);
        closing = true;
    }
    changed.notify_all();
}

DesktopRunner::DesktopRunner(std::thread thread, std::shared_ptr<ThreadOutcome> outcome, ClientWaits waits)
    : thread_(std::move(thread)), outcome_(std::move(outcome)), waits_(waits) {}

DesktopRunner::~DesktopRunner() {
    if (!thread_) return;
    if (is_finished()) {
        join_finished_thread();
        return;
    }
    // Destroying a joinable thread would end the process.
    vorrik_log::error(kLogTarget, "Render thread still running, detaching it");
    thread_->detach();
    // Keeps the outcome alive past this runner, so the exit handler can still see whether the
    // thread has finished.
    leave_at_exit(outcome_);
}

bool DesktopRunner::is_finished() const {
    if (!thread_) return true;
    const std::lock_guard lock(outcome_->mutex);
    return outcome_->finished;
}

bool DesktopRunner::is_closing() const {
    if (!thread_) return true;
    const std::lock_guard lock(outcome_->mutex);
    return outcome_->closing || outcome_->finished;
}

std::optional<std::string> DesktopRunner::fatal_error() const {
    const std::lock_guard lock(outcome_->mutex);
    return outcome_->fatal;
}

std::uint64_t DesktopRunner::frames() const { return outcome_->frames.load(std::memory_order_relaxed); }

// Relaxed loads are enough because the counters order no other data. The sum is meant to be
// compared with an earlier one, not read as an exact count.
std::uint64_t DesktopRunner::progress() const {
    return outcome_->frames.load(std::memory_order_relaxed) + outcome_->beats.load(std::memory_order_relaxed);
}

void DesktopRunner::join_finished_thread() {
    if (!thread_) return;
    // Emptying `thread_` first makes a later call return at once. The join comes before the lock,
    // because a thread that needs the mutex on its way out could otherwise never end.
    std::thread thread = std::move(*thread_);
    thread_.reset();
    thread.join();
    const std::lock_guard lock(outcome_->mutex);
    if (outcome_->fatal) vorrik_log::error(kLogTarget, "Render thread ended by a fatal error: {}", *outcome_->fatal);
}

void DesktopRunner::join_ended_thread() { join_finished_thread(); }

// May be called again after a timeout. The deadline and the request belong to the first call: with
// a bound of 5 s, a second call made 3 s later waits at most the remaining 2 s.
void DesktopRunner::stop(render_platform::app::channel::Sender<msg::ClientRequest>& request_tx) {
    if (is_finished()) {
        join_finished_thread();
        return;
    }
    if (!stop_deadline_) {
        vorrik_log::info(kLogTarget, "Stopping render app...");
        stop_deadline_ = std::chrono::steady_clock::now() + waits_.stop_bound;
        // A closing thread reads no request any more; a gone receiver or a
        // stuck full channel does not stop the protocol.
        if (!is_closing()) (void)request_tx.send_timeout(msg::StopRequest{}, waits_.channel);
    }
    bool finished = false;
    {
        std::unique_lock lock(outcome_->mutex);
        // The predicate handles spurious wakeups and a thread that finished before the wait. Once
        // the deadline has passed, it simply reports the current flag.
        finished = outcome_->changed.wait_until(lock, *stop_deadline_, [&] { return outcome_->finished; });
    }
    if (finished) {
        join_finished_thread();
        vorrik_log::info(kLogTarget, "Render app stopped.");
        return;
    }
    vorrik_log::error(kLogTarget, "Failed to stop render app");
}

}  // namespace vorrik_render::platform
