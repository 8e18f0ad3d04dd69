#pragma once

#include <vorrik_log/sink/record.hpp>

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <variant>
#include <vector>

namespace tarquen_editor::log {

struct ShutdownCommand {};
using SimulationLogCommand = std::variant<vorrik_log::sink::LogRecord, ShutdownCommand>;

enum class SendOutcome { sent, full, disconnected };

/// The bounded channel between the loggers and the writer thread. Its slots
/// are made once, so a send allocates nothing.
class SimulationLogChannel {
public:
    explicit SimulationLogChannel(std::size_t capacity) : slots_(capacity) {}

    SendOutcome try_send(SimulationLogCommand& command) {
        {
            const std::lock_guard lock(mutex_);
            if (!receiver_alive_) return SendOutcome::disconnected;
            if (count_ == slots_.size()) return SendOutcome::full;
            place(command);
        }
        readable_.notify_one();
        return SendOutcome::sent;
    }

    /// Waits while the channel is full; false once the receiver is gone.
    bool send(SimulationLogCommand command) {
        {
            std::unique_lock lock(mutex_);
            writable_.wait(lock, [this] { return !receiver_alive_ || count_ < slots_.size(); });
            if (!receiver_alive_) return false;
            place(command);
        }
        readable_.notify_one();
        return true;
    }

    /// The next command, waiting for one.
    SimulationLogCommand receive() {
        std::unique_lock lock(mutex_);
        readable_.wait(lock, [this] { return count_ > 0; });
        SimulationLogCommand command = std::move(*slots_[head_]);
        slots_[head_].reset();
        head_ = (head_ + 1) % slots_.size();
        --count_;
        lock.unlock();
        writable_.notify_one();
        return command;
    }

    /// The writer thread has ended: senders fail from now on.
    void close_receiver() {
        {
            const std::lock_guard lock(mutex_);
            receiver_alive_ = false;
        }
        writable_.notify_all();
    }

private:
    void place(SimulationLogCommand& command) {
        slots_[(head_ + count_) % slots_.size()].emplace(std::move(command));
        ++count_;
    }

    std::mutex mutex_;
    std::condition_variable readable_;
    std::condition_variable writable_;
    std::vector<std::optional<SimulationLogCommand>> slots_;
    std::size_t head_ = 0;
    std::size_t count_ = 0;
    bool receiver_alive_ = true;
};

}  // namespace tarquen_editor::log
