#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

namespace qchull {

/// Vector of trivially copyable values with N of them stored inline. Once it
/// outgrows the inline room it stays on the heap, and `clear` keeps that
/// capacity, so a list reused across iterations stops allocating.
template <class T, std::size_t N>
class SmallVec {
public:
    std::size_t size() const { return on_heap_ ? heap_.size() : size_; }
    bool empty() const { return size() == 0; }

    T* data() { return on_heap_ ? heap_.data() : inline_.data(); }
    const T* data() const { return on_heap_ ? heap_.data() : inline_.data(); }
    T* begin() { return data(); }
    T* end() { return data() + size(); }
    const T* begin() const { return data(); }
    const T* end() const { return data() + size(); }
    T& operator[](std::size_t i) { return data()[i]; }
    const T& operator[](std::size_t i) const { return data()[i]; }

    void push_back(const T& value) {
        if (!on_heap_) {
            if (size_ < N) {
                inline_[size_++] = value;
                return;
            }
            heap_.reserve(2 * N);
            heap_.assign(inline_.begin(), inline_.begin() + size_);
            on_heap_ = true;
        }
        heap_.push_back(value);
    }

    void clear() {
        size_ = 0;
        heap_.clear();
    }

    /// Removes element `index`, keeping the order of the rest.
    void erase_at(std::size_t index) {
        std::copy(begin() + index + 1, end(), begin() + index);
        if (on_heap_) {
            heap_.pop_back();
        } else {
            --size_;
        }
    }

    bool contains(const T& value) const { return std::find(begin(), end(), value) != end(); }

private:
    std::array<T, N> inline_{};
    std::size_t size_ = 0;
    bool on_heap_ = false;
    std::vector<T> heap_;
};

}  // namespace qchull
