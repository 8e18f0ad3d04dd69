#pragma once

// The render step. `RenderPlugin` registers the stores (`Assets<Mesh>`,
// `Assets<Image>`, `Assets<StandardMaterial>`, `Assets<ShaderStorageBuffer>`)
// and the light and clear-colour resources, and draws every active camera
// into its image target in the `Render` schedule, in camera order.

#include <render_platform/app/plugin.hpp>

namespace render_platform::render {

class RenderPlugin final : public app::Plugin {
public:
    void build(app::App& app) override;
};

}  // namespace render_platform::render
