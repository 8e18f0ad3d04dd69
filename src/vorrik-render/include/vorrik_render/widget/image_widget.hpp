#pragma once

// An image widget: an image of the client's image set drawn over the
// window's 3-D view.

#include <vorrik_render/asset/asset_set.hpp>
#include <vorrik_render/widget/widget.hpp>

namespace vorrik_render::widget::image_widget {

struct ImageWidget final : WidgetOf<ImageWidget> {
    WidgetLayout layout;
    /// Keeps the image alive, on the client and so on the service, while a
    /// stored widget or a queued command refers to it.
    asset::Handle<asset::image::Image> image;

    ImageWidget() = default;
    ImageWidget(WidgetLayout layout, asset::Handle<asset::image::Image> image)
        : layout(std::move(layout)), image(std::move(image)) {}
};

/// Spawns a UI node showing the image on the system camera's view.
void create_widget(render_platform::app::World& world, const ImageWidget& widget, WidgetId id);
using CreateImageWidget = WidgetCommand<ImageWidget, Create>;

/// Sets the recorded node's lengths and image.
void update_widget(render_platform::app::World& world, const ImageWidget& widget, WidgetId id);
using UpdateImageWidget = WidgetCommand<ImageWidget, Update>;

}  // namespace vorrik_render::widget::image_widget
