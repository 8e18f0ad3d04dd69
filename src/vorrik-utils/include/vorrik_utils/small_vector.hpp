#pragma once

// A list that keeps its first N elements inside the object and moves to the
// heap only beyond that: candidate and contact lists of the narrow phase stay
// off the allocator in the common case. Clearing keeps whatever storage is in
// use; growing doubles it.

#include "vorrik_utils/check.hpp"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <utility>

namespace vorrik_utils {

template <class T, std::size_t N>
class SmallVector {
    static_assert(N > 0);

public:
    SmallVector() = default;
    SmallVector(const SmallVector& other) {
        reserve(other.size_);
        std::uninitialized_copy(other.begin(), other.end(), data());
        size_ = other.size_;
    }
    SmallVector(SmallVector&& other) noexcept { take(other); }
    SmallVector& operator=(const SmallVector& other) {
        if (this != &other) {
            clear();
            reserve(other.size_);
            std::uninitialized_copy(other.begin(), other.end(), data());
            size_ = other.size_;
        }
        return *this;
    }
    SmallVector& operator=(SmallVector&& other) noexcept {
        if (this != &other) {
            release();
            take(other);
        }
        return *this;
    }
    ~SmallVector() { release(); }

    std::size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }
    std::size_t capacity() const noexcept { return heap_ != nullptr ? capacity_ : N; }
    /// True while the elements live inside the object.
    bool is_inline() const noexcept { return heap_ == nullptr; }

    T* data() noexcept { return heap_ != nullptr ? heap_ : std::launder(reinterpret_cast<T*>(inline_)); }
    const T* data() const noexcept {
        return heap_ != nullptr ? heap_ : std::launder(reinterpret_cast<const T*>(inline_));
    }
    T* begin() noexcept { return data(); }
    T* end() noexcept { return data() + size_; }
    const T* begin() const noexcept { return data(); }
    const T* end() const noexcept { return data() + size_; }

    T& operator[](std::size_t index) {
        if (index >= size_) check::index_out_of_bounds(size_, index);
        return data()[index];
    }
    const T& operator[](std::size_t index) const {
        if (index >= size_) check::index_out_of_bounds(size_, index);
        return data()[index];
    }
    T& back() { return (*this)[size_ - 1]; }

    /// Whether an element equals `value`.
    bool contains(const T& value) const { return std::find(begin(), end(), value) != end(); }

    void push_back(T value) {
        if (size_ == capacity()) reserve(capacity() * 2);
        std::construct_at(data() + size_, std::move(value));
        ++size_;
    }

    void clear() noexcept {
        std::destroy(begin(), end());
        size_ = 0;
    }

    /// Removes element `index` by moving the last element into its place.
    T swap_remove(std::size_t index) {
        T removed = std::move((*this)[index]);
        if (index + 1 != size_) data()[index] = std::move(data()[size_ - 1]);
        std::destroy_at(data() + size_ - 1);
        --size_;
        return removed;
    }

    /// Removes element `index`, keeping the order of the others.
    T remove(std::size_t index) {
        T removed = std::move((*this)[index]);
        std::move(begin() + index + 1, end(), begin() + index);
        std::destroy_at(data() + size_ - 1);
        --size_;
        return removed;
    }

    /// Keeps the elements for which `keep` holds, in their order.
    template <class Keep>
    void retain(Keep&& keep) {
        std::size_t kept = 0;
        for (std::size_t i = 0; i < size_; ++i) {
            if (!keep(data()[i])) continue;
            if (kept != i) data()[kept] = std::move(data()[i]);
            ++kept;
        }
        std::destroy(begin() + kept, end());
        size_ = kept;
    }

private:
    void reserve(std::size_t capacity) {
        if (capacity <= this->capacity()) return;
        T* bigger = static_cast<T*>(::operator new(capacity * sizeof(T), std::align_val_t{alignof(T)}));
        std::uninitialized_move(begin(), end(), bigger);
        std::destroy(begin(), end());
        free_heap();
        heap_ = bigger;
        capacity_ = capacity;
    }

    void free_heap() noexcept {
        if (heap_ != nullptr) ::operator delete (heap_, std::align_val_t{alignof(T)});
        heap_ = nullptr;
        capacity_ = 0;
    }

    void release() noexcept {
        clear();
        free_heap();
    }

    void take(SmallVector& other) noexcept {
        if (other.heap_ != nullptr) {
            heap_ = std::exchange(other.heap_, nullptr);
            capacity_ = std::exchange(other.capacity_, 0);
        } else {
            std::uninitialized_move(other.begin(), other.end(), data());
            std::destroy(other.begin(), other.end());
        }
        size_ = std::exchange(other.size_, 0);
    }

    alignas(T) std::byte inline_[N * sizeof(T)];
    T* heap_ = nullptr;
    std::size_t capacity_ = 0;
    std::size_t size_ = 0;
};

}  // namespace vorrik_utils
