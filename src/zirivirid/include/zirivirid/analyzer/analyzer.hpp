#pragma once

// After a simulation panic: which links of the first world hold DOF
// velocities that blew up, shown in the "Panic Analysis" window.

#include <zirivirid/widget/ui_plugin.hpp>

#include <rararerud/rararerud.hpp>
#include <rararerud_hl/model/viewer.hpp>
#include <render_platform/app/app.hpp>

#include <cstddef>
#include <cstdint>
#include <Eigen/Core>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zirivirid::analyzer {

/// Not a number, or above 10^6 in absolute value.
bool is_suspicious_velocity(float velocity) noexcept;

/// What one panic's analysis found.
struct Analysis {
    /// Per suspicious link (its index in the scene tree view) the large-DOF-velocity flag.
    std::map<std::size_t, bool> links;
    /// Suspicious DOF velocities that no link's range covers.
    std::vector<std::uint64_t> unowned_dofs;
    /// World 0's DOF velocities when the panic happened: stopping the
    /// editor resets the world right after it.
    std::vector<float> velocities;
    /// What the failed step said.
    std::string message;

    friend bool operator==(const Analysis&, const Analysis&) = default;
};

/// A resource: nothing to show (at start and once the window is closed) or the last analysis.
struct AnalysisReport {
    std::optional<Analysis> analysis;
};

/// The analysis of world 0; none without a model or a world.
std::optional<Analysis> analyze(const rararerud::rararerud::RarareRud& sim);

/// The DOF velocities of the analysed world that link `link` owns, as the window shows them.
std::span<const float> link_dof_velocities(const Analysis& analysis, const rararerud_hl::model::viewer::SceneTreeViewer& viewer,
                                           std::size_t link);

/// The rows of one link's grid: its name, its geometries and, for a link
/// with large DOF velocities, the analysed world's velocities of its DOFs.
void draw_issue_grid_body(const Analysis& analysis, const rararerud_hl::model::viewer::LinkView& link,
                          const rararerud_hl::model::viewer::SceneTreeViewer& viewer, bool large_dof_velocity);

/// Where the window opens: `position` and `width` in GUI points and the
/// height it may grow to.
struct WindowPlace {
    Eigen::Vector2f position = Eigen::Vector2f::Zero();
    float width = 0.0f;
    float max_height = 0.0f;
};

/// The window's place on a display from `display_min` to `display_max`, as
/// wide as `width` (narrowed to the display) and clear of `keep_clear` (the
/// HUD): at the top right, ending above it where it lies under it.
WindowPlace analysis_window_place(const Eigen::Vector2f& display_min, const Eigen::Vector2f& display_max, float width,
                                  const std::optional<widget::GuiRect>& keep_clear);

/// Draws the window into the current GUI frame while the report holds an
/// analysis and the simulation a world; closing it empties the report. It
/// opens wide enough for its labels and clear of `keep_clear`.
void show_analysis_window(const rararerud::rararerud::RarareRud& sim, AnalysisReport& report,
                          const std::optional<widget::GuiRect>& keep_clear = std::nullopt);

/// Analyses every `PanicEvent` and shows the result.
class PanicAnalyzerPlugin final : public render_platform::app::Plugin {
public:
    void build(render_platform::app::App& app) override;
};

}  // namespace zirivirid::analyzer
