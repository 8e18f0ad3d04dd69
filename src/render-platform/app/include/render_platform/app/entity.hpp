#pragma once

// Entities: a 32-bit index into the world's tables plus a generation that
// tells a reused index from the entity that held it before.

#include <fmt/format.h>

#include <compare>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace render_platform::app {

class Entity {
public:
    /// Marks an unfilled slot in a table of entities. No entity is ever
    /// allocated with its index, so it is never alive and no query meets it.
    static const Entity PLACEHOLDER;

    /// The placeholder.
    constexpr Entity() = default;
    constexpr Entity(std::uint32_t index, std::uint32_t generation) : index_(index), generation_(generation) {}

    constexpr std::uint32_t index() const noexcept { return index_; }
    constexpr std::uint32_t generation() const noexcept { return generation_; }

    /// Generation in the high half, index in the low half.
    constexpr std::uint64_t to_bits() const noexcept {
        return (std::uint64_t{generation_} << 32) | index_;
    }
    static constexpr Entity from_bits(std::uint64_t bits) noexcept {
        return Entity(static_cast<std::uint32_t>(bits), static_cast<std::uint32_t>(bits >> 32));
    }

    friend constexpr bool operator==(Entity a, Entity b) noexcept = default;
    /// Index order first, so sorted lists follow the world's tables.
    friend constexpr std::strong_ordering operator<=>(Entity a, Entity b) noexcept {
        if (const auto order = a.index_ <=> b.index_; order != 0) return order;
        return a.generation_ <=> b.generation_;
    }

private:
    static constexpr std::uint32_t kPlaceholderIndex = UINT32_MAX;

    std::uint32_t index_ = kPlaceholderIndex;
    std::uint32_t generation_ = 1;
};

inline constexpr Entity Entity::PLACEHOLDER{};

/// The debug form: "{index}v{generation}", or "PLACEHOLDER".
std::string debug_string(Entity entity);

/// The allocator of entity indices and generations.
class Entities {
public:
    /// A new live entity.
    Entity alloc();
    /// An index held for an entity that becomes live when `make_alive` is
    /// called (a spawn queued as a command); until then nothing sees it.
    Entity reserve();
    /// Turns a reserved entity live; false when `entity` is not reserved.
    bool make_alive(Entity entity);
    /// Frees a live or reserved entity; its index comes back with the next
    /// generation. False when `entity` is neither.
    bool free(Entity entity);

    bool is_alive(Entity entity) const noexcept {
        return entity.index() < meta_.size() && meta_[entity.index()].generation == entity.generation() &&
               meta_[entity.index()].state == State::alive;
    }
    bool is_reserved(Entity entity) const noexcept {
        return entity.index() < meta_.size() && meta_[entity.index()].generation == entity.generation() &&
               meta_[entity.index()].state == State::reserved;
    }
    /// The live entity at `index`, or the placeholder.
    Entity alive_at(std::uint32_t index) const noexcept {
        if (index >= meta_.size() || meta_[index].state != State::alive) return Entity::PLACEHOLDER;
        return Entity(index, meta_[index].generation);
    }

    /// One past the highest index ever handed out.
    std::uint32_t index_end() const noexcept { return static_cast<std::uint32_t>(meta_.size()); }
    std::size_t alive_count() const noexcept { return alive_count_; }

private:
    enum class State : std::uint8_t { free, reserved, alive };
    struct Meta {
        std::uint32_t generation = 1;
        State state = State::free;
    };

    Entity take(State state);

    std::vector<Meta> meta_;
    std::vector<std::uint32_t> free_;
    std::size_t alive_count_ = 0;
};

}  // namespace render_platform::app

template <>
struct fmt::formatter<render_platform::app::Entity> : fmt::formatter<std::string> {
    auto format(render_platform::app::Entity entity, fmt::format_context& context) const {
        return fmt::formatter<std::string>::format(render_platform::app::debug_string(entity), context);
    }
};
