#pragma once

// The client's side of captures: request ids, refusals, the table of
// pending and finished results, and the notices of dropped tasks.

#include <vorrik_render/capture/capture_request.hpp>
#include <vorrik_render/command.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <unordered_set>
#include <variant>
#include <vector>

namespace vorrik_render::capture {

/// One request's result as seen by its caller. Move-only; dropping it tells
/// the client to forget the request at its next sync.
class CaptureTask {
public:
    CaptureTask(render_platform::app::channel::Sender<std::uint32_t> drop_notices, std::uint32_t id)
        : drop_notices_(std::move(drop_notices)), id_(id) {}
    /// A moved-from task sends no notice.
    CaptureTask(CaptureTask&& other) noexcept : drop_notices_(std::exchange(other.drop_notices_, std::nullopt)), id_(other.id_) {}
    CaptureTask& operator=(CaptureTask&& other) noexcept;
    CaptureTask(const CaptureTask&) = delete;
    CaptureTask& operator=(const CaptureTask&) = delete;
    ~CaptureTask();

    std::uint32_t id() const noexcept { return id_; }

private:
    void notify_dropped() noexcept;

    std::optional<render_platform::app::channel::Sender<std::uint32_t>> drop_notices_;
    std::uint32_t id_;
};

struct Pending {
    ReplyReceiver reply;
};
struct Ready {
    CaptureResult result;
};
struct Taken {};
using TaskState = std::variant<Pending, Ready, Taken>;

/// What taking a task's result gives.
struct NotYet {};
struct Closed {};
using TakeResult = std::variant<CaptureResult, NotYet, Closed>;

enum class TaskStatus : std::uint8_t { Pending, Done, Closed };
/// "pending", "done" or "closed".
std::string_view status_text(TaskStatus status) noexcept;

class Captures {
public:
    Captures();

    /// Registers a request; a refused one gets a task whose result is its
    /// refusal. Every call takes a fresh id.
    CaptureTask req_capture(CaptureTarget target);
    /// A request refused before it names a target: done at once with
    /// `reason`, reserving nothing; it still takes an id.
    CaptureTask refuse(std::string reason);
    TakeResult try_take(const CaptureTask& task);
    /// Never consumes the result (one that arrived is kept as ready).
    TaskStatus state(const CaptureTask& task) const;
    /// The requests not sent yet, in request order; the list is left empty.
    std::vector<CaptureReq> take_pending();

    /// After a sync frame went out: forgets this frame's targets and the
    /// dropped tasks; with `wait`, waits for every pending result, all
    /// within `limit`. The text of the receive error that ended the wait,
    /// if any. While it waits it calls `check` every `kCheckEvery`; an
    /// exception thrown by `check` ends the wait and leaves the tasks not
    /// answered yet pending.
    std::optional<std::string> sync(bool wait, std::chrono::nanoseconds limit, const std::function<void()>& check = {});

    static constexpr std::chrono::milliseconds kCheckEvery{20};

private:
    explicit Captures(std::pair<render_platform::app::channel::Sender<std::uint32_t>, render_platform::app::channel::Receiver<std::uint32_t>> drop_notices);

    struct Shared {
        mutable std::mutex table_mutex;
        std::map<std::uint32_t, TaskState> table;
        std::mutex drop_mutex;
        render_platform::app::channel::Receiver<std::uint32_t> drop_notices;
        explicit Shared(render_platform::app::channel::Receiver<std::uint32_t> receiver) : drop_notices(std::move(receiver)) {}
    };

    render_platform::app::channel::Sender<std::uint32_t> drop_tx_;
    std::vector<CaptureReq> pending_;
    std::unordered_set<CaptureTarget, CaptureTargetHash> frame_targets_;
    std::unique_ptr<Shared> shared_;
    std::uint32_t next_id_ = 0;
};

/// Sends the pending requests, when there are any, as one command.
struct CaptureSyncSystem final : framework::system::ClientSystem {
    void flush(framework::state::ClientStateRegistry& states, command::CommandList& out) const override;
};

}  // namespace vorrik_render::capture
