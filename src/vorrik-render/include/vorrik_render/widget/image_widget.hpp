#pragma once

// An image widget: an image of the client's image set drawn over the
// window's 3-D view.

#include <vorrik_render/asset/asset_set.hpp>
#include <vorrik_render/widget/widget.hpp>

namespace vorrik_render::widget::image_widget {

struct ImageWidget final : Widget {
    WidgetLayout layout;
    /// Keeps the image alive, on the client and so on the service, while a
    /// stored widget or a queued command refers to it.
    asset::Handle<asset::image::Image> image;

    ImageWidget() = default;
    ImageWidget(WidgetLayout layout, asset::Handle<asset::image::Image> image)
        : layout(std::move(layout)), image(std::move(image)) {}
    ImageWidget(const ImageWidget&) = default;
    ImageWidget& operator=(const ImageWidget&) = default;

    std::unique_ptr<command::SyncCommand> new_command(WidgetId id) const override;
    std::unique_ptr<command::SyncCommand> update_command(WidgetId id) const override;
};

/// Spawns a UI node showing the image on the system camera's view.
struct CreateImageWidget final : command::SyncCommand {
    CreateImageWidget(ImageWidget widget, WidgetId id) : widget(std::move(widget)), id(id) {}
    void apply(render_platform::app::World& world) override;
    ImageWidget widget;
    WidgetId id;
};

/// Sets the recorded node's lengths and image.
struct UpdateImageWidget final : command::SyncCommand {
    UpdateImageWidget(ImageWidget widget, WidgetId id) : widget(std::move(widget)), id(id) {}
    void apply(render_platform::app::World& world) override;
    ImageWidget widget;
    WidgetId id;
};

}  // namespace vorrik_render::widget::image_widget
