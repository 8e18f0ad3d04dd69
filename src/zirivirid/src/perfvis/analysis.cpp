/*
 * Finds constraint islands whose solve time exceeds a threshold and outlines them in the scene.
 * The hotkey sets two flags in PerfVisSettings, update_perf_report consumes the request and fills
 * IslandPerfReport, and draw_island_boxes draws from that stored report. The boxes thus show the
 * last analysis, not the current step.
 */
#include <zirivirid/perfvis/perfvis.hpp>

#include <rararerud_core/algorithm/impulse_method/report.hpp>
#include <rararerud_core/data/kinematics.hpp>
#include <render_toolkit/io/material.hpp>
#include <vorrik_log/log.hpp>

namespace zirivirid::perfvis {

namespace {

using rararerud_core::algorithm::impulse_method::LinkWorldPose;

}  // namespace

std::vector<IslandPerfEntry> analysis_bad_perf_islands(const rararerud::rararerud::RarareRud& sim, double threshold_ms) {
    std::vector<IslandPerfEntry> out;
    // Without a model or an instance there is nothing to measure, and the early return also
    // protects the front() call below.
    if (!sim.model() || sim.instances.items.empty()) return out;
    // Only the first instance is analysed; islands of further instances do not appear.
    const auto& state = sim.instances.items.front().state.components;
    const auto* report = state.find<rararerud_core::algorithm::impulse_method::SolveConstraintsReport>();
    if (report == nullptr) {
        vorrik_log::warn("zirivirid::perfvis", "No SolveConstraintsReport found for performance analysis");
        return out;
    }
    const auto& transforms = state.get<rararerud_core::data::kinematics::GlobalTransforms>().transforms;
    std::vector<LinkWorldPose> poses;
    for (std::size_t i = 0; i < report->islands.size(); ++i) {
        const auto& island = report->islands[i];
        // Seconds and nanoseconds are combined into milliseconds: 0 s and 2,500,000 ns give 2.5
        // ms.
        const double cost_ms = (static_cast<double>(island.elapsed.secs) + static_cast<double>(island.elapsed.nanos) / 1e9) * 1000.0;
        // The cost must be strictly above the threshold, so 2.0 ms at a threshold of 2.0 is
        // skipped. The negated form also skips a NaN.
        if (!(cost_ms > threshold_ms)) continue;
        // Poses are built at the first expensive island and reused for later ones, so a run
        // without any skips the work.
        if (poses.empty()) {
            poses.reserve(transforms.size());
            // A transform maps world into link coordinates; the pose is its inverse.
            for (const auto& t : transforms) poses.push_back({t.rotation.transpose(), t.translation});
        }
        const auto box = island.compute_aabb(sim.model()->components(), poses);
        // The stored index is the position in the solver report, not in the filtered list, and the
        // last value adds both kinds of constraint rows.
        out.push_back({box.min, box.max, cost_ms, island.num_articulation, island.num_dof, i,
                       island.num_unilateral_rows + island.num_equality_rows});
    }
    return out;
}

void handle_hotkey(const render_platform::window::KeyboardInput& keys, const tarquen_editor::Editor& editor, PerfVisSettings& settings) {
    namespace rw = render_platform::window;
    // P must go down in this frame while left Ctrl is held, so keeping the keys down does not
    // request an analysis every frame.
    if (!keys.just_pressed().contains(rw::KeyCode::named(rw::Key::KeyP))) return;
    if (!keys.pressed().contains(rw::KeyCode::named(rw::Key::ControlLeft))) return;
    if (editor.play_state == tarquen_editor::PlayState::Editor || editor.paused) return;
    settings.show_window = true;
    settings.analysis_requested = true;
}

// Runs at most one analysis per request. The return value tells the caller whether a running
// simulation should now be paused.
bool update_perf_report(PerfVisSettings& settings, IslandPerfReport& report, const rararerud::rararerud::RarareRud& sim,
                        const tarquen_editor::Editor& editor) {
    if (!settings.show_window || !settings.analysis_requested) return false;
    report.entries = analysis_bad_perf_islands(sim, settings.threshold_ms);
    settings.analysis_requested = false;
    return editor.play_state == tarquen_editor::PlayState::Playing && !editor.paused;
}

void draw_island_boxes(const PerfVisSettings& settings, const IslandPerfReport& report, render_platform::render::Gizmos& gizmos) {
    if (!settings.show_window) return;
    const Eigen::Vector4f red = render_toolkit::io::material::linear_rgba_from_srgb(tarquen_scene_descriptor::visual::Color{{1.0f, 0.0f, 0.0f, 0.8f}});
    render_platform::render::GizmoGroup group = gizmos.group();
    for (const IslandPerfEntry& entry : report.entries) {
        // Half the box size plus a margin of 0.1 on each side: an extent from 0 to 2 gives a half
        // size of 1.1.
        const Eigen::Vector3f half = (entry.aabb_max - entry.aabb_min) / 2.0f + Eigen::Vector3f::Constant(0.1f);
        group.cuboid((entry.aabb_min + entry.aabb_max) / 2.0f, Eigen::Quaternionf::Identity(), half, red);
    }
}

}  // namespace zirivirid::perfvis
