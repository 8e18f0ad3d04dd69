#pragma once

// Probe records that scene spawning hands to the renderer.

#include <Eigen/Core>

#include <vector>

namespace zirivirid::render {

/// One light probe of the spawned scene.
struct ProbeInfo {
    Eigen::Vector3f position = Eigen::Vector3f::Zero();
    Eigen::Vector3f scale = Eigen::Vector3f::Ones();
};

/// Triggered after a spawn with the scene's probes, in model order.
struct SaveProbeInfoEvent {
    std::vector<ProbeInfo> probes;
};

}  // namespace zirivirid::render
