#pragma once

// Screen-space global illumination of every 3D camera carrying
// `ScreenSpaceGlobalIllumination`: its render-world side, extracted and
// prepared each frame, and the node that records its passes in the view's
// after-prepass phase, after the ambient occlusion and before the deferred
// lighting of the main phase that folds the result in.

#include <render_toolkit/ssgi/frame_preparation.hpp>
#include <render_toolkit/ssgi/pipelines.hpp>

#include <render_platform/app/plugin.hpp>
#include <render_platform/gpu/context.hpp>
#include <render_platform/gpu/format.hpp>

#include <cstdint>
#include <optional>

namespace render_toolkit::ssgi {

/// The node's place among the after-prepass nodes: after every occlusion
/// node (orders 0 to 2), whichever plug-in was added first.
inline constexpr std::int32_t kScreenSpaceGiNodeOrder = 100;

/// Installs the effect when the device binds enough storage textures per
/// stage; otherwise one warning and only the prepass markers.
class ScreenSpaceGiPlugin final : public render_platform::app::Plugin {
public:
    /// What to take instead of the device's limits and its choice of the
    /// depth pyramid's format, to see the effect on other devices.
    std::optional<gpu::DeviceLimits> limits;
    std::optional<gpu::Format> depth_pyramid_format;

    void build(render_platform::app::App& app) override;
};

}  // namespace render_toolkit::ssgi
