#pragma once

// Batch worlds: N copies of one scene, each marked with the world and the
// object it belongs to, become one batched mesh per object bundle and one
// batch camera per logical camera, each camera drawing every world into the
// tiles of one output texture, each tile of the camera's requested size.

#include <render_platform/render/image.hpp>

#include <render_platform/app/entity.hpp>
#include <render_platform/app/handle.hpp>

#include <cstddef>
#include <cstdint>
#include <render_platform/gpu/element_type.hpp>

#include <optional>
#include <string_view>
#include <vector>

namespace batch_render::types {

/// What a batch camera produces; decides its output images and the channel
/// count of its linearised output.
enum class BatchRenderMode : std::uint8_t {
    Rgb = 0,
    RgbDepth = 1,
    Rgba = 2,
    LinearUnnormalizedDepth = 3,
    Segmentation = 4,
};

/// "Rgb", "RgbDepth", "Rgba", "LinearUnnormalizedDepth", "Segmentation".
std::string_view name_of(BatchRenderMode mode) noexcept;
/// Values per pixel of the linearised output: 3, 4, 4, 1, 1.
std::uint32_t channel_count(BatchRenderMode mode) noexcept;
/// Whether the mode's output has a colour (or segmentation) image.
bool has_color(BatchRenderMode mode) noexcept;
/// Whether the mode's output has a linear depth image.
bool has_depth(BatchRenderMode mode) noexcept;
/// The linearised output's value type: u32 ids for segmentation, else f32.
render_platform::gpu::ElementType element_type(BatchRenderMode mode) noexcept;

/// Marks a mesh of one scene copy (a component).
struct BatchableMesh {
    /// World (scene copy) of the mesh, counted from 0.
    std::size_t world_index = 0;
    /// The object, the same in every world.
    std::size_t object_index = 0;
    /// Batched only when bit (group mod 32) of `BatchRenderSetting::group_mask` is set.
    std::uint32_t group = 0;
};

/// Marks a camera of one scene copy (a component).
struct BatchableCamera {
    std::size_t world_index = 0;
    /// The logical camera, the same in every world.
    std::size_t object_index = 0;
    /// Requested size in pixels of each world's tile.
    std::size_t width = 0;
    std::size_t height = 0;
    BatchRenderMode mode = BatchRenderMode::Rgb;
};

/// The copies of every bundle of an object in every world, in world order;
/// unfilled worlds hold `Entity::PLACEHOLDER`.
struct MeshRow {
    std::size_t object_index = 0;
    /// Ordinal of the bundle among the object's bundles, in spawn order.
    std::size_t bundle = 0;
    std::vector<render_platform::app::Entity> worlds;
};

/// The recorded copies (a resource).
struct BatchWorldInfo {
    /// One row per (object index, bundle ordinal), in the order first seen.
    std::vector<MeshRow> meshes;
    /// By logical camera index, then by world index.
    std::vector<std::vector<render_platform::app::Entity>> cameras;
    /// One more than the highest world index recorded, less the removed worlds.
    std::size_t world_count = 0;
    bool dirty = false;
    /// Final: no build happens any more.
    bool shut_down = false;

    /// Stores a copy. A mesh whose (object, world) slot is taken in every
    /// bundle row opens the object's next bundle row.
    void record_entity(render_platform::app::Entity entity, std::size_t world_index, bool camera, std::size_t object_index);
    /// Removes world `world_index` from every row (later worlds move down).
    /// False, and nothing changed, when the index is not below `world_count`.
    bool remove_world(std::size_t world_index);
};

/// The spawned batch world (a resource).
struct BatchedWorld {
    struct Mesh {
        render_platform::app::Entity entity;
        /// Index into `BatchWorldInfo::meshes` of the row it was built from.
        std::size_t row = 0;
        std::size_t object_index = 0;
        /// The copy drawn in each world, `Entity::PLACEHOLDER` where the
        /// world has none (a hidden slot).
        std::vector<render_platform::app::Entity> sources;
    };
    /// Batch camera entities in logical-camera order.
    std::vector<render_platform::app::Entity> cameras;
    /// Per batch camera, the copy whose view each world gets, the
    /// placeholder where the world has none (an empty view).
    std::vector<std::vector<render_platform::app::Entity>> camera_sources;
    std::vector<Mesh> meshes;
};

/// One output of a logical camera.
struct BatchRenderImage {
    /// Colour (rgba8unorm) or segmentation (r32uint) image.
    std::optional<render_platform::app::Handle<render_platform::render::Image>> color;
    /// Linear depth (r32float) image.
    std::optional<render_platform::app::Handle<render_platform::render::Image>> depth;
    /// Output texture size: the tile's width and height, each x `tiles_per_side`.
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t tiles_per_side = 0;
    BatchRenderMode mode = BatchRenderMode::Rgb;

    std::uint32_t tile_width() const noexcept { return tiles_per_side == 0 ? 0 : width / tiles_per_side; }
    std::uint32_t tile_height() const noexcept { return tiles_per_side == 0 ? 0 : height / tiles_per_side; }
    /// Bytes of the image linearised: four-byte samples of `channel_count(mode)` channels.
    std::uint64_t linearized_bytes() const noexcept {
        return std::uint64_t{channel_count(mode)} * width * height * 4;
    }
};

/// The outputs of the last build (a resource).
struct BatchRenderOutputs {
    /// One record per logical camera, in logical-camera order.
    std::vector<BatchRenderImage> images;
    /// Worlds of the last build; 0 when there is no valid build.
    std::uint32_t world_count = 0;
    /// Incremented (wrapping) whenever the outputs are cleared.
    std::uint32_t generation = 0;

    /// Releases every record, sets `world_count` to 0 and bumps `generation`.
    void clear_generated_resources();
};

/// Which visual groups are batched (a resource). By default the groups the
/// system camera shows (0 to 2): group 3 holds collision geometry, which
/// would cover the visuals.
struct BatchRenderSetting {
    std::uint32_t group_mask = 0b111;
};

/// Tiles per side for `world_count` worlds: the smallest T with T² ≥ count,
/// from the single-precision square root.
std::uint32_t tiles_per_side(std::size_t world_count) noexcept;

/// A build with this many cameras per world or more is refused (at most 3
/// are accepted); the refusal prints it as the valid count.
inline constexpr std::size_t MAX_CAMERAS_PER_WORLD = 4;

}  // namespace batch_render::types
