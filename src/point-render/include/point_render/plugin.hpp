#pragma once

// `PointCloudRenderPlugin`, added after the render step's plug-in: every
// visible entity with a `PointCloud`, a transform and a `Mesh3d` of the
// point quad is drawn in each view that sees its render layers, one
// instanced draw per cloud, blended after the view's meshes. Points are
// uploaded when the cloud's `version` changes; the transform every frame.

#include <render_platform/app/plugin.hpp>

namespace point_render {

class PointCloudRenderPlugin final : public render_platform::app::Plugin {
public:
    void build(render_platform::app::App& app) override;
};

}  // namespace point_render
