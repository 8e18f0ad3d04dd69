#pragma once

#include <vorrik_log/sink/record.hpp>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <unordered_map>
#include <vector>

namespace vorrik_log::sink {

/// A consumer of every routed record. Any thread may call it, several at
/// once. It may log, register and unregister sinks from inside `on_record`;
/// what it logs there reaches the console but no sink.
class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void on_record(const LogRecord& record) = 0;
};

/// The registered sinks by registration number. The lock is held only to
/// copy the list or change one entry, never while a sink runs.
class SinkRegistry {
public:
    /// A null sink is refused with a `Panic`.
    std::uint64_t insert(std::shared_ptr<LogSink> sink);
    void remove(std::uint64_t id);

    std::vector<std::shared_ptr<LogSink>> snapshot() const;

private:
    mutable std::shared_mutex mutex_;
    std::unordered_map<std::uint64_t, std::shared_ptr<LogSink>> sinks_;
    std::atomic<std::uint64_t> next_id_{0};
};

/// Keeps a sink registered; destroying it unregisters the sink. Does
/// nothing once the registry is gone.
class SinkGuard {
public:
    SinkGuard(std::uint64_t id, std::weak_ptr<SinkRegistry> registry) : id_(id), registry_(std::move(registry)) {}
    SinkGuard(SinkGuard&& other) noexcept;
    SinkGuard& operator=(SinkGuard&& other) noexcept;
    SinkGuard(const SinkGuard&) = delete;
    SinkGuard& operator=(const SinkGuard&) = delete;
    ~SinkGuard() { release(); }

    /// Unregisters through an owning handle, as registration handles are
    /// passed around.
    static void unregister(std::unique_ptr<SinkGuard> guard) { guard.reset(); }

    std::optional<std::uint64_t> id() const { return id_; }

private:
    void release() noexcept;

    std::optional<std::uint64_t> id_;
    std::weak_ptr<SinkRegistry> registry_;
};

}  // namespace vorrik_log::sink
