/*
 * Hands out entity ids and tracks each index as free, reserved or alive. take() backs both alloc()
 * and reserve(), while make_alive() and free() change a state only when the id passes their
 * checks. The alive count leaves reserved entities out.
 */
#include <render_platform/app/entity.hpp>

#include <vorrik_utils/error.hpp>

namespace render_platform::app {

std::string debug_string(Entity entity) {
    if (entity == Entity::PLACEHOLDER) return "PLACEHOLDER";
    return fmt::format("{}v{}", entity.index(), entity.generation());
}

Entity Entities::take(State state) {
    std::uint32_t index;
    // The index freed last is reused first: freeing index 3 at generation 1 makes the next take()
    // return index 3 at generation 2.
    if (!free_.empty()) {
        index = free_.back();
        free_.pop_back();
    } else {
        // Stops before the placeholder's own index could be handed out.
        if (meta_.size() >= Entity::PLACEHOLDER.index()) vorrik_utils::panic("too many entities");
        index = static_cast<std::uint32_t>(meta_.size());
        meta_.emplace_back();
    }
    meta_[index].state = state;
    if (state == State::alive) ++alive_count_;
    return Entity(index, meta_[index].generation);
}

Entity Entities::alloc() { return take(State::alive); }

Entity Entities::reserve() { return take(State::reserved); }

bool Entities::make_alive(Entity entity) {
    if (!is_reserved(entity)) return false;
    meta_[entity.index()].state = State::alive;
    ++alive_count_;
    return true;
}

bool Entities::free(Entity entity) {
    const bool alive = is_alive(entity);
    if (!alive && !is_reserved(entity)) return false;
    Meta& meta = meta_[entity.index()];
    meta.state = State::free;
    // Generation 0 is never handed out, so a wrapped counter skips it.
    meta.generation = meta.generation == UINT32_MAX ? 1 : meta.generation + 1;
    free_.push_back(entity.index());
    if (alive) --alive_count_;
    return true;
}

}  // namespace render_platform::app
