/*
 * Shows images the service already holds as UI nodes drawn by the system camera. The client names
 * an image by id, which ImageIdMap turns into a handle; a widget whose image or camera cannot be
 * found is logged and left as it was.
 */
#include <vorrik_render/widget/image_widget.hpp>
#include <vorrik_render/widget/widgets.hpp>

#include "log_target.hpp"

#include <vorrik_render/asset/id_asset_map.hpp>

#include <zirivirid/world_ext/app_world_helper.hpp>

#include <vorrik_log/log.hpp>

namespace vorrik_render::widget::image_widget {

namespace {

namespace rp = render_platform::app;
namespace ui = zirivirid::widget;

using ServiceImage = rp::Handle<render_platform::render::Image>;

// The result points into the ImageIdMap resource, or is null for an unknown id. Callers copy the
// handle before they change the world, since the pointer is good only while the map entry stays
// put.
const ServiceImage* service_image(const rp::World& world, const ImageWidget& widget) {
    const auto& handles = world.resource<asset::ImageIdMap>().handles;
    const auto found = handles.find(widget.image->id());
    return found == handles.end() ? nullptr : &found->second;
}

std::string image_id(const ImageWidget& widget) { return asset::Id<asset::image::Image>{widget.image->id()}.debug(); }

}  // namespace

void create_widget(rp::World& world, const ImageWidget& widget, WidgetId id) {
    const ServiceImage* image = service_image(world, widget);
    if (image == nullptr) {
        vorrik_log::warn(kLogTarget, "ImageId {} not found in ImageIdAssetMap during image widget creation", image_id(widget));
        return;
    }
    ServiceImage shown = *image;
    const std::optional<rp::Entity> camera = zirivirid::world_ext::AppWorldHelper(world).get_system_camera_entity();
    // The node has to name the camera that draws it, so without one nothing is spawned and no map
    // entry is made.
    if (!camera) {
        vorrik_log::warn(kLogTarget, "System camera not found during image widget creation");
        return;
    }
    const rp::Entity entity =
        world.spawn(ui::UiNode{to_ui_rect(widget.layout), ui::UiVal{}}, ui::ImageNode{std::move(shown)}, ui::UiTargetCamera{*camera});
    // Recorded after the spawn; update_widget and RemoveWidget find the entity through this entry.
    world.resource_mut<WidgetEntityMap>()->entities.insert_or_assign(id, entity);
}

void update_widget(rp::World& world, const ImageWidget& widget, WidgetId id) {
    const auto& entities = world.resource<WidgetEntityMap>().entities;
    const auto found = entities.find(id);
    if (found == entities.end() || !found->second) {
        vorrik_log::warn(kLogTarget, "Widget entity for WidgetId {} not found during update", id.debug());
        return;
    }
    const rp::Entity entity = *found->second;
    const ServiceImage* image = service_image(world, widget);
    if (image == nullptr) {
        vorrik_log::warn(kLogTarget, "ImageId {} not found in ImageIdAssetMap during image widget update", image_id(widget));
        return;
    }
    ServiceImage shown = *image;
    // The map can outlive the entity it names, so a widget that has been despawned is skipped
    // here.
    if (!world.is_alive(entity)) return;
    rp::Mut<ui::UiNode> node = world.get_mut<ui::UiNode>(entity);
    rp::Mut<ui::ImageNode> picture = world.get_mut<ui::ImageNode>(entity);
    // Both components are checked before either is written, so a widget never ends up with the new
    // layout and the old image.
    if (!node || !picture) return;
    node->rect = to_ui_rect(widget.layout);
    picture->image = std::move(shown);
}

}  // namespace vorrik_render::widget::image_widget
