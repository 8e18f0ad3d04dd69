#pragma once

#include "rararerud_core/anyset.hpp"

#include <utility>

namespace rararerud_core::pipeline {

/// Holds the contents of the T entry of a component set for a stage's run,
/// so that plug-ins can borrow the rest of the set meanwhile, and puts them
/// back when it goes out of scope, also while a failure unwinds. Moving the
/// lists out and back allocates nothing.
template <class T, class V>
class TakenEntry {
public:
    explicit TakenEntry(anyset::AnySet<V>& set) : set_(set), value_(std::move(set.template get_mut<T>())) {}
    TakenEntry(const TakenEntry&) = delete;
    TakenEntry& operator=(const TakenEntry&) = delete;
    ~TakenEntry() {
        if (T* slot = set_.template find_mut<T>()) *slot = std::move(value_);
    }

    T& operator*() noexcept { return value_; }
    T* operator->() noexcept { return &value_; }

private:
    anyset::AnySet<V>& set_;
    T value_;
};

}  // namespace rararerud_core::pipeline
