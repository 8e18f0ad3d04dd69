#pragma once

// Probe records that scene spawning hands to the renderer.

#include <Eigen/Core>

#include <cstdint>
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

/// The SSGI resolution code (downscale 1, 2, 4 or 8) to use at `pixels`
/// render pixels: large targets are forced to coarser codes.
std::uint32_t effective_resolution_scale(std::uint64_t pixels, std::uint32_t code);

}  // namespace zirivirid::render
