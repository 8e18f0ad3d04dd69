/*
 * Owns each registered state on the heap behind a type-erased entry and finds it again by its
 * type's index. Registration records the state's slot in a map and appends the entry; lookups go
 * through one private search that ends in a checked downcast. A state must be registered before
 * `expect_mut` or `query` asks for it, since both panic on a missing one, while `state` and
 * `state_mut` return null.
 */
#pragma once

// The client's type-keyed store of states: one value per state type, in
// registration order, never removed.

#include <vorrik_utils/error.hpp>
#include <vorrik_utils/type_key.hpp>

#include <fmt/format.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace vorrik_render::framework::state {

/// Registering a second state of one type.
struct StateRegistryError {
    enum class Kind { DuplicateStateType };
    Kind kind = Kind::DuplicateStateType;
    std::string_view type_name;
};

/// A type-erased state that reports the type it holds.
class StateEntry {
public:
    virtual ~StateEntry() = default;
    virtual std::size_t type_index() const noexcept = 0;
};

template <class T>
class TypedEntry final : public StateEntry {
public:
    explicit TypedEntry(T value) : value(std::move(value)) {}
    std::size_t type_index() const noexcept override { return vorrik_utils::type_index<T>(); }
    T value;
};

/// The internal error for a built-in state that is missing.
[[noreturn]] inline void type_not_found(std::string_view type_name) {
    vorrik_utils::panic("Type not found: \"{}\"", type_name);
}

// Growing the vector moves only the owning pointers, so references and pointers to states stay
// valid across later registrations, as long as the registry lives.
class ClientStateRegistry {
public:
    template <class T>
    std::optional<StateRegistryError> register_state(T value) {
        // A duplicate leaves the first value in place; the rejected one is destroyed with the
        // parameter.
        if (!index_.empty() && index_.contains(vorrik_utils::type_index<T>())) {
            return StateRegistryError{StateRegistryError::Kind::DuplicateStateType, vorrik_utils::type_name<T>()};
        }
        // Must precede the append: the size is then the new entry's slot, so the third state gets
        // 2.
        index_.emplace(vorrik_utils::type_index<T>(), entries_.size());
        entries_.push_back(std::make_unique<TypedEntry<T>>(std::move(value)));
        return std::nullopt;
    }

    template <class T>
    const T* state() const {
        return find<T>();
    }
    template <class T>
    T* state_mut() {
        return find<T>();
    }

    /// A built-in state, which start always registers.
    template <class T>
    T& expect_mut() {
        T* found = find<T>();
        if (found == nullptr) type_not_found(vorrik_utils::type_name<T>());
        return *found;
    }

    /// Three distinct states at once, each exclusively.
    template <class A, class B, class C>
    std::tuple<A&, B&, C&> query() {
        // Two equal types would yield two mutable references to one object.
        static_assert(!std::is_same_v<A, B> && !std::is_same_v<A, C> && !std::is_same_v<B, C>,
                      "Duplicate type is not allowed in query");
        return {expect_mut<A>(), expect_mut<B>(), expect_mut<C>()};
    }

private:
    // Const, yet yields a mutable pointer, because `unique_ptr` doesn't pass constness on to what
    // it owns; `state` adds the const back.
    template <class T>
    T* find() const {
        if (index_.empty()) return nullptr;
        const auto found = index_.find(vorrik_utils::type_index<T>());
        if (found == index_.end() || found->second >= entries_.size()) return nullptr;
        StateEntry& entry = *entries_[found->second];
        // Guards the unchecked `static_cast` below.
        if (entry.type_index() != vorrik_utils::type_index<T>()) return nullptr;
        return &static_cast<TypedEntry<T>&>(entry).value;
    }

    std::vector<std::unique_ptr<StateEntry>> entries_;
    std::unordered_map<std::size_t, std::size_t> index_;
};

}  // namespace vorrik_render::framework::state

template <>
struct fmt::formatter<vorrik_render::framework::state::StateRegistryError> : fmt::formatter<std::string_view> {
    auto format(const vorrik_render::framework::state::StateRegistryError& error, fmt::format_context& ctx) const {
        // Doubled braces print as single ones, giving `DuplicateStateType { type_name: "X" }` for
        // a type name X.
        return fmt::format_to(ctx.out(), "DuplicateStateType {{ type_name: \"{}\" }}", error.type_name);
    }
};
