#pragma once

// The render utilities: the system camera's display modes, and with
// `enable_export` the GPU buffer export of the batch outputs with its
// read-out synchronisation. `enable_batch_render` installs batch rendering
// of many worlds, otherwise the per-view override core alone.

#include <basic_render/plugin.hpp>

#include <batch_render/event.hpp>
#include <batch_render/types.hpp>

#include <gpu_ext/extension/export_data.hpp>

#include <render_platform/app/observer.hpp>
#include <render_platform/app/plugin.hpp>
#include <render_platform/app/system_param.hpp>

#include <optional>
#include <vector>


namespace render_toolkit::render_utils {

class RenderUtilsPlugin final : public render_platform::app::Plugin {
public:
    bool enable_export = false;
    bool enable_batch_render = false;
    /// How the override core opens its devices (passed to whichever plug-in installs it).
    basic_render::OverrideCorePlugin core;

    void build(render_platform::app::App& app) override;
    void finish(render_platform::app::App& app) override;
};

/// One export request per batch output, in record order: width and height
/// of one tile, the world count as batch, the mode's channels, 4 bytes per
/// value (u32 for segmentation, f32 otherwise).
std::vector<gpu_ext::extension::ExportBufferDesc> export_requests(const batch_render::types::BatchRenderOutputs& outputs);

/// Observer of the batch-world event: on a build (kind 0) queues
/// `BuildExportedBufferCmd` with `export_requests` of the outputs.
void observe_batch_world_build(render_platform::app::Trigger<batch_render::event::BatchWorldEvent> trigger,
                               std::optional<render_platform::app::Res<batch_render::types::BatchRenderOutputs>> outputs,
                               render_platform::app::Commands commands);

}  // namespace render_toolkit::render_utils
