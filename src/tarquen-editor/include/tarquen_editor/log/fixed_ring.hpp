#pragma once

#include <vorrik_utils/check.hpp>

#include <cstddef>
#include <optional>
#include <vector>

namespace tarquen_editor::log {

/// A first-in first-out buffer whose storage is made once for `capacity`
/// values and never grows.
template <class T>
class FixedRing {
public:
    explicit FixedRing(std::size_t capacity) : slots_(capacity) {}

    std::size_t size() const noexcept { return size_; }
    std::size_t capacity() const noexcept { return slots_.size(); }
    bool empty() const noexcept { return size_ == 0; }
    bool full() const noexcept { return size_ == slots_.size(); }

    /// Refused with a `Panic` when full.
    void push_back(T value) {
        if (full()) vorrik_utils::check::assertion_failed("!full()");
        slots_[(head_ + size_) % slots_.size()].emplace(std::move(value));
        ++size_;
    }

    void pop_front() {
        if (empty()) return;
        slots_[head_].reset();
        head_ = (head_ + 1) % slots_.size();
        --size_;
    }

    /// The value `index` places after the oldest; "Out of bounds access"
    /// outside the buffer.
    T& operator[](std::size_t index) { return *slots_[slot(index)]; }
    const T& operator[](std::size_t index) const { return *slots_[slot(index)]; }

    const T& front() const { return (*this)[0]; }

    void clear() {
        while (!empty()) pop_front();
        head_ = 0;
    }

private:
    std::size_t slot(std::size_t index) const {
        if (index >= size_) vorrik_utils::panic("Out of bounds access");
        return (head_ + index) % slots_.size();
    }

    std::vector<std::optional<T>> slots_;
    std::size_t head_ = 0;
    std::size_t size_ = 0;
};

}  // namespace tarquen_editor::log
