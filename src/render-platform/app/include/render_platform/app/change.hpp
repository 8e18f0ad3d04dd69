#pragma once

// Access to a stored value together with its change ticks. Reading never
// marks a value changed; writing through `Mut` does, the bypass accessor
// does not. C++ cannot tell a read through `->` from a write, so `->` and
// `*` of a `Mut` count as writes: read through `read()`, or ask the query
// for `const T`.

#include <render_platform/app/tick.hpp>

#include <concepts>
#include <utility>

namespace render_platform::app {

/// A read-only value with its ticks (a resource parameter, a read query term).
template <class T>
class Ref {
public:
    Ref(const T* value, const ComponentTicks* ticks, SystemTicks system) : value_(value), ticks_(ticks), system_(system) {}

    const T& operator*() const noexcept { return *value_; }
    const T* operator->() const noexcept { return value_; }
    const T& get() const noexcept { return *value_; }

    bool is_added() const noexcept { return ticks_->is_added(system_.last_run, system_.this_run); }
    bool is_changed() const noexcept { return ticks_->is_changed(system_.last_run, system_.this_run); }

private:
    const T* value_;
    const ComponentTicks* ticks_;
    SystemTicks system_;
};

/// A writable value with its ticks. May be empty where the value is optional
/// (`explicit operator bool`).
template <class T>
class Mut {
public:
    Mut() = default;
    Mut(T* value, ComponentTicks* ticks, SystemTicks system) : value_(value), ticks_(ticks), system_(system) {}

    explicit operator bool() const noexcept { return value_ != nullptr; }

    const T& read() const noexcept { return *value_; }

    /// Write access; marks the value changed at this run.
    T& write() noexcept {
        set_changed();
        return *value_;
    }
    T* operator->() noexcept { return &write(); }
    T& operator*() noexcept { return write(); }

    /// Write access that leaves the change tick alone.
    T& bypass_change_detection() noexcept { return *value_; }

    void set_changed() noexcept { ticks_->changed = system_.this_run; }

    /// Replaces the value only when it differs, so an equal write is no change.
    bool set_if_neq(T value)
        requires std::equality_comparable<T>
    {
        if (*value_ == value) return false;
        write() = std::move(value);
        return true;
    }

    bool is_added() const noexcept { return ticks_->is_added(system_.last_run, system_.this_run); }
    bool is_changed() const noexcept { return ticks_->is_changed(system_.last_run, system_.this_run); }

private:
    T* value_ = nullptr;
    ComponentTicks* ticks_ = nullptr;
    SystemTicks system_{};
};

}  // namespace render_platform::app
