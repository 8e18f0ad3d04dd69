#pragma once

// The model cameras' poses of every scene, computed on the client.

#include <vorrik_render/command.hpp>
#include <vorrik_render/transform/pose_sync.hpp>

#include <vector>

namespace vorrik_render::camera {

/// Scene k's cameras take the next poses of the list, in camera order;
/// poses left after the last scene are ignored.
struct SyncSceneCameraPoseToVisual final : command::SyncCommand {
    explicit SyncSceneCameraPoseToVisual(std::vector<transform::Pose> poses) : poses(std::move(poses)) {}
    void apply(render_platform::app::World& world) override;
    std::vector<transform::Pose> poses;
};

}  // namespace vorrik_render::camera
