/*
 * Connects the export to the application. A command stores the request list, one render system
 * builds the buffers from it, and another empties them once release is asked for. Both systems
 * test for their trigger resource on every run and do their work once, guarded by flags in a
 * shared run state that the plugin must create before they run.
 */
#include <gpu_ext/extension/errors.hpp>
#include <gpu_ext/extension/plugin.hpp>

#include <render_platform/render/render_device.hpp>

#include <render_platform/app/app.hpp>
#include <render_platform/app/main_schedule.hpp>

#include <vorrik_log/log.hpp>

namespace gpu_ext::extension {
namespace app = render_platform::app;

namespace {

/// Building and releasing each happen at most once per run.
struct ExportRunState {
    bool built = false;
    bool freed = false;
};

}  // namespace

void BuildExportedBufferCmd::apply(app::World& world) {
    if (world.get_resource<ExportDescriptor>() != nullptr) throw vorrik_utils::Error("Duplicate buffer creation detected. Operation ignored");
    // Moves the list out, so the command is spent after one application.
    world.insert_resource(ExportDescriptor{std::move(buffers)});
}

void build_export_gpu_resources(app::World& world) {
    const auto* descriptor = world.get_resource<ExportDescriptor>();
    if (descriptor == nullptr) return;
    // The flags are bookkeeping, so writing them is kept out of change detection.
    ExportRunState& state = world.resource_mut<ExportRunState>().bypass_change_detection();
    if (state.built) return;
    // Set before the work, so a failure below is not retried on the next frame. A missing render
    // device also uses up the one attempt.
    state.built = true;
    const auto* device = world.get_resource<render_platform::render::RenderDevice>();
    if (device == nullptr) return;
    vulkan_access::RawVulkanAccess raw;
    try {
        raw = vulkan_access::get_raw(*device->context);
    } catch (const AsHalError& error) {
        vorrik_log::error("gpu_ext", "cannot reach the Vulkan objects under the GPU layer : {}", error.what());
        return;
    }
    std::optional<ExportResources> built = export_buffers(*device->context, raw, descriptor->buffers);
    if (!built) return;
    // Both resources are inserted only after the whole export succeeded, so a failed one leaves
    // neither behind.
    world.insert_resource(std::move(built->data));
    world.insert_resource(std::move(built->gpu));
}

void free_export_gpu_resources(app::World& world) {
    if (world.get_resource<ClearParam>() == nullptr) return;
    ExportRunState& state = world.resource_mut<ExportRunState>().bypass_change_detection();
    if (state.freed) return;
    state.freed = true;
    // The resource stays, but empty, so asking it for its buffers now throws. Descriptors remain
    // open as long as a consumer still holds a copy of their handle.
    if (world.get_resource<ExportData>() != nullptr) world.resource_mut<ExportData>()->buffers.clear();
    world.remove_resource<GpuData>();
}

void BufferExportPlugin::build(app::App& app) {
    app.world().init_resource<ExportRunState>();
    app.add_systems(app::Render{}, app::system("gpu_ext::extension::build_export_gpu_resources", build_export_gpu_resources)
                                       .before("render_platform::render::render"));
    app.add_systems(app::Render{}, app::system("gpu_ext::extension::free_export_gpu_resources", free_export_gpu_resources)
                                       .before("render_platform::render::render"));
}

}  // namespace gpu_ext::extension
