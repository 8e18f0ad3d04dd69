#pragma once

// The two borrows every call takes, in this order: the Python object's own
// (shared for readers, exclusive for writers and steps; guarded by the
// interpreter lock), then the world storage's atomic word, shared by every
// selection of one batch. A conflict is a panic; guards give both back on
// every path, unwinding included.

#include <vorrik_utils/error.hpp>

#include <atomic>
#include <cstdint>

namespace rararerud_py::data {

/// The borrow of one Python object: 0 free, n > 0 readers, -1 one writer.
class ObjectBorrow {
public:
    class Shared {
    public:
        explicit Shared(ObjectBorrow& owner) : owner_(&owner) {
            if (owner.state_ < 0) vorrik_utils::panic("Already mutably borrowed");
            ++owner.state_;
        }
        ~Shared() { --owner_->state_; }
        Shared(const Shared&) = delete;
        Shared& operator=(const Shared&) = delete;

    private:
        ObjectBorrow* owner_;
    };

    class Exclusive {
    public:
        explicit Exclusive(ObjectBorrow& owner) : owner_(&owner) {
            if (owner.state_ != 0) vorrik_utils::panic("Already borrowed");
            owner.state_ = -1;
        }
        ~Exclusive() { owner_->state_ = 0; }
        Exclusive(const Exclusive&) = delete;
        Exclusive& operator=(const Exclusive&) = delete;

    private:
        ObjectBorrow* owner_;
    };

    Shared shared() { return Shared(*this); }
    Exclusive exclusive() { return Exclusive(*this); }

private:
    int state_ = 0;
};

/// The borrow word of a world storage: 0 free, a reader count below the top
/// bit, the top bit alone for one writer.
class StorageBorrow {
public:
    static constexpr std::uint64_t kWriter = std::uint64_t{1} << 63;

    class Shared {
    public:
        explicit Shared(StorageBorrow& owner) : owner_(&owner) {
            if (owner.word_.fetch_add(1, std::memory_order_acquire) & kWriter) {
                owner.word_.fetch_sub(1, std::memory_order_relaxed);
                vorrik_utils::panic("already mutably borrowed");
            }
        }
        ~Shared() { owner_->word_.fetch_sub(1, std::memory_order_release); }
        Shared(const Shared&) = delete;
        Shared& operator=(const Shared&) = delete;

    private:
        StorageBorrow* owner_;
    };

    class Exclusive {
    public:
        explicit Exclusive(StorageBorrow& owner) : owner_(&owner) {
            std::uint64_t expected = 0;
            if (!owner.word_.compare_exchange_strong(expected, kWriter, std::memory_order_acquire)) {
                vorrik_utils::panic(expected & kWriter ? "already mutably borrowed" : "already immutably borrowed");
            }
        }
        ~Exclusive() { owner_->word_.store(0, std::memory_order_release); }
        Exclusive(const Exclusive&) = delete;
        Exclusive& operator=(const Exclusive&) = delete;

    private:
        StorageBorrow* owner_;
    };

    Shared shared() { return Shared(*this); }
    Exclusive exclusive() { return Exclusive(*this); }
    std::uint64_t word() const noexcept { return word_.load(std::memory_order_relaxed); }

private:
    std::atomic<std::uint64_t> word_{0};
};

}  // namespace rararerud_py::data
