#pragma once

// What the scene needs of the Gaussian-splat renderer: the decoded cloud
// asset with its loader, the cloud and camera components, and the plug-in
// that registers them and draws the clouds.

#include <splat_render/components.hpp>
#include <splat_render/plugin.hpp>

#include <render_platform/app/app.hpp>

namespace zirivirid::gsrender {

using splat_render::CloudSettings;
using splat_render::GaussianCamera;
using splat_render::GaussianCameraSort;
using splat_render::PlanarGaussian3d;
using splat_render::PlanarGaussian3dHandle;
using splat_render::PlanarGaussian3dLoader;

/// The renderer: the cloud asset type and its loader (after the asset
/// plug-in), and the splats' draw in every splat camera's view.
class GaussianSplattingPlugin final : public render_platform::app::Plugin {
public:
    void build(render_platform::app::App& app) override;
};

}  // namespace zirivirid::gsrender
