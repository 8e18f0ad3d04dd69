/*
 * Removes widgets on both sides: the client forgets the widget and queues a RemoveWidget,
 * WidgetSyncSystem passes it on, and applying it despawns the entity.
 */
#include <vorrik_render/widget/widgets.hpp>

#include <render_platform/app/app.hpp>

#include <vector>

namespace vorrik_render::widget {

namespace rp = render_platform::app;

void RemoveWidget::apply(rp::World& world) {
    rp::Mut<WidgetEntityMap> map = world.get_resource_mut<WidgetEntityMap>();
    if (!map) return;
    const auto found = map->entities.find(id);
    if (found == map->entities.end()) return;
    const std::optional<rp::Entity> entity = found->second;
    // The entity was copied out first, because erasing invalidates the iterator.
    map->entities.erase(found);
    if (entity && world.is_alive(*entity)) world.despawn(*entity);
}

void Widgets::remove_widget(WidgetId id) {
    // An unknown id queues nothing, so removing a widget twice sends one command.
    if (widgets_.erase(id) == 0) return;
    commands_.push_back(std::make_unique<RemoveWidget>(id));
}

void Widgets::clear() {
    // The ids are collected first, since remove_widget erases from the map this loop would
    // otherwise be walking.
    std::vector<WidgetId> ids;
    ids.reserve(widgets_.size());
    for (const auto& [id, widget] : widgets_) ids.push_back(id);
    for (const WidgetId id : ids) remove_widget(id);
}

void WidgetSyncSystem::flush(framework::state::ClientStateRegistry& states, command::CommandList& out) const {
    Widgets* widgets = states.state_mut<Widgets>();
    if (widgets == nullptr) return;
    for (std::unique_ptr<command::SyncCommand>& command : widgets->take_commands()) out.push_back(std::move(command));
}

void RenderWidgetPlugin::build(rp::App& app) {
    if (!app.world().contains_resource<WidgetEntityMap>()) app.insert_resource(WidgetEntityMap{});
}

}  // namespace vorrik_render::widget
