/*
 * Tracks capture requests on the client, from the call that makes them to the result being taken.
 * req_capture stores a table entry and queues a CaptureReq, which CaptureSyncSystem::flush
 * forwards as a SyncCaptures command; the reply comes back over a oneshot channel. An entry moves
 * from Pending to Ready, and sync holds it in Taken while it waits. Dropping a CaptureTask sends
 * its id over a channel that sync drains to erase the entry. sync also marks the frame boundary
 * for duplicate detection.
 */
#include <vorrik_render/capture/captures.hpp>

#include <vorrik_render/capture/sync_captures.hpp>
#include <vorrik_render/error.hpp>

namespace vorrik_render::capture {

namespace ch = render_platform::app::channel;

namespace {

// Wraps a failure as an already finished state, so a refused request is read through try_take like
// any other result.
Ready refusal(std::string reason) { return Ready{CaptureFailure{std::move(reason)}}; }

/// The reply, waited for until `deadline` in slices of `kCheckEvery` with a
/// call of `check` after each.
std::variant<CaptureResult, ch::RecvTimeoutError> receive_by(ReplyReceiver& reply, std::chrono::steady_clock::time_point deadline,
                                                            const std::function<void()>& check) {
    for (;;) {
        const auto left = std::max(deadline - std::chrono::steady_clock::now(), std::chrono::steady_clock::duration::zero());
        // Slicing is used only while more than one slice is left. A limit of 2.5 slices gives two
        // full slices with a check after each, then a last wait of half a slice whose outcome is
        // returned as it is.
        const bool checked = check && left > Captures::kCheckEvery;
        auto received = reply.recv_timeout(checked ? std::chrono::steady_clock::duration(Captures::kCheckEvery) : left);
        const auto* failed = std::get_if<ch::RecvTimeoutError>(&received);
        // A timeout of an intermediate slice is not the caller's timeout, so the loop goes on. A
        // result or a closed channel ends the wait at once.
        if (!checked || failed == nullptr || failed->kind() != ch::RecvTimeoutError::Kind::Timeout) return received;
        check();
    }
}

}  // namespace

CaptureTask::~CaptureTask() { notify_dropped(); }

CaptureTask& CaptureTask::operator=(CaptureTask&& other) noexcept {
    if (this == &other) return *this;
    // The task being overwritten reports its own drop before it takes over the other's id, or its
    // table entry would not be released.
    notify_dropped();
    // Emptying the source keeps its destructor from sending a drop notice for the id that now
    // belongs to this task.
    drop_notices_ = std::exchange(other.drop_notices_, std::nullopt);
    id_ = other.id_;
    return *this;
}

void CaptureTask::notify_dropped() noexcept {
    // A client already gone closed the channel; nothing to tell then.
    if (drop_notices_) (void)drop_notices_->send(id_);
    // Resetting makes a second call do nothing, so one id is reported at most once by this task.
    drop_notices_.reset();
}

std::string_view status_text(TaskStatus status) noexcept {
    switch (status) {
        case TaskStatus::Pending: return "pending";
        case TaskStatus::Done: return "done";
        case TaskStatus::Closed: return "closed";
    }
    return "closed";
}

Captures::Captures() : Captures(ch::unbounded<std::uint32_t>()) {}

// Splits one channel: the sender is handed to tasks, and the receiver stays in Shared for sync to
// drain.
Captures::Captures(std::pair<ch::Sender<std::uint32_t>, ch::Receiver<std::uint32_t>> drop_notices)
    : drop_tx_(std::move(drop_notices.first)), shared_(std::make_unique<Shared>(std::move(drop_notices.second))) {}

// Always returns a task with a fresh id. A refused request gets a Ready failure and is not queued,
// so nothing is sent for it.
CaptureTask Captures::req_capture(CaptureTarget target) {
    const std::lock_guard lock(shared_->table_mutex);
    const std::uint32_t id = next_id_++;
    const auto* system = std::get_if<SystemCameraTarget>(&target);
    // Tested before the target is recorded, so a refused camera index does not enter the per-frame
    // set.
    if (system != nullptr && system->camera != 0) {
        shared_->table.insert_or_assign(id, refusal("System camera capture only supports camera_index 0"));
    } else if (!frame_targets_.insert(target).second) {
        shared_->table.insert_or_assign(id, refusal("Duplicate capture request for the same camera in the same frame"));
    } else {
        auto [reply_tx, reply_rx] = ch::oneshot<CaptureResult>();
        pending_.push_back(CaptureReq{target, std::move(reply_tx), id});
        shared_->table.insert_or_assign(id, Pending{std::move(reply_rx)});
    }
    return CaptureTask(drop_tx_, id);
}

CaptureTask Captures::refuse(std::string reason) {
    const std::lock_guard lock(shared_->table_mutex);
    const std::uint32_t id = next_id_++;
    shared_->table.insert_or_assign(id, refusal(std::move(reason)));
    return CaptureTask(drop_tx_, id);
}

// Hands the result over once: the entry is erased with it, and a second call for the same task
// returns Closed. NotYet is the one answer on a pending request that leaves its entry in place.
TakeResult Captures::try_take(const CaptureTask& task) {
    const std::lock_guard lock(shared_->table_mutex);
    const auto entry = shared_->table.find(task.id());
    if (entry == shared_->table.end()) return Closed{};
    TaskState& state = entry->second;
    if (auto* pending = std::get_if<Pending>(&state)) {
        auto received = pending->reply.try_recv();
        if (auto* result = std::get_if<CaptureResult>(&received)) {
            CaptureResult out = std::move(*result);
            shared_->table.erase(entry);
            return out;
        }
        if (std::get<ch::TryRecvError>(received).kind() == ch::TryRecvError::Kind::Empty) return NotYet{};
        shared_->table.erase(entry);
        return Closed{};
    }
    if (auto* ready = std::get_if<Ready>(&state)) {
        CaptureResult out = std::move(ready->result);
        shared_->table.erase(entry);
        return out;
    }
    return Closed{};
}

TaskStatus Captures::state(const CaptureTask& task) const {
    const std::lock_guard lock(shared_->table_mutex);
    const auto entry = shared_->table.find(task.id());
    if (entry == shared_->table.end()) return TaskStatus::Closed;
    TaskState& state = entry->second;
    if (std::holds_alternative<Ready>(state)) return TaskStatus::Done;
    if (std::holds_alternative<Taken>(state)) return TaskStatus::Closed;
    // A oneshot reply can be received once, so looking at the state may pull the result out of the
    // channel.
    auto received = std::get<Pending>(state).reply.try_recv();
    if (auto* result = std::get_if<CaptureResult>(&received)) {
        // Kept in the table, so reading the state consumes nothing.
        state = Ready{std::move(*result)};
        return TaskStatus::Done;
    }
    return std::get<ch::TryRecvError>(received).kind() == ch::TryRecvError::Kind::Empty ? TaskStatus::Pending : TaskStatus::Closed;
}

// Leaves the queue empty, so a request is forwarded to the render world once.
std::vector<CaptureReq> Captures::take_pending() { return std::exchange(pending_, {}); }

std::optional<std::string> Captures::sync(bool wait, std::chrono::nanoseconds limit, const std::function<void()>& check) {
    // A new frame starts here: a target requested before may be requested again.
    frame_targets_.clear();
    const std::lock_guard lock(shared_->table_mutex);
    {
        const std::lock_guard drops(shared_->drop_mutex);
        for (;;) {
            auto received = shared_->drop_notices.try_recv();
            const auto* id = std::get_if<std::uint32_t>(&received);
            if (id == nullptr) break;
            // Forgets entries whose tasks are gone before any waiting, so that sync does not wait
            // for a result nobody can take.
            shared_->table.erase(*id);
        }
    }
    if (!wait) return std::nullopt;
    // One deadline covers all entries together, so the total wait does not grow with the number of
    // pending requests.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (auto& [id, state] : shared_->table) {
        auto* pending = std::get_if<Pending>(&state);
        if (pending == nullptr) continue;
        // The receiver is moved out before the state is overwritten, because that assignment
        // destroys the Pending that pending points to.
        ReplyReceiver reply = std::move(pending->reply);
        state = Taken{};
        std::variant<CaptureResult, ch::RecvTimeoutError> received = [&] {
            try {
                return receive_by(reply, deadline, check);
            } catch (...) {
                // If check throws, the receiver goes back into the table, so the request can still
                // be answered and taken later.
                state = Pending{std::move(reply)};
                throw;
            }
        }();
        if (auto* result = std::get_if<CaptureResult>(&received)) {
            state = Ready{std::move(*result)};
            continue;
        }
        const auto& failed = std::get<ch::RecvTimeoutError>(received);
        if (failed.kind() == ch::RecvTimeoutError::Kind::Timeout) {
            // The answer may still come: the task stays pending.
            state = Pending{std::move(reply)};
            return std::string(kTimedOutText);
        }
        // The reply channel closed without an answer. The entry stays Taken, which state and
        // try_take both report as closed. Entries not yet visited remain pending.
        return std::string(ch::RecvError().what());
    }
    return std::nullopt;
}

void CaptureSyncSystem::flush(framework::state::ClientStateRegistry& states, command::CommandList& out) const {
    std::vector<CaptureReq> requests = states.expect_mut<Captures>().take_pending();
    if (!requests.empty()) out.push_back(std::make_unique<SyncCaptures>(std::move(requests)));
}

}  // namespace vorrik_render::capture
