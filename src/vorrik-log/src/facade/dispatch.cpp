#include <vorrik_log/facade/dispatch.hpp>

namespace vorrik_log::facade {

void SubscriberSlot::emit(const Event& event) const {
    Subscriber* subscriber = get();
    if (subscriber != nullptr && subscriber->enabled(event)) subscriber->event(event);
}

SubscriberSlot& global_default() {
    // Never destroyed, so that logging stays safe during static destruction.
    static auto* slot = new SubscriberSlot();
    return *slot;
}

}  // namespace vorrik_log::facade
