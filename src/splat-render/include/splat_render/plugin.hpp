#pragma once

// `SplatRenderPlugin`, added after the render step's plug-in: the cloud
// asset type with its ".ply" and ".gcloud" loader, and the splats' share of
// every view of a camera carrying `GaussianCamera` and of every colour tile
// of a batch camera.

#include <splat_render/cloud.hpp>

#include <render_platform/app/asset_server.hpp>
#include <render_platform/app/plugin.hpp>

#include <string>
#include <vector>

namespace splat_render {

/// Decodes ".ply" and ".gcloud" files; throws `CloudError` naming the file.
class PlanarGaussian3dLoader final : public render_platform::app::AssetLoader<PlanarGaussian3d> {
public:
    std::vector<std::string> extensions() const override { return {"ply", "gcloud"}; }
    PlanarGaussian3d load(render_platform::app::Reader& reader, render_platform::app::LoadContext& context) const override;
};

class SplatRenderPlugin final : public render_platform::app::Plugin {
public:
    void build(render_platform::app::App& app) override;
};

}  // namespace splat_render
