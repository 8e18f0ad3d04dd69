#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <optional>

namespace vorrik_utils {

/// A bounded lock-free multi-producer multi-consumer FIFO whose storage is
/// allocated once. A push never blocks and never fails: while the queue is
/// full the oldest value is dropped to make room.
///
/// A bounded ring of cells, each with a turn counter (Vyukov's queue, with
/// turns counted per lap so that a capacity of 1 works): position p lies on
/// lap L = p / capacity; a producer claims p when its cell's turn is 2L, a
/// consumer when it is 2L + 1, and hands the cell to the next lap with
/// 2L + 2. Stamping p + 1 instead would make a full one-cell ring look free
/// to the next push.
template <class T>
class DropOldestQueue {
public:
    /// `capacity` must be at least 1; callers refuse 0 with their own error.
    explicit DropOldestQueue(std::size_t capacity) : capacity_(capacity), cells_(std::make_unique<Cell[]>(capacity)) {
        for (std::size_t i = 0; i < capacity_; ++i) cells_[i].turn.store(0, std::memory_order_relaxed);
    }
    DropOldestQueue(const DropOldestQueue&) = delete;
    DropOldestQueue& operator=(const DropOldestQueue&) = delete;

    std::size_t capacity() const noexcept { return capacity_; }

    /// Appends `value`, dropping the oldest one while the queue is full.
    void push(T value) {
        while (!try_push(value)) static_cast<void>(pop());
    }

    /// Appends `value` by swapping it into its cell, and leaves in `value`
    /// storage to reuse: the oldest value dropped to make room while the
    /// queue was full, or else what the claimed cell held.
    void push_swap(T& value) {
        std::optional<T> dropped;
        while (!try_push_swap(value)) {
            if (std::optional<T> oldest = pop()) dropped = std::move(oldest);
        }
        if (dropped) value = std::move(*dropped);
    }

    /// Removes the oldest value; nothing when the queue is empty.
    std::optional<T> pop() {
        std::size_t position = head_.load(std::memory_order_relaxed);
        for (;;) {
            Cell& cell = cells_[position % capacity_];
            const std::size_t full_turn = 2 * (position / capacity_) + 1;
            const std::size_t turn = cell.turn.load(std::memory_order_acquire);
            const auto lag = static_cast<std::ptrdiff_t>(turn - full_turn);
            if (lag == 0) {
                if (head_.compare_exchange_weak(position, position + 1, std::memory_order_relaxed)) {
                    std::optional<T> value(std::move(cell.value));
                    cell.turn.store(full_turn + 1, std::memory_order_release);
                    return value;
                }
            } else if (lag < 0) {
                return std::nullopt;
            } else {
                position = head_.load(std::memory_order_relaxed);
            }
        }
    }

private:
    struct Cell {
        std::atomic<std::size_t> turn;
        T value;
    };

    bool try_push(T& value) {
        return try_claim([&value](T& held) { held = std::move(value); });
    }
    bool try_push_swap(T& value) {
        return try_claim([&value](T& held) {
            using std::swap;
            swap(held, value);
        });
    }

    /// Claims the cell at the tail and fills it with `fill`; false while full.
    template <class Fill>
    bool try_claim(Fill&& fill) {
        std::size_t position = tail_.load(std::memory_order_relaxed);
        for (;;) {
            Cell& cell = cells_[position % capacity_];
            const std::size_t free_turn = 2 * (position / capacity_);
            const std::size_t turn = cell.turn.load(std::memory_order_acquire);
            const auto lag = static_cast<std::ptrdiff_t>(turn - free_turn);
            if (lag == 0) {
                if (tail_.compare_exchange_weak(position, position + 1, std::memory_order_relaxed)) {
                    fill(cell.value);
                    cell.turn.store(free_turn + 1, std::memory_order_release);
                    return true;
                }
            } else if (lag < 0) {
                return false;
            } else {
                position = tail_.load(std::memory_order_relaxed);
            }
        }
    }

    std::size_t capacity_;
    std::unique_ptr<Cell[]> cells_;
    alignas(64) std::atomic<std::size_t> head_{0};
    alignas(64) std::atomic<std::size_t> tail_{0};
};

}  // namespace vorrik_utils
