/*
 * Small helpers for the gizmo systems: colours become linear before they are drawn, and transforms
 * lose their scale.
 */
#include "drawing.hpp"

#include <render_toolkit/io/material.hpp>
#include <vorrik_log/log.hpp>

#include <utility>

namespace zirivirid::gizmos::detail {

Eigen::Vector4f linear(const std::array<float, 4>& srgba) {
    return render_toolkit::io::material::linear_rgba_from_srgb(tarquen_scene_descriptor::visual::Color{srgba});
}

Eigen::Vector4f linear(const std::array<float, 3>& srgb) { return linear(std::array{srgb[0], srgb[1], srgb[2], 1.0f}); }

Isometry isometry_of(const render_platform::app::GlobalTransform& transform) {
    const render_platform::app::Transform parts = transform.compute_transform();
    return {parts.rotation, parts.translation};
}

void FaultLog::report(const BrokenModel& broken) {
    // The exchange sets the flag and yields its old value, so a second fault of the same kind
    // returns before logging. Each Fault value must stay below kFaultKinds to index the array.
    if (std::exchange(reported_[static_cast<std::size_t>(broken.fault())], true)) return;
    vorrik_log::error("zirivirid::gizmos", "{}; the drawing is skipped", broken.what());
}

}  // namespace zirivirid::gizmos::detail
