#pragma once

#include <vorrik_log/facade/set_once.hpp>
#include <vorrik_log/facade/subscriber.hpp>

namespace vorrik_log::facade {

/// The default subscriber of a process: set at most once, never replaced.
/// Events emitted before it is set go nowhere.
class SubscriberSlot : public SetOnce<Subscriber> {
public:
    SubscriberSlot() : SetOnce("subscriber") {}

    /// Hands the event to the subscriber if it enables it.
    void emit(const Event& event) const;
};

/// The process-wide default subscriber slot.
SubscriberSlot& global_default();

}  // namespace vorrik_log::facade
