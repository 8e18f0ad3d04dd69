#pragma once

#include "rararerud_core/anyset.hpp"

#include <memory>

namespace rararerud_core::pipeline {

/// Holds the T entry of a component set out of the set for a stage's run,
/// so that plug-ins can borrow the rest of the set meanwhile, and stores it
/// back when it goes out of scope, also while a failure unwinds (replacing
/// any T entry inserted meanwhile). Only the entry's box moves: nothing is
/// allocated or copied.
template <class T, class V>
class TakenEntry {
public:
    explicit TakenEntry(anyset::AnySet<V>& set) : set_(set), box_(set.template take_box<T>()) {}
    TakenEntry(const TakenEntry&) = delete;
    TakenEntry& operator=(const TakenEntry&) = delete;
    ~TakenEntry() { set_.insert_boxed(std::move(box_)); }

    T& operator*() noexcept { return static_cast<anyset::Boxed<T, V>&>(*box_).value; }
    T* operator->() noexcept { return &**this; }

private:
    anyset::AnySet<V>& set_;
    std::unique_ptr<V> box_;
};

}  // namespace rararerud_core::pipeline
