#pragma once

// Per-thread pools of scratch objects. A step takes its work objects (lists,
// hash sets, workspaces, `PipelineData`) from the running thread's pools and
// gives them back when their `Guard` is destroyed, so that after warm-up no
// take allocates.
//
// A pooled type T needs a default constructor. Taking a reused object resets
// it through `Reset<T>`: by default T's own `void reset()` if it has one,
// otherwise nothing (the users rebuild such objects, e.g. `PipelineData`).
// `std::vector` and `std::unordered_set` are cleared, keeping capacity.
// Other components customise by giving their type `void reset()` or by
// specialising `Reset<T>`.

#include "vorrik_utils/error.hpp"
#include "vorrik_utils/type_key.hpp"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <unordered_set>
#include <utility>
#include <vector>

namespace vorrik_utils::mem {

template <class T>
concept HasResetMember = requires(T& object) { object.reset(); };

/// What a reused object goes through when it is taken again.
template <class T>
struct Reset {
    static void apply(T& object) {
        if constexpr (HasResetMember<T>) object.reset();
    }
};

template <class T, class Alloc>
struct Reset<std::vector<T, Alloc>> {
    static void apply(std::vector<T, Alloc>& list) noexcept { list.clear(); }
};

template <class K, class Hash, class Eq, class Alloc>
struct Reset<std::unordered_set<K, Hash, Eq, Alloc>> {
    static void apply(std::unordered_set<K, Hash, Eq, Alloc>& set) noexcept { set.clear(); }
};

/// The zero of an element of a sized list; Eigen types are not zeroed by
/// value-initialisation, hence their `Zero()`.
template <class T>
T zero_value() {
    if constexpr (requires { T::Zero(); }) {
        return T::Zero();
    } else {
        return T{};
    }
}

class ObjectPools;

/// Owns one taken object and gives it back to its thread's pools when
/// destroyed. Stays on the thread that took it. A moved-from guard is empty:
/// destroying it does nothing, dereferencing it is a broken invariant.
template <class T>
class Guard {
public:
    Guard(Guard&& other) noexcept : obj_(std::move(other.obj_)), pools_(other.pools_) {}
    Guard& operator=(Guard&& other) noexcept {
        if (this != &other) {
            give_back();
            obj_ = std::move(other.obj_);
            pools_ = other.pools_;
        }
        return *this;
    }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    ~Guard() { give_back(); }

    T& operator*() { return checked(); }
    const T& operator*() const { return checked(); }
    T* operator->() { return &checked(); }
    const T* operator->() const { return &checked(); }

private:
    friend class ObjectPools;

    Guard(std::unique_ptr<T> obj, ObjectPools& pools) noexcept : obj_(std::move(obj)), pools_(&pools) {}

    T& checked() const {
        if (!obj_) panic("obj is None");
        return *obj_;
    }

    void give_back() noexcept;

    std::unique_ptr<T> obj_;
    ObjectPools* pools_;
};

/// Idle objects of every type used on one thread, each type's stack used
/// last in, first out. Entries are made on the first give-back of a type and
/// never removed; idle objects are freed when the pools are destroyed.
/// Not shared between threads, so no locking.
class ObjectPools {
public:
    ObjectPools() = default;
    ObjectPools(const ObjectPools&) = delete;
    ObjectPools& operator=(const ObjectPools&) = delete;
    ~ObjectPools() {
        // An idle object may own guards of these pools; what it gives back
        // while being destroyed lands in a fresh table, destroyed in turn.
        while (!pools_.empty()) {
            std::vector<std::unique_ptr<PoolBase>> doomed = std::move(pools_);
            pools_.clear();
        }
    }

    /// The most recently given-back T, reset, or a new default T (not reset).
    template <class T>
    Guard<T> take() {
        std::unique_ptr<T> obj;
        if (TypedPool<T>* pool = find<T>(); pool != nullptr && !pool->stack.empty()) {
            obj = std::move(pool->stack.back());
            pool->stack.pop_back();
            Reset<T>::apply(*obj);
        } else {
            obj = std::make_unique<T>();
        }
        return Guard<T>(std::move(obj), *this);
    }

    /// A list of exactly `len` zero elements; a reused list keeps its capacity.
    template <class T>
    Guard<std::vector<T>> take_sized(std::size_t len) {
        Guard<std::vector<T>> guard = take<std::vector<T>>();
        std::vector<T>& list = *guard;
        if (len == 0) return guard;
        if (list.capacity() < len) list.reserve(std::max(len, 2 * list.capacity()));
        list.assign(len, zero_value<T>());
        return guard;
    }

    /// Number of idle T objects on this pools' stack.
    template <class T>
    std::size_t idle_count() const noexcept {
        const TypedPool<T>* pool = find<T>();
        return pool == nullptr ? 0 : pool->stack.size();
    }

private:
    template <class U>
    friend class Guard;

    struct PoolBase {
        virtual ~PoolBase() = default;
    };

    template <class T>
    struct TypedPool final : PoolBase {
        std::vector<std::unique_ptr<T>> stack;
    };

    template <class T>
    TypedPool<T>* find() const noexcept {
        const std::size_t index = type_index<T>();
        if (index >= pools_.size()) return nullptr;
        return static_cast<TypedPool<T>*>(pools_[index].get());
    }

    template <class T>
    void give_back(std::unique_ptr<T> obj) {
        const std::size_t index = type_index<T>();
        if (index >= pools_.size()) pools_.resize(index + 1);
        std::unique_ptr<PoolBase>& slot = pools_[index];
        if (!slot) slot = std::make_unique<TypedPool<T>>();
        static_cast<TypedPool<T>*>(slot.get())->stack.push_back(std::move(obj));
    }

    // Indexed by the dense `type_index`; empty slots for types never given back here.
    std::vector<std::unique_ptr<PoolBase>> pools_;
};

template <class T>
void Guard<T>::give_back() noexcept {
    if (obj_) pools_->give_back(std::move(obj_));
}

/// The calling thread's pools (`MEM_POOL`), created empty on first access and
/// destroyed with their idle objects when the thread exits.
ObjectPools& mem_pool() noexcept;

}  // namespace vorrik_utils::mem
