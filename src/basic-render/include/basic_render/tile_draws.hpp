#pragma once

// Draws other plug-ins add to the colour tiles of batched views: recorded in
// each tile after its meshes, on the device that draws the tile, against the
// tile's depth. A plug-in pushes a maker onto the `TileDraws` resource; each
// device of the override pass makes its own draw with it, so that the draws
// of different devices share nothing and record on their own threads.

#include <render_platform/app/entity.hpp>
#include <render_platform/app/render_layers.hpp>
#include <render_platform/app/world.hpp>

#include <render_platform/gpu/binding.hpp>
#include <render_platform/gpu/context.hpp>
#include <render_platform/gpu/format.hpp>
#include <render_platform/gpu/frame.hpp>

#include <Eigen/Core>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace basic_render {

/// World w's geometry group g lies on layer `kWorldLayerStride` * w + g.
inline constexpr std::size_t kWorldLayerStride = 8;

/// One tile as a tile draw sees it: view `world` of a batch camera. Set 0 of
/// its pipelines is `view_layout`: the view's uniforms ("render/view.glsl",
/// whose viewport is the tile), bound with `view_offset` as the dynamic
/// offset.
struct TileDrawTarget {
    render_platform::app::Entity camera;
    /// The tile's index, which is its world's.
    std::size_t world = 0;
    /// The batch camera's layers.
    const render_platform::app::RenderLayers* layers = nullptr;
    Eigen::Matrix4f view_from_world = Eigen::Matrix4f::Identity();
    Eigen::Matrix4f clip_from_view = Eigen::Matrix4f::Identity();
    Eigen::Vector3f world_position = Eigen::Vector3f::Zero();
    std::uint32_t width = 0, height = 0;
    render_platform::gpu::Format format = render_platform::gpu::Format::rgba8_unorm;
    render_platform::gpu::BindGroupLayout view_layout;
    VkDescriptorSet view_set = VK_NULL_HANDLE;
    std::uint32_t view_offset = 0;
};

class TileDraw {
public:
    virtual ~TileDraw() = default;
    /// Main thread, once per frame before any tile: gathers what is drawn.
    virtual void prepare(render_platform::app::World& world) = 0;
    /// Main thread, once per tile this device draws, before the pipelines
    /// are built: picks what the tile shows and queues the pipelines it
    /// needs. `view_set` is not made yet.
    virtual void prepare_tile(const TileDrawTarget& target) = 0;
    /// On the device's thread, inside the view's pass, the tile's viewport
    /// and scissor set.
    virtual void record(render_platform::gpu::CommandRecorder& commands, const TileDrawTarget& target) = 0;
};

/// A resource: makers of the tile draws, called once per device, in order.
struct TileDraws {
    using Maker = std::function<std::unique_ptr<TileDraw>(const std::shared_ptr<render_platform::gpu::GpuContext>&)>;
    std::vector<Maker> makers;
};

/// Whether tile `world` of a batch camera on `camera` layers shows an entity
/// on `entity` layers: the camera's layers below the stride name the groups
/// it shows, and the tile shows them in its own world's bank.
bool tile_sees(const render_platform::app::RenderLayers& camera, std::size_t world, const render_platform::app::RenderLayers& entity) noexcept;

}  // namespace basic_render
