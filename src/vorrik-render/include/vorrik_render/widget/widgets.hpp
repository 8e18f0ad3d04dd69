#pragma once

// The render widgets of a windowed client and their sync: every change is
// queued as a command for the next sync frame; the service keeps one UI
// entity per widget it could create.

#include <vorrik_render/widget/camera_vp.hpp>
#include <vorrik_render/widget/image_widget.hpp>

#include <render_platform/app/entity.hpp>
#include <render_platform/app/plugin.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <utility>

namespace vorrik_render::widget {

/// Despawns the entity recorded for `id`.
struct RemoveWidget final : command::SyncCommand {
    explicit RemoveWidget(WidgetId id) : id(id) {}
    void apply(render_platform::app::World& world) override;
    WidgetId id;
};

/// The client state; only a windowed client has one.
class Widgets {
public:
    /// Stores `widget` under the next id and queues its creation.
    template <class W>
    WidgetId add(W widget) {
        const WidgetId id{next_id_++};
        commands_.push_back(widget.new_command(id));
        widgets_.insert_or_assign(id, std::make_unique<W>(std::move(widget)));
        return id;
    }

    /// Replace a stored widget of that id and queue its update; false, with
    /// nothing queued, when no widget has that id.
    bool update(WidgetId id, camera_vp::CameraViewport viewport) { return replace(id, std::move(viewport)); }
    bool update_image_widget(WidgetId id, image_widget::ImageWidget widget) { return replace(id, std::move(widget)); }

    /// Drops the widget and queues its removal; an unknown id queues nothing.
    void remove_widget(WidgetId id);
    void clear();

    /// The stored widget of `id` when it is a `W`.
    template <class W>
    const W* find(WidgetId id) const {
        const auto found = widgets_.find(id);
        return found == widgets_.end() ? nullptr : dynamic_cast<const W*>(found->second.get());
    }

    command::CommandList take_commands() { return std::exchange(commands_, {}); }

private:
    template <class W>
    bool replace(WidgetId id, W widget) {
        const auto found = widgets_.find(id);
        if (found == widgets_.end()) return false;
        commands_.push_back(widget.update_command(id));
        found->second = std::make_unique<W>(std::move(widget));
        return true;
    }

    command::CommandList commands_;
    std::map<WidgetId, std::unique_ptr<Widget>> widgets_;
    std::uint64_t next_id_ = 0;
};

/// Moves the queued widget commands, in queue order, to the frame's end.
struct WidgetSyncSystem final : framework::system::ClientSystem {
    void flush(framework::state::ClientStateRegistry& states, command::CommandList& out) const override;
};

/// A service resource: the UI entity that shows each created widget.
struct WidgetEntityMap {
    std::map<WidgetId, std::optional<render_platform::app::Entity>> entities;
};

/// Inserts an empty `WidgetEntityMap` unless one is present.
struct RenderWidgetPlugin final : render_platform::app::Plugin {
    void build(render_platform::app::App& app) override;
};

}  // namespace vorrik_render::widget
