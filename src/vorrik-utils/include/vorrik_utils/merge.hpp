#pragma once

// Combining two values of one type into one: repeated file sections, default
// classes filling unset attributes, one scene merged into another. The
// receiver is changed in place; the incoming value is consumed.
//
// Optional values, lists, name-keyed maps and records described with
// `VORRIK_FIELDS` merge out of the box; another type merges by specialising
// `Merge<T>` with `static void merge(T& receiver, T&& incoming, MergeStrategy)`,
// failing only under `NoConflict`.

#include "vorrik_utils/error.hpp"
#include "vorrik_utils/fields.hpp"

#include <fmt/format.h>

#include <cstdint>
#include <iterator>
#include <optional>
#include <ranges>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace vorrik_utils::merge {

/// Passed as one byte: 0 keeps the receiver's value, 1 takes the incoming
/// one, every other value fails on a conflict.
enum class MergeStrategy : std::uint8_t { Keep = 0, Overwrite = 1, NoConflict = 2 };

class MergeError : public Error {
public:
    using Error::Error;
};

/// How T merges; the primary template has no `merge`, so plain values merge
/// only as record fields (by the plain-field rule).
template <class T>
struct Merge {};

template <class T>
concept Mergeable = requires(T& receiver, T&& incoming, MergeStrategy strategy) {
    Merge<T>::merge(receiver, std::move(incoming), strategy);
};

template <Mergeable T>
void merge(T& receiver, T incoming, MergeStrategy strategy) {
    Merge<T>::merge(receiver, std::move(incoming), strategy);
}

/// The element is never merged recursively; equal values conflict too.
template <class T>
struct Merge<std::optional<T>> {
    static void merge(std::optional<T>& receiver, std::optional<T>&& incoming, MergeStrategy strategy) {
        if (!incoming) return;
        if (!receiver || strategy == MergeStrategy::Overwrite) {
            receiver = std::move(incoming);
        } else if (strategy != MergeStrategy::Keep) {
            throw MergeError("Conflict found during merge_no_conflict for Option");
        }
    }
};

/// Appends, under every strategy.
template <class T, class Alloc>
struct Merge<std::vector<T, Alloc>> {
    static void merge(std::vector<T, Alloc>& receiver, std::vector<T, Alloc>&& incoming, MergeStrategy) {
        receiver.insert(receiver.end(), std::make_move_iterator(incoming.begin()),
                        std::make_move_iterator(incoming.end()));
    }
};

/// A map keyed by text names (`std::unordered_map`, `std::map` and maps with
/// their node interface).
template <class M>
concept NameKeyedMap = std::same_as<typename M::key_type, std::string> && requires(M& map) {
    typename M::mapped_type;
    map.extract(map.begin());
    map.find(std::string());
};

/// Entries are taken in the incoming map's order; values are not merged
/// recursively. Under `NoConflict` the entries inserted before the first
/// shared name stay.
template <NameKeyedMap M>
struct Merge<M> {
    static void merge(M& receiver, M&& incoming, MergeStrategy strategy) {
        while (!incoming.empty()) {
            auto node = incoming.extract(incoming.begin());
            auto existing = receiver.find(node.key());
            if (existing == receiver.end()) {
                receiver.insert(std::move(node));
            } else if (strategy == MergeStrategy::Overwrite) {
                existing->second = std::move(node.mapped());
            } else if (strategy != MergeStrategy::Keep) {
                throw MergeError(fmt::format("Conflict key found during merge_no_conflict: {}", node.key()));
            }
        }
    }
};

/// Field by field in declaration order; a failing field leaves the fields
/// before it merged.
template <fields::Described R>
struct Merge<R> {
    static void merge(R& receiver, R&& incoming, MergeStrategy strategy) {
        fields::for_each_field<R>([&](const auto& field) {
            using M = typename std::remove_cvref_t<decltype(field)>::member_type;
            M& mine = field.of(receiver);
            M& theirs = field.of(incoming);
            if constexpr (Mergeable<M>) {
                Merge<M>::merge(mine, std::move(theirs), strategy);
            } else if (strategy == MergeStrategy::Overwrite) {
                mine = std::move(theirs);
            } else if (strategy != MergeStrategy::Keep) {
                throw MergeError("Conflict found during merge_no_conflict for field " + std::string(field.name));
            }
        });
    }
};

/// Merge with `Keep`, which cannot fail.
template <Mergeable T>
void merge_keep(T& receiver, T incoming) {
    try {
        Merge<T>::merge(receiver, std::move(incoming), MergeStrategy::Keep);
    } catch (const MergeError&) {
        panic("unreachable");
    }
}

/// Folds the values in order with `Overwrite` into the first; nothing for an
/// empty sequence. Elements are moved out of an owning rvalue range, copied
/// otherwise.
template <std::ranges::input_range Range>
    requires Mergeable<std::ranges::range_value_t<Range>>
std::optional<std::ranges::range_value_t<Range>> merge_all(Range&& values) {
    using T = std::ranges::range_value_t<Range>;
    constexpr bool owned = !std::is_lvalue_reference_v<Range> && !std::ranges::borrowed_range<Range>;
    std::optional<T> result;
    for (auto&& value : values) {
        T item = [&]() -> T {
            if constexpr (owned) {
                return std::move(value);
            } else {
                return value;
            }
        }();
        if (!result) {
            result.emplace(std::move(item));
            continue;
        }
        try {
            Merge<T>::merge(*result, std::move(item), MergeStrategy::Overwrite);
        } catch (const MergeError&) {
            panic("unreachable");
        }
    }
    return result;
}

}  // namespace vorrik_utils::merge
