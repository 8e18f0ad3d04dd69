#pragma once

#include <vorrik_log/facade/subscriber.hpp>

#include <atomic>
#include <memory>

namespace vorrik_log::facade {

/// The default subscriber of a process: set at most once, never replaced.
/// Events emitted before it is set go nowhere.
class SubscriberSlot {
public:
    /// False, leaving the slot as it was, when a subscriber is already set.
    /// A null subscriber is refused with a `Panic`.
    bool set(std::shared_ptr<Subscriber> subscriber);

    bool is_set() const { return current_.load(std::memory_order_acquire) != nullptr; }

    /// Hands the event to the subscriber if it enables it.
    void emit(const Event& event) const;

private:
    std::atomic<Subscriber*> current_{nullptr};
    std::atomic<bool> claimed_{false};
    std::shared_ptr<Subscriber> owner_;
};

/// The process-wide default subscriber slot.
SubscriberSlot& global_default();

}  // namespace vorrik_log::facade
