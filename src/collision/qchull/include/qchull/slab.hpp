#pragma once

#include <vorrik_utils/error.hpp>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace qchull::slab {

/// Values under generational keys (slot index low 32 bits, generation high 32
/// bits). Removing a value bumps its slot's generation so stale keys never
/// resolve again; the most recently emptied slot is reused first.
template <class Key, class T>
class Slab {
public:
    Slab() = default;
    explicit Slab(std::size_t capacity) { slots_.reserve(capacity); }

    Key insert(T value) {
        if (first_vacant_ < slots_.size()) {
            const std::size_t index = first_vacant_;
            Slot& slot = slots_[index];
            if (slot.value) vorrik_utils::panic("internal error: entered unreachable code");
            first_vacant_ = slot.next_vacant;
            slot.value.emplace(std::move(value));
            ++len_;
            return make_key(index, slot.generation);
        }
        const std::size_t index = slots_.size();
        if (index > std::numeric_limits<std::uint32_t>::max()) vorrik_utils::panic("index out of range");
        slots_.push_back(Slot{std::optional<T>(std::move(value)), 1, 0});
        ++len_;
        first_vacant_ = slots_.size();
        return make_key(index, 1);
    }

    /// Removes the value under `key`; a key that does not resolve is ignored.
    bool remove(Key key) {
        Slot* slot = resolve(key);
        if (slot == nullptr) return false;
        slot->value.reset();
        ++slot->generation;
        slot->next_vacant = first_vacant_;
        first_vacant_ = slot_index(key);
        --len_;
        return true;
    }

    T* get(Key key) {
        Slot* slot = resolve(key);
        return slot ? &*slot->value : nullptr;
    }
    const T* get(Key key) const { return const_cast<Slab*>(this)->get(key); }
    bool contains(Key key) const { return get(key) != nullptr; }

    /// Number of occupied slots.
    std::size_t size() const { return len_; }

    /// Number of slots, occupied or vacant; scans in slot order go up to it.
    std::size_t slot_count() const { return slots_.size(); }

    /// Key of the value in slot `index`, or nothing for a vacant slot.
    std::optional<Key> key_at(std::size_t index) const {
        const Slot& slot = slots_[index];
        if (!slot.value) return std::nullopt;
        return make_key(index, slot.generation);
    }

private:
    struct Slot {
        std::optional<T> value;
        std::uint32_t generation = 0;
        std::size_t next_vacant = 0;
    };

    static Key make_key(std::size_t index, std::uint32_t generation) {
        return Key{(std::uint64_t{generation} << 32) | static_cast<std::uint64_t>(index)};
    }
    static std::size_t slot_index(Key key) { return static_cast<std::size_t>(key.value & 0xFFFF'FFFFu); }

    Slot* resolve(Key key) {
        const std::size_t index = slot_index(key);
        if (index >= slots_.size()) return nullptr;
        Slot& slot = slots_[index];
        if (!slot.value || slot.generation != static_cast<std::uint32_t>(key.value >> 32)) return nullptr;
        return &slot;
    }

    std::vector<Slot> slots_;
    std::size_t len_ = 0;
    std::size_t first_vacant_ = 0;
};

}  // namespace qchull::slab
