#pragma once

// Generational slab: values in slots addressed by 64-bit keys holding the slot
// index in bits 0..31 and the slot's generation in bits 32..63. Removing a
// value raises its slot's generation, so keys of removed values stop
// resolving; the most recently emptied slot is reused first.

#include "vorrik_utils/check.hpp"
#include "vorrik_utils/error.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace vorrik_utils {

/// The raw key of slot `index` at `generation`; an index beyond 32 bits stops
/// with "index out of range: TryFromIntError(())".
inline std::uint64_t compose_slab_key(std::size_t index, std::uint32_t generation) {
    if (index > std::numeric_limits<std::uint32_t>::max()) panic("index out of range: TryFromIntError(())");
    return (static_cast<std::uint64_t>(generation) << 32) | static_cast<std::uint64_t>(index);
}

/// Values of type V under keys of type K: `std::uint64_t` (or an enumeration
/// over it), or a struct holding the raw key in its `value` field.
template <class K, class V>
class Slab {
public:
    Slab() = default;
    Slab(const Slab&) = default;
    Slab& operator=(const Slab&) = default;
    ~Slab() = default;

    /// Leaves `other` empty.
    Slab(Slab&& other) noexcept
        : entries_(std::move(other.entries_)),
          len_(std::exchange(other.len_, 0)),
          first_vacant_(std::exchange(other.first_vacant_, 0)),
          touched_(std::exchange(other.touched_, 0)) {
        other.entries_.clear();
    }

    Slab& operator=(Slab&& other) noexcept {
        if (this != &other) {
            entries_ = std::move(other.entries_);
            other.entries_.clear();
            len_ = std::exchange(other.len_, 0);
            first_vacant_ = std::exchange(other.first_vacant_, 0);
            touched_ = std::exchange(other.touched_, 0);
        }
        return *this;
    }

    /// An empty slab with room for `capacity` slots.
    static Slab with_capacity(std::size_t capacity) {
        Slab slab;
        slab.entries_.reserve(capacity);
        return slab;
    }

    /// Stores `value` in the first vacant slot (keeping that slot's
    /// generation) or in a new slot of generation 1.
    K insert(V value) {
        if (first_vacant_ < entries_.size()) {
            Slot& slot = entries_[first_vacant_];
            if (slot.value) check::unreachable();
            const std::uint64_t key = compose_slab_key(first_vacant_, slot.generation);
            slot.value.emplace(std::move(value));
            touched_ = std::max(touched_, first_vacant_ + 1);
            first_vacant_ = slot.next_vacant;
            ++len_;
            return from_raw(key);
        }
        const std::size_t index = entries_.size();
        const std::uint64_t key = compose_slab_key(index, 1);
        entries_.push_back(Slot{std::optional<V>(std::move(value)), 1, 0});
        first_vacant_ = entries_.size();
        touched_ = entries_.size();
        ++len_;
        return from_raw(key);
    }

    /// The value under `key`, or nullptr when the key does not resolve.
    V* get(K key) noexcept {
        Slot* slot = resolve(*this, to_raw(key));
        return slot == nullptr ? nullptr : &*slot->value;
    }

    const V* get(K key) const noexcept {
        const Slot* slot = resolve(*this, to_raw(key));
        return slot == nullptr ? nullptr : &*slot->value;
    }

    bool contains(K key) const noexcept { return get(key) != nullptr; }

    /// Drops the value under `key` and says whether there was one; a key that
    /// does not resolve is ignored.
    bool remove(K key) {
        const std::uint64_t raw = to_raw(key);
        Slot* slot = resolve(*this, raw);
        if (slot == nullptr) return false;
        slot->value.reset();
        ++slot->generation;
        slot->next_vacant = first_vacant_;
        first_vacant_ = static_cast<std::size_t>(raw & 0xffff'ffffu);
        --len_;
        return true;
    }

    /// Empties every slot (raising the generation of occupied ones) and links
    /// the vacant slots in index order; the memory stays allocated.
    void reset() noexcept {
        // Slots past `touched_` are still vacant and linked in order from the
        // last reset, so a slab that once held a pile resets at the cost of
        // what it held since.
        for (std::size_t i = 0; i < touched_; ++i) {
            Slot& slot = entries_[i];
            if (slot.value) {
                slot.value.reset();
                ++slot.generation;
            }
            slot.next_vacant = i + 1;
        }
        first_vacant_ = 0;
        len_ = 0;
        touched_ = 0;
    }

    /// Number of occupied slots.
    std::size_t size() const noexcept { return len_; }
    bool empty() const noexcept { return len_ == 0; }

    /// Number of slots, occupied or vacant; scans by slot index go up to it.
    std::size_t slot_count() const noexcept { return entries_.size(); }

    /// Key of the value in slot `index`, or nothing for a vacant slot.
    std::optional<K> key_at(std::size_t index) const {
        const Slot& slot = check::at(entries_, index);
        if (!slot.value) return std::nullopt;
        return from_raw(compose_slab_key(index, slot.generation));
    }

    /// Calls `visit(key, value)` for every occupied slot, in slot order.
    template <class F>
    void for_each(F&& visit) const {
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            const Slot& slot = entries_[i];
            if (slot.value) visit(from_raw(compose_slab_key(i, slot.generation)), *slot.value);
        }
    }

    template <class F>
    void for_each(F&& visit) {
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            Slot& slot = entries_[i];
            if (slot.value) visit(from_raw(compose_slab_key(i, slot.generation)), *slot.value);
        }
    }

private:
    struct Slot {
        std::optional<V> value;
        // Of the value while occupied; the one a reuse will carry while vacant.
        std::uint32_t generation;
        // Next vacant slot while vacant.
        std::size_t next_vacant;
    };

    static constexpr bool kScalarKey = std::is_integral_v<K> || std::is_enum_v<K>;

    static K from_raw(std::uint64_t raw) noexcept {
        if constexpr (kScalarKey) {
            return static_cast<K>(raw);
        } else {
            return K{raw};
        }
    }

    static std::uint64_t to_raw(K key) noexcept {
        if constexpr (kScalarKey) {
            return static_cast<std::uint64_t>(key);
        } else {
            return key.value;
        }
    }

    // The occupied slot of `raw`'s index and generation, or nullptr.
    template <class Self>
    static auto* resolve(Self& self, std::uint64_t raw) noexcept {
        const auto index = static_cast<std::size_t>(raw & 0xffff'ffffu);
        const auto generation = static_cast<std::uint32_t>(raw >> 32);
        auto* slot = index < self.entries_.size() ? &self.entries_[index] : nullptr;
        return slot != nullptr && slot->value && slot->generation == generation ? slot : nullptr;
    }

    std::vector<Slot> entries_;
    std::size_t len_ = 0;
    // Equals entries_.size() when no slot is vacant.
    std::size_t first_vacant_ = 0;
    // One past the highest slot occupied since the last reset.
    std::size_t touched_ = 0;
};

}  // namespace vorrik_utils
