#pragma once

#include <vorrik_utils/error.hpp>

#include <atomic>
#include <memory>

namespace vorrik_log::facade {

/// A process-wide receiver slot: set at most once, never replaced, read
/// without locking.
template <class T>
class SetOnce {
public:
    /// `kind` names what the slot holds in the null-value message.
    explicit SetOnce(const char* kind) : kind_(kind) {}

    /// False, leaving the slot as it was, when a value is already set. A null
    /// value is refused with a `Panic`.
    bool set(std::shared_ptr<T> value) {
        if (!value) vorrik_utils::panic("cannot set a null {}", kind_);
        if (claimed_.exchange(true, std::memory_order_acq_rel)) return false;
        owner_ = std::move(value);
        current_.store(owner_.get(), std::memory_order_release);
        return true;
    }

    bool is_set() const { return get() != nullptr; }

protected:
    T* get() const { return current_.load(std::memory_order_acquire); }

private:
    const char* kind_;
    std::atomic<T*> current_{nullptr};
    std::atomic<bool> claimed_{false};
    std::shared_ptr<T> owner_;
};

}  // namespace vorrik_log::facade
