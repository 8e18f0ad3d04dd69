#pragma once

// The systems and observers of the batch world (main world).

#include <batch_render/types.hpp>

#include <render_platform/render/camera.hpp>

#include <render_platform/app/render_layers.hpp>
#include <render_platform/app/world.hpp>

#include <optional>
#include <span>
#include <vector>

namespace batch_render {

/// Records the markers added since the last run into `BatchWorldInfo`.
void on_batch_entity_added(render_platform::app::World& world);
/// Rebuilds the batch world when `BatchWorldInfo::dirty` is set.
void build_batch_world(render_platform::app::World& world);
/// Writes every world's transforms and views into the batch world.
void sync_transforms(render_platform::app::World& world);

/// Clears the outputs (`BatchRenderOutputs::clear_generated_resources`)
/// and despawns the batch cameras and meshes.
void release_batch_world(render_platform::app::World& world);
/// Drops a world; refused with an error log when the index is out of range.
void remove_one_world(render_platform::app::World& world, std::size_t world_index);
/// Saves every output as a PNG file in `directory`.
void export_images(render_platform::app::World& world, const std::filesystem::path& directory);
/// Releases the batch world for good.
void shut_down_batch_render(render_platform::app::World& world);

/// The render layers of each world's camera copy (`sources[w]`; none for a
/// world without one) into `layers`, a layer set written only when it changed.
void copy_world_layers(const render_platform::app::World& world, std::span<const render_platform::app::Entity> sources,
                       std::vector<render_platform::app::RenderLayers>& layers);

/// The target a batch camera presents to: an image target whose image
/// exists. There is no window shell, so a window target never presents.
std::optional<render_platform::render::RenderTarget> available_presentation_target(
    const render_platform::render::RenderTarget* target, const render_platform::app::World& world);

}  // namespace batch_render
