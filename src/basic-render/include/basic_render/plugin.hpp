#pragma once

// The override core: batch cameras, the override pass of the segmentation,
// depth and batched colour views, and the post-resolve pass. It runs in its
// own schedule `Batch3d`, right after the render step:
//
//   Batch3d: extract_cameras -> check_views_need_specialization ->
//            specialize_phase -> override_pass -> post_resolve_pass
//
// `configure_batch_camera_render_graph` (PostUpdate) gives every batch
// camera the render graph "Batch3d", so the render step leaves it alone.
// Batched views are drawn over `shard_count` devices, each on its own
// thread drawing a band of whole tile rows; the images are the same for
// every shard count.

#include <render_platform/app/plugin.hpp>

#include <render_platform/gpu/context.hpp>

#include <cstdint>
#include <string_view>

namespace basic_render {

/// The schedule of batch cameras and overridden views.
struct Batch3d {};
inline constexpr std::string_view BATCH_3D_GRAPH = "Batch3d";

class OverrideCorePlugin final : public render_platform::app::Plugin {
public:
    /// Devices that share the batched views; 1 draws them on the render
    /// step's own device, 0 picks one per hardware thread, at most 16 (the
    /// benchmark's choice on the 16-thread development machine).
    std::uint32_t shard_count = 0;
    /// How the shards' devices are opened (`expected_contexts` is set to
    /// `shard_count`, which sizes lavapipe's threads per device).
    render_platform::gpu::ContextOptions shard_options;

    void build(render_platform::app::App& app) override;
};

}  // namespace basic_render
