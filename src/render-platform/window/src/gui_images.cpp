/*
 * Keeps two maps that mirror each other, image to texture id and back, so every insertion and
 * removal touches both. Ids are handed out on first use and retired when removal events are
 * applied.
 */
#include "render_platform/window/gui_images.hpp"

#include <render_platform/app/assets.hpp>
#include <render_platform/app/event.hpp>

namespace render_platform::window {

std::uint64_t GuiImages::texture_id(app::AssetId<render::Image> image) {
    if (const std::optional<std::uint64_t> known = find(image)) return *known;
    // Counts up from 2 and never reuses an id, so one left over from a removed image finds nothing
    // instead of another image.
    const std::uint64_t id = next_id_++;
    ids_.emplace(image, id);
    images_.emplace(id, image);
    return id;
}

std::optional<std::uint64_t> GuiImages::find(app::AssetId<render::Image> image) const {
    const auto found = ids_.find(image);
    if (found == ids_.end()) return std::nullopt;
    return found->second;
}

std::optional<app::AssetId<render::Image>> GuiImages::image(std::uint64_t texture_id) const {
    const auto found = images_.find(texture_id);
    if (found == images_.end()) return std::nullopt;
    return found->second;
}

void GuiImages::apply_events(const app::World& world) {
    using Event = app::AssetEvent<render::Image>;
    const auto* events = world.get_resource<app::Events<Event>>();
    if (events == nullptr) return;
    for (const Event& event : app::Events<Event>::Range(*events, cursor_)) {
        if (!event.is<Event::Removed>()) continue;
        const auto found = ids_.find(event.id());
        // Images no panel ever showed have no entry.
        if (found == ids_.end()) continue;
        // Goes first, since erasing `found` from `ids_` invalidates the iterator.
        images_.erase(found->second);
        ids_.erase(found);
    }
    cursor_ = events->next_id();
}

}  // namespace render_platform::window
