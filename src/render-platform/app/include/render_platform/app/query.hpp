#pragma once

// Queries: `world.query<Entity, const A, B, Opt<C>, With<D>, Without<E>,
// Added<F>, Changed<G>>()` walks the entities that have A, B, D, F and G and
// lack E, in entity index order. Each match yields the fetched terms (a tuple,
// or the item itself when only one term fetches):
//
//   Entity       the entity
//   const T      const T&
//   T            Mut<T> (writes mark the value changed)
//   Opt<const T> const T* (null when absent)
//   Opt<T>       Mut<T> (empty when absent)
//
// With/Without/Added/Changed filter only. Added<T> and Changed<T> compare the
// value's ticks with the running system's last run (outside a system: the
// end of the previous frame).

#include <render_platform/app/change.hpp>
#include <render_platform/app/entity.hpp>
#include <render_platform/app/storage.hpp>
#include <render_platform/app/world.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

namespace render_platform::app {

/// A query filter: the entity has a T (not fetched).
template <class T>
struct With {};
/// A query filter: the entity has no T.
template <class T>
struct Without {};
/// A query filter: the entity's T was added since the system last ran.
template <class T>
struct Added {};
/// A query filter: the entity's T was added or changed since the system last ran.
template <class T>
struct Changed {};
/// A query term fetching the entity's T when it has one, matching either way.
template <class T>
struct Opt {};

namespace query_detail {

enum class Role : std::uint8_t { none, require, exclude, optional };

template <class Term>
struct TermTraits {
    // A plain T: write access.
    using Component = Term;
    static constexpr Role role = Role::require;
    static constexpr bool fetches = true;
    using Item = Mut<Term>;
    static bool matches(const ErasedColumn&, std::uint32_t, SystemTicks) noexcept { return true; }
    static Item fetch(ErasedColumn* column, std::uint32_t at, Entity, SystemTicks ticks) noexcept {
        auto& typed = static_cast<Column<Term>&>(*column);
        return Item(&typed.value_at(at), &typed.ticks_at(at), ticks);
    }
};

template <>
struct TermTraits<Entity> {
    using Component = void;
    static constexpr Role role = Role::none;
    static constexpr bool fetches = true;
    using Item = Entity;
    static bool matches(const ErasedColumn&, std::uint32_t, SystemTicks) noexcept { return true; }
    static Item fetch(ErasedColumn*, std::uint32_t, Entity entity, SystemTicks) noexcept { return entity; }
};

template <class T>
struct TermTraits<const T> {
    using Component = T;
    static constexpr Role role = Role::require;
    static constexpr bool fetches = true;
    using Item = const T&;
    static bool matches(const ErasedColumn&, std::uint32_t, SystemTicks) noexcept { return true; }
    static Item fetch(ErasedColumn* column, std::uint32_t at, Entity, SystemTicks) noexcept {
        return static_cast<Column<T>&>(*column).value_at(at);
    }
};

template <class T>
struct TermTraits<Opt<const T>> {
    using Component = T;
    static constexpr Role role = Role::optional;
    static constexpr bool fetches = true;
    using Item = const T*;
    static bool matches(const ErasedColumn&, std::uint32_t, SystemTicks) noexcept { return true; }
    static Item fetch(ErasedColumn* column, std::uint32_t at, Entity, SystemTicks) noexcept {
        return at == ErasedColumn::kNone ? nullptr : &static_cast<Column<T>&>(*column).value_at(at);
    }
};

template <class T>
struct TermTraits<Opt<T>> {
    using Component = T;
    static constexpr Role role = Role::optional;
    static constexpr bool fetches = true;
    using Item = Mut<T>;
    static bool matches(const ErasedColumn&, std::uint32_t, SystemTicks) noexcept { return true; }
    static Item fetch(ErasedColumn* column, std::uint32_t at, Entity, SystemTicks ticks) noexcept {
        if (at == ErasedColumn::kNone) return Item();
        auto& typed = static_cast<Column<T>&>(*column);
        return Item(&typed.value_at(at), &typed.ticks_at(at), ticks);
    }
};

template <class T, Role R>
struct FilterTraits {
    using Component = T;
    static constexpr Role role = R;
    static constexpr bool fetches = false;
    using Item = void;
    static bool matches(const ErasedColumn&, std::uint32_t, SystemTicks) noexcept { return true; }
};

template <class T>
struct TermTraits<With<T>> : FilterTraits<T, Role::require> {};
template <class T>
struct TermTraits<Without<T>> : FilterTraits<T, Role::exclude> {};

template <class T>
struct TermTraits<Added<T>> : FilterTraits<T, Role::require> {
    static bool matches(const ErasedColumn& column, std::uint32_t at, SystemTicks ticks) noexcept {
        return column.ticks_at(at).is_added(ticks.last_run, ticks.this_run);
    }
};
template <class T>
struct TermTraits<Changed<T>> : FilterTraits<T, Role::require> {
    static bool matches(const ErasedColumn& column, std::uint32_t at, SystemTicks ticks) noexcept {
        return column.ticks_at(at).is_changed(ticks.last_run, ticks.this_run);
    }
};

template <class Term>
using ItemTuple = std::conditional_t<TermTraits<Term>::fetches, std::tuple<typename TermTraits<Term>::Item>, std::tuple<>>;

}  // namespace query_detail

/// How many entities a query matched, for "exactly one" lookups.
enum class SingleCount : std::uint8_t { none, one, many };

/// A looked-up match: empty, or the item.
template <class Items, class Item>
class QueryMatch {
public:
    /// No match.
    QueryMatch() = default;
    /// A match with its fetched items.
    explicit QueryMatch(Items items) : items_(std::move(items)) {}

    /// Whether there is a match.
    explicit operator bool() const noexcept { return items_.has_value(); }
    /// Whether there is a match.
    bool has_value() const noexcept { return items_.has_value(); }
    /// The match's item (the tuple, or the lone term's item).
    Item operator*() {
        if constexpr (std::tuple_size_v<Items> == 1) {
            return std::get<0>(*items_);
        } else {
            return *items_;
        }
    }

private:
    std::optional<Items> items_;
};

/// The answer of `single()`: none, one (with its item) or many.
template <class Items, class Item>
class QuerySingle {
public:
    /// The count and, for exactly one, the match.
    QuerySingle(SingleCount count, QueryMatch<Items, Item> match) : count_(count), match_(std::move(match)) {}

    /// None, one or many.
    SingleCount count() const noexcept { return count_; }
    /// True only for exactly one match.
    explicit operator bool() const noexcept { return count_ == SingleCount::one; }
    /// The lone match's item; only valid when the count is one.
    Item operator*() { return *match_; }

private:
    SingleCount count_;
    QueryMatch<Items, Item> match_;
};

/// The entities with every required term and no excluded one, and their fetched items.
template <class... Terms>
class Query {
    static constexpr std::size_t N = sizeof...(Terms);
    using Positions = std::array<std::uint32_t, N>;

public:
    /// The fetched items of one match, in term order.
    using Items = decltype(std::tuple_cat(std::declval<query_detail::ItemTuple<Terms>>()...));
    /// What iteration yields: the items, or the lone item when only one term fetches.
    using Item = std::conditional_t<std::tuple_size_v<Items> == 1, std::tuple_element_t<0, Items>, Items>;
    static_assert(std::tuple_size_v<Items> > 0, "a query fetches at least one term");

    /// Resolves the terms' columns; `ticks` decide what `Added` and `Changed` see.
    Query(World& world, SystemTicks ticks) : world_(&world), ticks_(ticks) {
        resolve(std::index_sequence_for<Terms...>{});
    }

    /// The end of iteration.
    class Sentinel {};

    /// Walks the matches in entity index order.
    class Iterator {
    public:
        /// What the iterator yields.
        using value_type = Item;
        using difference_type = std::ptrdiff_t;

        /// Starts at `cursor` and moves to the first match from there.
        Iterator(Query* query, std::size_t cursor) : query_(query), cursor_(cursor) { settle(); }

        /// The current match's items.
        Item operator*() const { return query_->item(current_, positions_); }
        /// Moves to the next match.
        Iterator& operator++() {
            ++cursor_;
            settle();
            return *this;
        }
        /// Moves to the next match.
        void operator++(int) { ++*this; }
        /// Whether the matches are used up.
        bool at_end() const noexcept { return cursor_ >= query_->end_cursor(); }
        friend bool operator==(const Iterator& it, Sentinel) noexcept { return it.at_end(); }

    private:
        void settle() {
            while (cursor_ < query_->end_cursor()) {
                current_ = query_->candidate(cursor_);
                if (current_ != Entity::PLACEHOLDER && query_->match(current_, positions_)) return;
                ++cursor_;
            }
        }

        Query* query_;
        std::size_t cursor_;
        Entity current_;
        Positions positions_{};
    };

    /// The first match, in entity index order.
    Iterator begin() {
        if (driver_ != nullptr) driver_->ensure_sorted();
        return Iterator(this, 0);
    }
    /// Past the last match.
    Sentinel end() const noexcept { return {}; }

    /// The match for `entity`, or empty.
    QueryMatch<Items, Item> get(Entity entity) {
        Positions positions{};
        if (empty_ || !world_->is_alive(entity) || !match(entity, positions)) return {};
        return QueryMatch<Items, Item>(items(entity, positions, std::index_sequence_for<Terms...>{}));
    }

    /// Whether `entity` matches.
    bool contains(Entity entity) {
        Positions positions{};
        return !empty_ && world_->is_alive(entity) && match(entity, positions);
    }

    /// None, the one match, or many.
    QuerySingle<Items, Item> single() {
        if (driver_ != nullptr) driver_->ensure_sorted();
        Entity first;
        Positions first_positions{};
        bool found = false;
        for (std::size_t cursor = 0; cursor < end_cursor(); ++cursor) {
            const Entity entity = candidate(cursor);
            Positions positions{};
            if (entity == Entity::PLACEHOLDER || !match(entity, positions)) continue;
            if (found) return {SingleCount::many, {}};
            found = true;
            first = entity;
            first_positions = positions;
        }
        if (!found) return {SingleCount::none, {}};
        return {SingleCount::one,
                QueryMatch<Items, Item>(items(first, first_positions, std::index_sequence_for<Terms...>{}))};
    }

    /// Whether nothing matches.
    bool is_empty() { return begin() == end(); }

    /// How many entities match.
    std::size_t count() {
        std::size_t total = 0;
        for (Iterator it = begin(); !(it == end()); ++it) ++total;
        return total;
    }

private:
    template <std::size_t... Is>
    void resolve(std::index_sequence<Is...>) {
        (resolve_one<Is, Terms>(), ...);
    }

    template <std::size_t K, class Term>
    void resolve_one() {
        using Traits = query_detail::TermTraits<Term>;
        if constexpr (std::is_void_v<typename Traits::Component>) {
            columns_[K] = nullptr;
        } else {
            columns_[K] = world_->template column<typename Traits::Component>();
            if constexpr (Traits::role == query_detail::Role::require) {
                if (columns_[K] == nullptr) {
                    empty_ = true;
                } else if (driver_ == nullptr || columns_[K]->size() < driver_->size()) {
                    driver_ = columns_[K];
                }
            }
        }
    }

    std::size_t end_cursor() const noexcept {
        if (empty_) return 0;
        return driver_ != nullptr ? driver_->size() : world_->entities().index_end();
    }

    Entity candidate(std::size_t cursor) const noexcept {
        if (driver_ != nullptr) return driver_->entities()[cursor];
        return world_->entities().alive_at(static_cast<std::uint32_t>(cursor));
    }

    bool match(Entity entity, Positions& positions) const noexcept {
        return match_all(entity, positions, std::index_sequence_for<Terms...>{});
    }

    template <std::size_t... Is>
    bool match_all(Entity entity, Positions& positions, std::index_sequence<Is...>) const noexcept {
        return (match_one<Is, Terms>(entity, positions) && ...);
    }

    template <std::size_t K, class Term>
    bool match_one(Entity entity, Positions& positions) const noexcept {
        using Traits = query_detail::TermTraits<Term>;
        constexpr query_detail::Role role = Traits::role;
        if constexpr (role == query_detail::Role::none) {
            positions[K] = ErasedColumn::kNone;
            return true;
        } else {
            const ErasedColumn* column = columns_[K];
            std::uint32_t at = ErasedColumn::kNone;
            if (column != nullptr) {
                at = column->position(entity.index());
                if (at != ErasedColumn::kNone && column->entities()[at] != entity) at = ErasedColumn::kNone;
            }
            positions[K] = at;
            if constexpr (role == query_detail::Role::require) {
                return at != ErasedColumn::kNone && Traits::matches(*column, at, ticks_);
            } else if constexpr (role == query_detail::Role::exclude) {
                return at == ErasedColumn::kNone;
            } else {
                return true;
            }
        }
    }

    template <std::size_t... Is>
    Items items(Entity entity, const Positions& positions, std::index_sequence<Is...>) const {
        return std::tuple_cat(item_one<Is, Terms>(entity, positions)...);
    }

    template <std::size_t K, class Term>
    query_detail::ItemTuple<Term> item_one(Entity entity, const Positions& positions) const {
        using Traits = query_detail::TermTraits<Term>;
        if constexpr (Traits::fetches) {
            return query_detail::ItemTuple<Term>(Traits::fetch(columns_[K], positions[K], entity, ticks_));
        } else {
            return {};
        }
    }

    Item item(Entity entity, const Positions& positions) const {
        if constexpr (std::tuple_size_v<Items> == 1) {
            return std::get<0>(items(entity, positions, std::index_sequence_for<Terms...>{}));
        } else {
            return items(entity, positions, std::index_sequence_for<Terms...>{});
        }
    }

    World* world_;
    SystemTicks ticks_;
    std::array<ErasedColumn*, N> columns_{};
    ErasedColumn* driver_ = nullptr;
    bool empty_ = false;
};

template <class... Terms>
Query<Terms...> World::query() {
    return Query<Terms...>(*this, read_ticks());
}

}  // namespace render_platform::app
