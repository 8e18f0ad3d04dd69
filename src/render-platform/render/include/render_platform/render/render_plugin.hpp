#pragma once

// The render step. `RenderPlugin` registers the stores (`Assets<Mesh>`,
// `Assets<Image>`, `Assets<StandardMaterial>`, `Assets<ShaderStorageBuffer>`),
// the light, clear-colour and shadow-map-size resources and `Gizmos`. With a
// GPU device (the one given, or one it opens) it adds `RenderDevice`,
// `RenderAssets` and the system "render_platform::render::render" in the
// `Render` schedule: every active camera drawn into its image target in
// camera order, then screenshots and read-backs delivered once the GPU
// finished. Without a device the error is logged and nothing is drawn.

#include <render_platform/app/plugin.hpp>

#include <render_platform/gpu/context.hpp>

#include <memory>

namespace render_platform::render {

class RenderPlugin final : public app::Plugin {
public:
    /// The device to draw with; none: one is opened with `options`.
    std::shared_ptr<gpu::GpuContext> context;
    gpu::ContextOptions options;

    void build(app::App& app) override;
};

}  // namespace render_platform::render
