#pragma once

// The viewer's application delegate: the editor window around the model
// handed to `launch`, spawned one frame after a loading overlay appears,
// and the caller's world state written into it once it exists.

#include <vorrik_viewer/viewer/sync_data.hpp>

#include <zirivirid/app/delegate.hpp>

#include <tarquen_editor/editor_toolbar.hpp>

#include <rararerud/rararerud.hpp>
#include <rararerud_core/model/model.hpp>
#include <render_platform/app/app.hpp>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vorrik_viewer::viewer {

inline constexpr std::string_view kLogTarget = "vorrik_viewer::viewer";

/// A resource: the model waiting to be spawned, and whether the overlay shows.
struct ViewerLoadingOverlay {
    std::optional<rararerud_core::model::Model> pending_model;
    /// The first update after set-up only clears this, so that the overlay
    /// is drawn before the slow spawn runs.
    bool hold_one_frame = false;
    bool visible = false;
};

/// The toolbar's "❓" button opening the online guide.
class ViewerToolbarButtons final : public tarquen_editor::toolbar::EditorToolbarItem {
public:
    std::string_view id() const override { return "viewer_help"; }
    std::string_view group() const override { return "help"; }
    void draw(render_platform::app::World& world) const override;
};

/// Clears the hold if set; otherwise queues the pending model's spawn.
void queue_pending_initial_scene(render_platform::app::World& world);

/// The translucent full-window cover with a spinner and "Loading scene",
/// while the overlay is visible or a scene file is loading.
void draw_loading_overlay(render_platform::app::World& world);

class ViewerApp final : public zirivirid::app::AppDelegate {
public:
    /// `play` false starts the editor paused; `before_step`, when given, is
    /// called before every step of the initial scene's first world.
    ViewerApp(std::optional<sync_data::ManagedViewerSyncData> sync_data, std::optional<rararerud_core::model::Model> model, bool play,
              std::shared_ptr<rararerud::rararerud::BeforeStep> before_step = nullptr)
        : sync_data_(std::move(sync_data)), model_(std::move(model)), play_(play), before_step_(std::move(before_step)) {}

    void configure_app(render_platform::app::App& app) override;
    void setup(render_platform::app::World& world) override;
    void on_scene_spawned(zirivirid::app::SceneSpawnedContext& context) override;
    void on_update(render_platform::app::World&) override {}
    void on_panic(render_platform::app::World& world) override;

    /// The text of the first simulation failure that stopped playing; the
    /// viewer fills it while it runs.
    std::shared_ptr<const std::optional<std::string>> first_failure() const { return first_failure_; }

private:
    std::optional<sync_data::ManagedViewerSyncData> sync_data_;
    std::optional<rararerud_core::model::Model> model_;
    bool play_;
    std::shared_ptr<rararerud::rararerud::BeforeStep> before_step_;
    /// Set by the hook when `before_step_` refused a step; the next update pauses.
    std::shared_ptr<bool> step_refused_ = std::make_shared<bool>(false);
    std::shared_ptr<std::optional<std::string>> first_failure_ = std::make_shared<std::optional<std::string>>();
};

}  // namespace vorrik_viewer::viewer
