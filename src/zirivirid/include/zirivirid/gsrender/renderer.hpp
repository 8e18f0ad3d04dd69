#pragma once

// What the scene needs of a Gaussian-splat renderer: the cloud asset with
// its loader, the cloud and camera components, and the plug-in that
// registers them. No renderer exists for this platform, so this one draws
// nothing: clouds load and are placed, and stay undrawn.

#include <render_platform/app/app.hpp>
#include <render_platform/app/asset_server.hpp>
#include <render_platform/app/handle.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zirivirid::gsrender {

/// A planar 3D Gaussian cloud: its file's bytes, as read.
struct PlanarGaussian3d {
    std::vector<std::uint8_t> bytes;
};

/// Reads ".ply" and ".gcloud" files whole.
class PlanarGaussian3dLoader final : public render_platform::app::AssetLoader<PlanarGaussian3d> {
public:
    std::vector<std::string> extensions() const override { return {"ply", "gcloud"}; }
    PlanarGaussian3d load(render_platform::app::Reader& reader, render_platform::app::LoadContext& context) const override;
};

/// On a cloud entity.
struct PlanarGaussian3dHandle {
    render_platform::app::Handle<PlanarGaussian3d> handle;
};

/// How a cloud entity is drawn.
struct CloudSettings {
    float global_opacity = 1.0f;
    float global_scale = 1.0f;
    bool opacity_adaptive_radius = true;
    bool aabb = false;
    std::uint32_t num_classes = 1;
    float time = 0.0f;
    float time_scale = 1.0f;
    float time_start = 0.0f;
    float time_stop = 1.0f;
    friend bool operator==(const CloudSettings&, const CloudSettings&) = default;
};

/// Marks a camera that draws splats. The renderer clears `warmup` once the
/// camera is ready to draw its clouds.
struct GaussianCamera {
    bool warmup = false;
};

/// A splat camera's sort state: its index among the splat cameras, and
/// whether its splats are to be sorted again.
struct GaussianCameraSort {
    std::size_t camera_index = 0;
    bool resort = false;
};

/// A resource: the splat renderer of this build draws nothing and never
/// readies a camera (it leaves `GaussianCamera::warmup` set).
struct NoSplatRenderer {};

/// The renderer: the cloud asset type and its loader (after the asset
/// plug-in), and `NoSplatRenderer`.
class GaussianSplattingPlugin final : public render_platform::app::Plugin {
public:
    void build(render_platform::app::App& app) override;
};

}  // namespace zirivirid::gsrender
