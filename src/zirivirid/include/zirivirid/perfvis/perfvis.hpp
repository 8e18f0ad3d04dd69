#pragma once

// The constraint islands of the first world whose last solve took longer
// than a threshold: listed in the "Performance Analysis" window and
// outlined in red in the view.

#include <rararerud/rararerud.hpp>
#include <render_platform/app/app.hpp>
#include <render_platform/app/commands.hpp>
#include <render_platform/render/gizmos.hpp>
#include <render_platform/window/window_input.hpp>
#include <tarquen_editor/editor.hpp>

#include <Eigen/Core>

#include <cstddef>
#include <vector>

namespace zirivirid::perfvis {

/// A resource.
struct PerfVisSettings {
    /// Islands whose solve took longer are listed.
    double threshold_ms = 1.0;
    /// The window and the viewport boxes are shown.
    bool show_window = false;
    /// A search is pending for the next performance update.
    bool analysis_requested = false;
};

struct IslandPerfEntry {
    Eigen::Vector3f aabb_min = Eigen::Vector3f::Zero();
    Eigen::Vector3f aabb_max = Eigen::Vector3f::Zero();
    double cost_ms = 0.0;
    std::size_t articulations = 0;
    std::size_t dof_vel = 0;
    /// Among all islands of the solve report, listed or not.
    std::size_t island_index = 0;
    /// Unilateral and equality rows together.
    std::size_t constraints = 0;
};

/// A resource: what the last search found, in solver order.
struct IslandPerfReport {
    std::vector<IslandPerfEntry> entries;
};

/// The islands of world 0 strictly above `threshold_ms`, in solver order;
/// empty without a model, a world or a solve report (the last logged).
std::vector<IslandPerfEntry> analysis_bad_perf_islands(const rararerud::rararerud::RarareRud& sim, double threshold_ms);

/// Left Ctrl + P while the simulation plays asks for the window and a search.
void handle_hotkey(const render_platform::window::KeyboardInput& keys, const tarquen_editor::Editor& editor, PerfVisSettings& settings);

/// Runs a requested search while the window is shown; true when the
/// simulation plays and is to be paused, so that the islands stay in view.
bool update_perf_report(PerfVisSettings& settings, IslandPerfReport& report, const rararerud::rararerud::RarareRud& sim,
                        const tarquen_editor::Editor& editor);

/// Red outlines of the listed islands, grown by 0.1, while the window is shown.
void draw_island_boxes(const PerfVisSettings& settings, const IslandPerfReport& report, render_platform::render::Gizmos& gizmos);

/// The window, drawn into the current GUI frame while it is shown.
void show_perfvis_window(PerfVisSettings& settings, IslandPerfReport& report, const rararerud::rararerud::RarareRud& sim,
                         render_platform::app::Commands& commands);

class PerfVisPlugin final : public render_platform::app::Plugin {
public:
    void build(render_platform::app::App& app) override;
};

}  // namespace zirivirid::perfvis
