#pragma once

// The shadows of one frame of the override pass, gathered on the main
// thread and read by every shard: the directional lights with shadows on,
// and for every tile of a lit view its cascades fitted to that tile's
// camera, so that each tile is shadowed by the casters of its own world
// alone. A tile draws only the cascades its meshes reach. Without a
// shadowed light nothing is gathered and nothing drawn.

#include <basic_render/multi_view/types.hpp>

#include <render_platform/render/material.hpp>
#include <render_platform/render/mesh.hpp>
#include <render_platform/render/pbr_records.hpp>
#include <render_platform/render/shadow_records.hpp>

#include <render_platform/app/entity.hpp>
#include <render_platform/app/render_layers.hpp>
#include <render_platform/app/visibility.hpp>
#include <render_platform/app/world.hpp>

#include <render_platform/gpu/binding.hpp>

#include <Eigen/Core>

#include <cstdint>
#include <span>
#include <unordered_set>
#include <vector>

namespace basic_render::detail {

/// One map of one tile: the light's clip space and, for a directional
/// light, its index in `ShadowWork::lights` (`kLocalLight` for a spot or
/// point light, whose layers are `layers`); not `drawn` when no mesh of the
/// tile reaches its cascade, or when the tile needs fewer maps.
struct ShadowPass {
    static constexpr std::uint32_t kLocalLight = ~0u;
    Eigen::Matrix4f clip_from_world;
    std::uint32_t light;
    bool drawn;
    const render_platform::app::RenderLayers* layers = nullptr;
};

/// The bit of `ShadowWork::casts` set when an item casts for any light on its layers.
inline constexpr std::uint32_t CASTS_ON_ITS_LAYERS_BIT = 7;

/// A view's shadows; `layers` 0 when it has none.
struct ViewShadows {
    /// Its colour is shaded and a light casts shadows.
    bool lit = false;
    /// Its items' copies in a tile are that tile's world's (see `begin_view`).
    bool world_layers = false;
    /// Maps per tile: every directional light's cascades, then as many as the
    /// tile's spot (1) and point (6) lights that need the most.
    std::uint32_t layers = 0;
    std::uint32_t map_size = 0;
    /// Tile t's maps are passes `first_pass + t * layers` on, its uniform `uniform_offsets[first_tile + t]`.
    std::uint32_t first_pass = 0;
    std::uint32_t first_tile = 0;
    /// Item k of the view casts for light l when bit l of `casts[first_item + k]` is set.
    std::uint32_t first_item = 0;
};

class ShadowWork {
public:
    explicit ShadowWork(std::uint64_t alignment);

    /// The frame's shadowed directional lights, and whether `lights` holds a
    /// shadowed spot or point light; maps at most `device_bound` texels wide.
    void begin_frame(render_platform::app::World& world, const render_platform::render::FrameLights& lights, std::uint32_t device_bound);
    bool any() const noexcept { return !lights_.empty() || local_; }

    /// A view whose items follow; `lit` when its colour is shaded. With
    /// `world_layers`, a batched mesh's copy in a tile is that tile's world's
    /// and casts for the lights that light the tile, whatever its own layers.
    void begin_view(bool lit, bool world_layers);
    /// The next tile's shadowed spot and point lights, nearest first, as its
    /// lights' record numbers them (`select_lights`); those past the budget
    /// light it unshadowed and are logged once.
    void add_tile_lights(std::span<const render_platform::app::Entity> shadowed);
    /// The next item of the current view: `shape` placed in tile t by
    /// `batched->transforms[t]`, or by `world_from_local` in an ordinary view.
    void add_item(const render_platform::app::World& world, render_platform::app::Entity mesh, const render_platform::render::Mesh& shape,
                  const render_platform::render::StandardMaterial& material, const render_platform::app::InheritedVisibility* inherited,
                  const render_platform::app::RenderLayers* layers, const multi_view::types::BatchedTransform* batched,
                  const Eigen::Matrix4f& world_from_local);
    /// Fits every tile's cascades: tile t sees its world through
    /// `clip_from_worlds[t]`; a light that does not light the tile's world
    /// (on `world_layers[t]`, see `BatchedCamera`) casts no shadow there.
    void end_view(const render_platform::app::World& world, render_platform::app::Entity camera, const Eigen::Matrix4f& clip_from_view,
                  std::span<const Eigen::Matrix4f> clip_from_worlds, std::span<const render_platform::app::RenderLayers> world_layers,
                  std::pair<std::uint32_t, std::uint32_t> tile_size);

    /// By view, in the frame's view order.
    const std::vector<ViewShadows>& views() const noexcept { return views_; }
    const std::vector<ShadowPass>& passes() const noexcept { return passes_; }
    const std::vector<std::uint8_t>& casts() const noexcept { return casts_; }
    /// By item, as `casts`: its layers (null: layer 0).
    const std::vector<const render_platform::app::RenderLayers*>& item_layers() const noexcept { return item_layers_; }
    const std::vector<std::uint32_t>& uniform_offsets() const noexcept { return uniform_offsets_; }
    const render_platform::gpu::DynamicUniformWriter& uniforms() const noexcept { return uniforms_; }

private:
    /// An item's bounding sphere in its mesh's space and where it is placed.
    struct Bounds {
        Eigen::Vector3f centre;
        float radius;
        const multi_view::types::BatchedTransform* batched;
        Eigen::Matrix4f world_from_local;
    };
    /// How far along the view axis the current view's items reach in tile `tile`.
    float reach(std::uint32_t tile, const Eigen::Vector3f& eye, const Eigen::Vector3f& forward) const;

    std::uint32_t device_bound_ = 1;
    std::uint32_t configured_size_ = 1;
    std::vector<render_platform::render::ShadowedDirectionalLight> lights_;
    /// Each of `lights_`'s layers, where the world keeps them: the world is not
    /// changed while a frame is drawn, and a copy of a large batch's layer set
    /// would allocate every frame.
    std::vector<const render_platform::app::RenderLayers*> light_layers_;
    std::vector<ViewShadows> views_;
    std::vector<ShadowPass> passes_;
    std::vector<std::uint8_t> casts_;
    std::vector<const render_platform::app::RenderLayers*> item_layers_;
    /// The current view's tiles' shadowed spot and point lights: tile t's are
    /// `tile_lights_[tile_light_ends_[t - 1] .. tile_light_ends_[t]]`.
    std::vector<render_platform::app::Entity> tile_lights_;
    std::vector<std::uint32_t> tile_light_ends_;
    bool local_ = false;
    std::vector<std::uint32_t> uniform_offsets_;
    std::vector<Bounds> bounds_;
    render_platform::gpu::DynamicUniformWriter uniforms_;
    std::unordered_set<std::uint64_t> refused_directions_;
    std::unordered_set<std::uint64_t> over_budget_;
    std::unordered_set<std::uint32_t> refused_sizes_;
};

}  // namespace basic_render::detail
