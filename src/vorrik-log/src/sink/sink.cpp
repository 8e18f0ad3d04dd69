/*
 * Keeps the registered sinks under numeric ids and ties each registration to a movable guard. The
 * guard refers to its registry weakly, so it may outlive the registry, and release then does
 * nothing. Changes take the lock exclusively, while snapshot shares it and copies the pointers, so
 * a sink in a snapshot stays alive even if it is removed meanwhile.
 */
#include <vorrik_log/sink/sink.hpp>

#include <vorrik_utils/error.hpp>

#include <mutex>
#include <utility>

namespace vorrik_log::sink {

std::uint64_t SinkRegistry::insert(std::shared_ptr<LogSink> sink) {
    if (!sink) vorrik_utils::panic("cannot register a null LogSink");
    // Relaxed order is enough because the counter only has to give distinct numbers; the map
    // itself is guarded by the mutex. The null check comes first, so a refused sink uses up no id.
    const auto id = next_id_.fetch_add(1, std::memory_order_relaxed);
    const std::unique_lock lock(mutex_);
    sinks_.emplace(id, std::move(sink));
    return id;
}

void SinkRegistry::remove(std::uint64_t id) {
    std::shared_ptr<LogSink> removed;
    {
        const std::unique_lock lock(mutex_);
        const auto found = sinks_.find(id);
        if (found == sinks_.end()) return;
        removed = std::move(found->second);
        sinks_.erase(found);
    }
    // `removed` is released here, outside the lock: its destructor may log.
}

std::vector<std::shared_ptr<LogSink>> SinkRegistry::snapshot() const {
    const std::shared_lock lock(mutex_);
    std::vector<std::shared_ptr<LogSink>> sinks;
    if (sinks_.empty()) return sinks;
    sinks.reserve(sinks_.size());
    for (const auto& [id, sink] : sinks_) sinks.push_back(sink);
    return sinks;
}

SinkGuard::SinkGuard(SinkGuard&& other) noexcept
    : id_(std::exchange(other.id_, std::nullopt)), registry_(std::move(other.registry_)) {}

SinkGuard& SinkGuard::operator=(SinkGuard&& other) noexcept {
    if (this != &other) {
        // The old registration must go before its id is overwritten, or its sink could no longer
        // be removed through this guard.
        release();
        id_ = std::exchange(other.id_, std::nullopt);
        registry_ = std::move(other.registry_);
    }
    return *this;
}

void SinkGuard::release() noexcept {
    const auto id = std::exchange(id_, std::nullopt);
    if (!id) return;
    if (const auto registry = registry_.lock()) registry->remove(*id);
}

}  // namespace vorrik_log::sink
