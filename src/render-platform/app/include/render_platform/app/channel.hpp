#pragma once

// Channels between threads: many senders, one receiver, unbounded or
// bounded (a full bounded channel makes `send` wait), and one-shot reply
// channels that carry a single value. Failures come back as values whose
// texts are fixed; they are exceptions too, so a caller may throw them.

#include <vorrik_utils/error.hpp>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <variant>

namespace render_platform::app::channel {

/// "sending on a closed channel": the receiver is gone.
class SendError : public vorrik_utils::Error {
public:
    /// The fixed text.
    SendError();
};

/// A `try_send` or `send_timeout` that failed: the channel was full, or the receiver is gone.
class TrySendError : public vorrik_utils::Error {
public:
    /// Full: no room (in time); Closed: the receiver is gone.
    enum class Kind : std::uint8_t { Full, Closed };
    /// The error of `kind`, with its fixed text.
    explicit TrySendError(Kind kind);
    /// Why the send failed.
    Kind kind() const noexcept { return kind_; }

private:
    Kind kind_;
};

/// A `try_recv` that found nothing: empty for now, or empty with every sender gone.
class TryRecvError : public vorrik_utils::Error {
public:
    /// Empty: nothing queued yet; Closed: nothing queued and every sender is gone.
    enum class Kind : std::uint8_t { Empty, Closed };
    /// The error of `kind`, with its fixed text.
    explicit TryRecvError(Kind kind);
    /// Why nothing was received.
    Kind kind() const noexcept { return kind_; }

private:
    Kind kind_;
};

/// "receiving on a closed channel": empty, and every sender is gone.
class RecvError : public vorrik_utils::Error {
public:
    /// The fixed text.
    RecvError();
};

/// A `recv_timeout` that received nothing: the time ran out, or every sender is gone.
class RecvTimeoutError : public vorrik_utils::Error {
public:
    /// Timeout: nothing arrived in time; Closed: nothing queued and every sender is gone.
    enum class Kind : std::uint8_t { Timeout, Closed };
    /// The error of `kind`, with its fixed text.
    explicit RecvTimeoutError(Kind kind);
    /// Why nothing was received.
    Kind kind() const noexcept { return kind_; }

private:
    Kind kind_;
};

namespace detail {

template <class T>
struct State {
    std::mutex mutex;
    std::condition_variable filled;
    std::condition_variable drained;
    std::deque<T> queue;
    std::optional<std::size_t> capacity;
    std::size_t senders = 1;
    bool receiver = true;
};

}  // namespace detail

/// One of a channel's senders; copies send into the same channel.
template <class T>
class Sender {
public:
    /// A sender of the channel `state`.
    explicit Sender(std::shared_ptr<detail::State<T>> state) : state_(std::move(state)) {}
    /// Another sender of the same channel.
    Sender(const Sender& other) : state_(other.state_) {
        const std::lock_guard lock(state_->mutex);
        ++state_->senders;
    }
    /// Takes over the sender; `other` counts no more.
    Sender(Sender&& other) noexcept = default;
    /// Takes over `other`'s channel.
    Sender& operator=(Sender other) noexcept {
        std::swap(state_, other.state_);
        return *this;
    }
    /// The last sender gone closes the channel for the receiver once it is drained.
    ~Sender() {
        if (!state_) return;
        const std::lock_guard lock(state_->mutex);
        if (--state_->senders == 0) state_->filled.notify_all();
    }

    /// Queues `value`, waiting for room in a full bounded channel.
    std::optional<SendError> send(T value) {
        std::unique_lock lock(state_->mutex);
        state_->drained.wait(lock, [&] { return !state_->receiver || !full(); });
        if (!state_->receiver) return SendError();
        state_->queue.push_back(std::move(value));
        state_->filled.notify_one();
        return std::nullopt;
    }

    /// Like `send`, but waits at most `timeout` for room; `Full` when it
    /// ran out. The value is taken only when it is queued, so a caller may
    /// try again with it.
    std::optional<TrySendError> send_timeout(T&& value, std::chrono::nanoseconds timeout) {
        std::unique_lock lock(state_->mutex);
        if (!state_->drained.wait_for(lock, timeout, [&] { return !state_->receiver || !full(); })) {
            return TrySendError(TrySendError::Kind::Full);
        }
        if (!state_->receiver) return TrySendError(TrySendError::Kind::Closed);
        state_->queue.push_back(std::move(value));
        state_->filled.notify_one();
        return std::nullopt;
    }

    /// Queues `value` without waiting: `Full` in a full bounded channel, `Closed` without a receiver.
    std::optional<TrySendError> try_send(T value) {
        const std::lock_guard lock(state_->mutex);
        if (!state_->receiver) return TrySendError(TrySendError::Kind::Closed);
        if (full()) return TrySendError(TrySendError::Kind::Full);
        state_->queue.push_back(std::move(value));
        state_->filled.notify_one();
        return std::nullopt;
    }

private:
    bool full() const { return state_->capacity && state_->queue.size() >= *state_->capacity; }

    std::shared_ptr<detail::State<T>> state_;
};

/// The one receiver of a channel, taking values in the order sent.
template <class T>
class Receiver {
public:
    /// The receiver of the channel `state`.
    explicit Receiver(std::shared_ptr<detail::State<T>> state) : state_(std::move(state)) {}
    /// Takes over the receiver.
    Receiver(Receiver&&) noexcept = default;
    /// Takes over the receiver.
    Receiver& operator=(Receiver&&) noexcept = default;
    Receiver(const Receiver&) = delete;
    Receiver& operator=(const Receiver&) = delete;
    /// The receiver gone closes the channel for its senders.
    ~Receiver() {
        if (!state_) return;
        const std::lock_guard lock(state_->mutex);
        state_->receiver = false;
        state_->drained.notify_all();
    }

    /// The next value without waiting, or why there is none.
    std::variant<T, TryRecvError> try_recv() {
        const std::lock_guard lock(state_->mutex);
        if (!state_->queue.empty()) return pop();
        return TryRecvError(state_->senders == 0 ? TryRecvError::Kind::Closed : TryRecvError::Kind::Empty);
    }

    /// The next value, waiting for one; `RecvError` once it is empty and every sender is gone.
    std::variant<T, RecvError> recv() {
        std::unique_lock lock(state_->mutex);
        state_->filled.wait(lock, [&] { return !state_->queue.empty() || state_->senders == 0; });
        if (!state_->queue.empty()) return pop();
        return RecvError();
    }

    /// The next value, waiting at most `timeout`, or why there is none.
    std::variant<T, RecvTimeoutError> recv_timeout(std::chrono::nanoseconds timeout) {
        std::unique_lock lock(state_->mutex);
        const bool ready =
            state_->filled.wait_for(lock, timeout, [&] { return !state_->queue.empty() || state_->senders == 0; });
        if (!state_->queue.empty()) return pop();
        return RecvTimeoutError(ready ? RecvTimeoutError::Kind::Closed : RecvTimeoutError::Kind::Timeout);
    }

private:
    T pop() {
        T value = std::move(state_->queue.front());
        state_->queue.pop_front();
        state_->drained.notify_one();
        return value;
    }

    std::shared_ptr<detail::State<T>> state_;
};

/// A channel without a bound on what it holds.
template <class T>
std::pair<Sender<T>, Receiver<T>> unbounded() {
    auto state = std::make_shared<detail::State<T>>();
    return {Sender<T>(state), Receiver<T>(state)};
}

/// A channel holding at most `capacity` (at least 1) values.
template <class T>
std::pair<Sender<T>, Receiver<T>> bounded(std::size_t capacity) {
    if (capacity == 0) vorrik_utils::panic("a bounded channel holds at least one value");
    auto state = std::make_shared<detail::State<T>>();
    state->capacity = capacity;
    return {Sender<T>(state), Receiver<T>(state)};
}

/// The sending half of a one-shot channel: one value, once.
template <class T>
class OneshotSender {
public:
    /// The one-shot sender over a channel of capacity 1.
    explicit OneshotSender(Sender<T> sender) : sender_(std::move(sender)) {}
    /// Takes over the sender.
    OneshotSender(OneshotSender&&) noexcept = default;
    /// Takes over the sender.
    OneshotSender& operator=(OneshotSender&&) noexcept = default;
    OneshotSender(const OneshotSender&) = delete;
    OneshotSender& operator=(const OneshotSender&) = delete;

    /// Sends and closes; a second send is refused as closed.
    std::optional<SendError> send(T value) {
        if (!sender_) return SendError();
        std::optional<SendError> result = sender_->send(std::move(value));
        sender_.reset();
        return result;
    }

private:
    std::optional<Sender<T>> sender_;
};

/// The receiving half of a one-shot channel: an ordinary receiver.
template <class T>
using OneshotReceiver = Receiver<T>;

/// A channel for one value: its sender and receiver.
template <class T>
std::pair<OneshotSender<T>, OneshotReceiver<T>> oneshot() {
    auto [sender, receiver] = bounded<T>(1);
    return {OneshotSender<T>(std::move(sender)), std::move(receiver)};
}

}  // namespace render_platform::app::channel
