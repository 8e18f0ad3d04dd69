#pragma once

// Type-keyed component sets: at most one component per concrete type, found by
// that type alone. Components are plain C++ values; the set boxes each one in
// `Boxed<T, V>`, which implements the value kind V (`plugin::Module`,
// `data::AnyData`, `data::AnyPipelineData`) for T. Slots are indexed by the
// dense `vorrik_utils::type_index`, so a lookup is one bounds check and one
// pointer load, with no hashing.

#include "vorrik_utils/error.hpp"
#include "vorrik_utils/format.hpp"
#include "vorrik_utils/type_key.hpp"

#include <concepts>
#include <cstddef>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace rararerud_core::anyset {

/// Root of every value kind: the type-erased view through which a boxed
/// component reports its concrete type, so that it can be downcast.
class AsAny {
public:
    virtual ~AsAny() = default;

    /// Identity of the boxed component's concrete type.
    virtual vorrik_utils::TypeKey type_key() const noexcept = 0;

protected:
    AsAny() = default;
    AsAny(const AsAny&) = default;
    AsAny& operator=(const AsAny&) = default;
};

/// Base of a value kind V: a boxed component that copies itself as a V.
template <class V>
class ValueKind : public AsAny {
public:
    virtual std::unique_ptr<V> clone_box() const = 0;
};

template <class T, class V>
class Boxed;

/// The operations of value kind V that are specific to V, implemented for
/// component type T. Kinds with operations of their own specialise this (the
/// specialisation reaches the value through `Boxed<T, V>`); the primary
/// template adds nothing.
template <class T, class V>
class KindHooks : public V {};

/// A component of type T seen through value kind V.
template <class T, class V>
class Boxed final : public KindHooks<T, V> {
    static_assert(std::is_same_v<T, std::remove_cvref_t<T>>, "components are boxed by value");
    static_assert(std::copy_constructible<T>, "components are cloned by copy");

public:
    template <class... Args>
    explicit Boxed(std::in_place_t, Args&&... args) : value(std::forward<Args>(args)...) {}

    vorrik_utils::TypeKey type_key() const noexcept override { return vorrik_utils::type_key<T>(); }
    std::unique_ptr<V> clone_box() const override { return std::make_unique<Boxed>(*this); }

    T value;
};

/// Boxes `value` as value kind V.
template <class V, class T>
std::unique_ptr<V> make_boxed(T value) {
    return std::make_unique<Boxed<T, V>>(std::in_place, std::move(value));
}

/// The T held by a boxed component; "downcast failed" when it holds another type.
template <class T, class V>
    requires std::derived_from<V, AsAny>
const T& downcast(const V& component) {
    if (component.type_key().index != vorrik_utils::type_index<T>()) vorrik_utils::panic("downcast failed");
    return static_cast<const Boxed<T, V>&>(component).value;
}

template <class T, class V>
    requires std::derived_from<V, AsAny>
T& downcast(V& component) {
    if (component.type_key().index != vorrik_utils::type_index<T>()) vorrik_utils::panic("downcast failed");
    return static_cast<Boxed<T, V>&>(component).value;
}

/// One boxed component per concrete type. Copying a set copies every
/// component through its `clone_box`; the copies are independent.
template <class V>
class AnySet {
public:
    AnySet() = default;
    ~AnySet() = default;

    /// Leaves `other` empty.
    AnySet(AnySet&& other) noexcept
        : slots_(std::move(other.slots_)), count_(std::exchange(other.count_, 0)) {
        other.slots_.clear();
    }

    AnySet& operator=(AnySet&& other) noexcept {
        if (this != &other) {
            slots_ = std::move(other.slots_);
            other.slots_.clear();
            count_ = std::exchange(other.count_, 0);
        }
        return *this;
    }

    AnySet(const AnySet& other) : slots_(other.slots_.size()), count_(other.count_) {
        for (std::size_t i = 0; i < other.slots_.size(); ++i) {
            if (other.slots_[i]) slots_[i] = other.slots_[i]->clone_box();
        }
    }

    AnySet& operator=(const AnySet& other) {
        if (this != &other) *this = AnySet(other);
        return *this;
    }

    template <class T>
    bool contains() const noexcept {
        return find<T>() != nullptr;
    }

    /// The T component, or nullptr when absent.
    template <class T>
    const T* find() const noexcept {
        static_assert(std::is_same_v<T, std::remove_cvref_t<T>>, "components are found by their plain type");
        const V* slot = slot_of(vorrik_utils::type_index<T>());
        return slot == nullptr ? nullptr : &static_cast<const Boxed<T, V>*>(slot)->value;
    }

    template <class T>
    T* find_mut() noexcept {
        static_assert(std::is_same_v<T, std::remove_cvref_t<T>>, "components are found by their plain type");
        V* slot = slot_of(vorrik_utils::type_index<T>());
        return slot == nullptr ? nullptr : &static_cast<Boxed<T, V>*>(slot)->value;
    }

    /// The T component; "Data not found: {}" when absent.
    template <class T>
    const T& get() const {
        const T* found = find<T>();
        if (found == nullptr) not_found<T>();
        return *found;
    }

    template <class T>
    T& get_mut() {
        T* found = find_mut<T>();
        if (found == nullptr) not_found<T>();
        return *found;
    }

    /// Adds `value` as the T component; "data already exists {}" when one is
    /// present, which stays in place.
    template <class T>
    void insert(T value) {
        const std::size_t index = vorrik_utils::type_index<T>();
        if (slot_of(index) != nullptr) vorrik_utils::panic("data already exists {}", vorrik_utils::type_name<T>());
        store(index, make_boxed<V>(std::move(value)));
    }

    /// Stores a boxed component under the type it reports, replacing (and
    /// destroying) a component of that type.
    void insert_boxed(std::unique_ptr<V> component) {
        if (!component) vorrik_utils::panic("insert_boxed of an empty box");
        const std::size_t index = component->type_key().index;
        store(index, std::move(component));
    }

    /// Moves the T component's box out; the set then holds no T component
    /// until the box is stored again with `insert_boxed`. "Data not found: {}"
    /// when absent. Moves a pointer only.
    template <class T>
    std::unique_ptr<V> take_box() {
        V* slot = slot_of(vorrik_utils::type_index<T>());
        if (slot == nullptr) not_found<T>();
        --count_;
        return std::move(slots_[vorrik_utils::type_index<T>()]);
    }

    /// Destroys the T component if there is one.
    template <class T>
    void remove() noexcept {
        const std::size_t index = vorrik_utils::type_index<T>();
        if (index < slots_.size() && slots_[index]) {
            slots_[index].reset();
            --count_;
        }
    }

    std::size_t size() const noexcept { return count_; }
    bool empty() const noexcept { return count_ == 0; }

    /// Calls `visit(component)` for every component, in type-index order.
    template <class F>
    void for_each(F&& visit) const {
        for (const std::unique_ptr<V>& slot : slots_) {
            if (slot) visit(static_cast<const V&>(*slot));
        }
    }

    template <class F>
    void for_each(F&& visit) {
        for (std::unique_ptr<V>& slot : slots_) {
            if (slot) visit(*slot);
        }
    }

private:
    const V* slot_of(std::size_t index) const noexcept {
        return index < slots_.size() ? slots_[index].get() : nullptr;
    }

    V* slot_of(std::size_t index) noexcept { return index < slots_.size() ? slots_[index].get() : nullptr; }

    void store(std::size_t index, std::unique_ptr<V> component) {
        if (index >= slots_.size()) slots_.resize(index + 1);
        if (!slots_[index]) ++count_;
        slots_[index] = std::move(component);
    }

    template <class T>
    [[noreturn]] static void not_found() {
        vorrik_utils::panic("Data not found: {}", vorrik_utils::format::quoted(vorrik_utils::type_name<T>()));
    }

    std::vector<std::unique_ptr<V>> slots_;
    std::size_t count_ = 0;
};

}  // namespace rararerud_core::anyset
