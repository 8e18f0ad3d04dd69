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
    SendError();
};

class TrySendError : public vorrik_utils::Error {
public:
    enum class Kind : std::uint8_t { Full, Closed };
    explicit TrySendError(Kind kind);
    Kind kind() const noexcept { return kind_; }

private:
    Kind kind_;
};

class TryRecvError : public vorrik_utils::Error {
public:
    enum class Kind : std::uint8_t { Empty, Closed };
    explicit TryRecvError(Kind kind);
    Kind kind() const noexcept { return kind_; }

private:
    Kind kind_;
};

/// "receiving on a closed channel": empty, and every sender is gone.
class RecvError : public vorrik_utils::Error {
public:
    RecvError();
};

class RecvTimeoutError : public vorrik_utils::Error {
public:
    enum class Kind : std::uint8_t { Timeout, Closed };
    explicit RecvTimeoutError(Kind kind);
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

template <class T>
class Sender {
public:
    explicit Sender(std::shared_ptr<detail::State<T>> state) : state_(std::move(state)) {}
    Sender(const Sender& other) : state_(other.state_) {
        const std::lock_guard lock(state_->mutex);
        ++state_->senders;
    }
    Sender(Sender&& other) noexcept = default;
    Sender& operator=(Sender other) noexcept {
        std::swap(state_, other.state_);
        return *this;
    }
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
    /// ran out. The value is released on failure.
    std::optional<TrySendError> send_timeout(T value, std::chrono::nanoseconds timeout) {
        std::unique_lock lock(state_->mutex);
        if (!state_->drained.wait_for(lock, timeout, [&] { return !state_->receiver || !full(); })) {
            return TrySendError(TrySendError::Kind::Full);
        }
        if (!state_->receiver) return TrySendError(TrySendError::Kind::Closed);
        state_->queue.push_back(std::move(value));
        state_->filled.notify_one();
        return std::nullopt;
    }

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

template <class T>
class Receiver {
public:
    explicit Receiver(std::shared_ptr<detail::State<T>> state) : state_(std::move(state)) {}
    Receiver(Receiver&&) noexcept = default;
    Receiver& operator=(Receiver&&) noexcept = default;
    Receiver(const Receiver&) = delete;
    Receiver& operator=(const Receiver&) = delete;
    ~Receiver() {
        if (!state_) return;
        const std::lock_guard lock(state_->mutex);
        state_->receiver = false;
        state_->drained.notify_all();
    }

    std::variant<T, TryRecvError> try_recv() {
        const std::lock_guard lock(state_->mutex);
        if (!state_->queue.empty()) return pop();
        return TryRecvError(state_->senders == 0 ? TryRecvError::Kind::Closed : TryRecvError::Kind::Empty);
    }

    std::variant<T, RecvError> recv() {
        std::unique_lock lock(state_->mutex);
        state_->filled.wait(lock, [&] { return !state_->queue.empty() || state_->senders == 0; });
        if (!state_->queue.empty()) return pop();
        return RecvError();
    }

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
    explicit OneshotSender(Sender<T> sender) : sender_(std::move(sender)) {}
    OneshotSender(OneshotSender&&) noexcept = default;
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

template <class T>
using OneshotReceiver = Receiver<T>;

template <class T>
std::pair<OneshotSender<T>, OneshotReceiver<T>> oneshot() {
    auto [sender, receiver] = bounded<T>(1);
    return {OneshotSender<T>(std::move(sender)), std::move(receiver)};
}

}  // namespace render_platform::app::channel
