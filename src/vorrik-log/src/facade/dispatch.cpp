#include <vorrik_log/facade/dispatch.hpp>

#include <vorrik_utils/error.hpp>

namespace vorrik_log::facade {

bool SubscriberSlot::set(std::shared_ptr<Subscriber> subscriber) {
    if (!subscriber) vorrik_utils::panic("cannot set a null subscriber");
    if (claimed_.exchange(true, std::memory_order_acq_rel)) return false;
    owner_ = std::move(subscriber);
    current_.store(owner_.get(), std::memory_order_release);
    return true;
}

void SubscriberSlot::emit(const Event& event) const {
    Subscriber* subscriber = current_.load(std::memory_order_acquire);
    if (subscriber != nullptr && subscriber->enabled(event)) subscriber->event(event);
}

SubscriberSlot& global_default() {
    // Never destroyed, so that logging stays safe during static destruction.
    static auto* slot = new SubscriberSlot();
    return *slot;
}

}  // namespace vorrik_log::facade
