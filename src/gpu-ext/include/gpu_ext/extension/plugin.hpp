#pragma once

// GPU buffer export: one list of requested buffers per application run
// becomes device-local storage buffers whose memory is handed out as opaque
// file descriptors, for consumers that import them without a copy.
//
//   BuildExportedBufferCmd -> ExportDescriptor -> (Render, before the render
//   step, once) build_export_gpu_resources -> ExportData + GpuData
//
// There is one world: the render side reads and writes the same resources,
// so `ExportData` needs no copy into a main world.

#include <gpu_ext/extension/export_data.hpp>
#include <gpu_ext/extension/vulkan_access.hpp>

#include <render_platform/app/plugin.hpp>
#include <render_platform/app/world.hpp>

#include <render_platform/gpu/context.hpp>

#include <optional>
#include <span>
#include <vector>

namespace gpu_ext::extension {

/// Asks for the export (a command). A second request, once an
/// `ExportDescriptor` exists, is refused with "Duplicate buffer creation
/// detected. Operation ignored" and changes nothing.
struct BuildExportedBufferCmd {
    std::vector<ExportBufferDesc> buffers;
    void apply(render_platform::app::World& world);
};

struct ExportResources {
    ExportData data;
    GpuData gpu;
};

/// One exported buffer per request, in order. Any failure abandons the whole
/// export: the failing request's Vulkan objects are released, the buffers
/// made so far dropped and their descriptors closed; none is returned.
std::optional<ExportResources> export_buffers(render_platform::gpu::GpuContext& context, const vulkan_access::RawVulkanAccess& raw,
                                              std::span<const ExportBufferDesc> requests);

/// Render, once an `ExportDescriptor` exists: builds it (only the first time).
void build_export_gpu_resources(render_platform::app::World& world);
/// Render, once `ClearParam` exists: empties `ExportData` and removes `GpuData` (only the first time).
void free_export_gpu_resources(render_platform::app::World& world);

class BufferExportPlugin final : public render_platform::app::Plugin {
public:
    void build(render_platform::app::App& app) override;
};

}  // namespace gpu_ext::extension
