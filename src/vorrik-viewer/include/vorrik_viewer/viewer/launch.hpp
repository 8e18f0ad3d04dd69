#pragma once

// The blocking interactive viewer: opens the editor window on the calling
// thread and returns once it is closed.

#include <vorrik_viewer/viewer/sync_data.hpp>

#include <zirivirid/app/settings.hpp>

#include <tarquen_editor/layout.hpp>

#include <rararerud/rararerud.hpp>
#include <rararerud_core/model/model.hpp>

#include <memory>

#include <optional>
#include <string>

namespace vorrik_viewer::viewer {

struct ViewerLaunchOptions {
    std::optional<sync_data::ManagedViewerSyncData> sync_data;
    /// None: the interactive workspace of every simulator panel.
    std::optional<tarquen_editor::layout::ViewerLayout> layout;
    std::optional<rararerud_core::model::Model> model;
    /// Start with the simulation running instead of paused.
    bool play = false;
    /// Copied into the application settings' `run_on_any_thread`.
    bool run_on_any_thread = false;
    /// Called before every step of the initial scene's first world; a
    /// refused step pauses the viewer. None: the world steps on its own.
    std::shared_ptr<rararerud::rararerud::BeforeStep> before_step;
};

/// The application settings of a viewer run: the defaults with the layout,
/// playing, the thread switch, HUD, body dragging and the crash analyser
/// on, selection and the performance view off.
zirivirid::app::AppSettings viewer_settings(const ViewerLaunchOptions& options, tarquen_editor::layout::ViewerLayout layout);

/// Runs the viewer until its window closes; returns the text of the first
/// simulation failure that stopped playing, if one did. A start that fails
/// (no display) throws `zirivirid::app::StartError`, and a caller's layout
/// naming an unregistered view throws
/// `tarquen_editor::UnregisteredLayoutViewError`, both before the loop starts.
std::optional<std::string> launch(ViewerLaunchOptions options);

}  // namespace vorrik_viewer::viewer
