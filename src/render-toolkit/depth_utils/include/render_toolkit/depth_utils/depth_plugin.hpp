#pragma once

// The depth display: a camera with `DepthRenderSettings` and `DepthPrepass`
// shows its prepass depth (reversed Z: 1 at the near plane, 0 where nothing
// was drawn) times `color_scale` as grey with alpha 1, drawn over its
// target in the output phase; one pipeline per target format. Cameras
// without a depth prepass keep their image.

#include <render_toolkit/depth_utils/depth_render_settings.hpp>

#include <render_platform/app/plugin.hpp>
#include <render_platform/app/world.hpp>
#include <render_platform/gpu/binding.hpp>
#include <render_platform/gpu/format.hpp>
#include <render_platform/gpu/frame.hpp>
#include <render_platform/gpu/pipeline.hpp>
#include <render_platform/gpu/resources.hpp>

#include <map>
#include <memory>
#include <unordered_map>

namespace render_toolkit::depth_utils {

namespace gpu = render_platform::gpu;

/// Resource: the pass's layout ("depth_post_process_bind_group_layout":
/// the depth texture, the 16-byte settings with a dynamic offset), its
/// pipelines by target format, and this frame's settings of every shown
/// camera (by entity bits: its pipeline and its record's offset).
struct DepthPostProcessPipeline {
    struct View {
        gpu::PipelineId pipeline = 0;
        std::uint32_t offset = 0;
        /// Shown in this frame.
        bool active = false;
    };
    struct Frame {
        gpu::DynamicUniformWriter records{sizeof(DepthRenderSettings), 256};
        gpu::Buffer buffer;
        std::unordered_map<std::uint64_t, View> views;
    };
    gpu::BindGroupLayout layout;
    std::map<gpu::Format, gpu::PipelineId> pipelines;
    std::shared_ptr<Frame> frame = std::make_shared<Frame>();
};

/// Specialises and records this frame's shown cameras and uploads their settings.
void prepare_depth_post_process_pipelines(render_platform::app::World& world);

class DepthPlugin final : public render_platform::app::Plugin {
public:
    /// With a render device: the layout, the preparation in `Render` before
    /// the render step, and the output-phase node "depth_post_process_pass".
    void build(render_platform::app::App& app) override;
};

}  // namespace render_toolkit::depth_utils
