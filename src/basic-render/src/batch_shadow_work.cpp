/*
 * Works out, for each view of a frame, which shadow maps its tiles need and the uniform record
 * each tile samples them with. A frame starts with begin_frame, which gathers the shadowed
 * directional lights; each view then runs from begin_view through its tile lights and items to
 * end_view, which turns them into passes. Passes, cast masks and uniform offsets pile up over the
 * frame's views, and each view keeps the index where its own part starts. Bounds and tile lights
 * belong to the current view alone and are cleared by the next begin_view.
 */
#include "batch_shadow_work.hpp"

#include <render_platform/render/camera_settings.hpp>
#include <render_platform/render/pbr_records.hpp>
#include <render_platform/render/light.hpp>

#include <Eigen/LU>

#include <algorithm>
#include <array>
#include <cstring>

namespace basic_render::detail {
namespace rr = render_platform::render;
namespace app = render_platform::app;

namespace {

// A tile's maps need no more texels than this many per pixel of the tile:
// their edge follows the tile, not the scene's map size, which is meant for
// a whole window.
constexpr std::uint32_t kMapTexelsPerTilePixel = 8;

// The span borrows the value, so it must be used before the value goes away or changes.
template <class T>
std::span<const std::byte> bytes_of(const T& value) {
    return std::as_bytes(std::span<const T>(&value, 1));
}

std::size_t cascade_count(const rr::ShadowedDirectionalLight& light) { return std::min(light.config->bounds.size(), rr::MAX_CASCADES); }

// A sphere holding every position of the mesh.
std::pair<Eigen::Vector3f, float> bounding_sphere(const rr::Mesh& mesh) {
    // A mesh without positions gets a sphere of radius zero at its origin, since front() needs an
    // element.
    if (mesh.positions.empty()) return {Eigen::Vector3f::Zero(), 0.0f};
    Eigen::Vector3f lo = mesh.positions.front(), hi = lo;
    for (const Eigen::Vector3f& p : mesh.positions) {
        lo = lo.cwiseMin(p);
        hi = hi.cwiseMax(p);
    }
    const Eigen::Vector3f centre = 0.5f * (lo + hi);
    float radius = 0.0f;
    // Holds the squared distance until the return takes the root once.
    for (const Eigen::Vector3f& p : mesh.positions) radius = std::max(radius, (p - centre).squaredNorm());
    return {centre, std::sqrt(radius)};
}

// Maps a tile's shadowed spot (1) or point (6) light needs.
std::uint32_t local_maps(const app::World& world, app::Entity light) { return world.has<rr::SpotLight>(light) ? 1u : 6u; }

}  // namespace

ShadowWork::ShadowWork(std::uint64_t alignment) : uniforms_(sizeof(rr::GpuShadows), alignment) {}

void ShadowWork::begin_frame(app::World& world, const rr::FrameLights& lights, std::uint32_t device_bound) {
    views_.clear();
    passes_.clear();
    casts_.clear();
    item_layers_.clear();
    local_ = std::any_of(lights.points.begin(), lights.points.end(), [](const rr::FrameLights::Light& light) { return light.shadows; });
    uniform_offsets_.clear();
    uniforms_.clear();
    light_layers_.clear();
    // Fills lights_, so it must come before the loop below, which gives light_layers_ one entry
    // per light at the same index.
    rr::gather_shadowed_directional_lights(world, lights_, refused_directions_);
    device_bound_ = device_bound;
    const auto* configured = world.get_resource<rr::DirectionalLightShadowMap>();
    configured_size_ = configured != nullptr ? configured->size : rr::DirectionalLightShadowMap{}.size;
    for (const rr::ShadowedDirectionalLight& light : lights_) light_layers_.push_back(&app::layers_or_default(world.get<app::RenderLayers>(light.entity)));
}

void ShadowWork::begin_view(bool lit, bool world_layers) {
    bounds_.clear();
    tile_lights_.clear();
    tile_light_ends_.clear();
    // An unlit view gets an entry too, so views_ has one entry per call and add_item and end_view
    // can look at the last one.
    ViewShadows& view = views_.emplace_back();
    if (!lit || !any()) return;
    view.lit = true;
    view.world_layers = world_layers;
    for (const rr::ShadowedDirectionalLight& light : lights_) view.layers += static_cast<std::uint32_t>(cascade_count(light));
    view.first_item = static_cast<std::uint32_t>(casts_.size());
}

// Call once per tile in tile order, with an empty span for a tile without lights: the ends are
// running totals, and a tile is known only by its position. Tiles with 2, 0 and 3 lights give the
// ends 2, 2 and 5. Lights beyond the budget are refused and get no map.
void ShadowWork::add_tile_lights(std::span<const app::Entity> shadowed) {
    const std::size_t kept = std::min(shadowed.size(), rr::MAX_SHADOWED_POINT_LIGHTS);
    for (std::size_t i = kept; i < shadowed.size(); ++i) rr::refuse_shadow_budget(shadowed[i], over_budget_);
    tile_lights_.insert(tile_lights_.end(), shadowed.begin(), shadowed.begin() + static_cast<std::ptrdiff_t>(kept));
    tile_light_ends_.push_back(static_cast<std::uint32_t>(tile_lights_.size()));
}

void ShadowWork::add_item(const app::World& world, app::Entity mesh, const rr::Mesh& shape, const rr::StandardMaterial& material,
                          const app::InheritedVisibility* inherited, const app::RenderLayers* layers,
                          const multi_view::types::BatchedTransform* batched, const Eigen::Matrix4f& world_from_local) {
    if (views_.empty() || !views_.back().lit) return;
    const auto [centre, radius] = bounding_sphere(shape);
    bounds_.push_back({centre, radius, batched, world_from_local});
    // Bit l stands for lights_[l]: a mesh casting for lights 0 and 2 gets binary 101.
    std::uint8_t casts = 0;
    for (std::size_t l = 0; l < lights_.size(); ++l) {
        // A world's copy lies on that world's layers, which the tile checks.
        const app::RenderLayers* caster_layers = views_.back().world_layers && batched != nullptr ? light_layers_[l] : layers;
        if (rr::casts_shadow(world, mesh, material, inherited, caster_layers, *light_layers_[l])) casts |= static_cast<std::uint8_t>(1u << l);
    }
    // The mesh's layers are compared with themselves, so this bit leaves the match with a spot or
    // point light's layers open; the item's layers and the pass's light layers are both recorded.
    if (rr::casts_shadow(world, mesh, material, inherited, layers, app::layers_or_default(layers))) casts |= 1u << CASTS_ON_ITS_LAYERS_BIT;
    // Pushed together with the layers below, so one item index serves both lists.
    casts_.push_back(casts);
    item_layers_.push_back(layers);
}

// The greatest depth along forward that a mesh's sphere reaches in this tile: a centre 5 ahead
// with radius 1 gives 6. Meshes wholly behind the eye leave it at 0.
float ShadowWork::reach(std::uint32_t tile, const Eigen::Vector3f& eye, const Eigen::Vector3f& forward) const {
    float far = 0.0f;
    for (const Bounds& b : bounds_) {
        Eigen::Vector3f centre;
        float radius;
        if (b.batched != nullptr) {
            // A batched mesh with no transform for this tile has no copy there.
            if (tile >= b.batched->transforms.size()) continue;
            const app::Transform& t = b.batched->transforms[tile];
            centre = t.translation + t.rotation * t.scale.cwiseProduct(b.centre);
            // The largest axis scale keeps the sphere around the mesh under uneven scaling: scale
            // (1, -3, 2) turns radius 2 into 6.
            radius = b.radius * t.scale.cwiseAbs().maxCoeff();
        } else {
            centre = (b.world_from_local * b.centre.homogeneous()).head<3>();
            radius = b.radius * b.world_from_local.topLeftCorner<3, 3>().colwise().norm().maxCoeff();
        }
        far = std::max(far, (centre - eye).dot(forward) + radius);
    }
    return far;
}

void ShadowWork::end_view(const app::World& world, app::Entity camera, const Eigen::Matrix4f& clip_from_view,
                          std::span<const Eigen::Matrix4f> clip_from_worlds, std::span<const app::RenderLayers> world_layers,
                          std::pair<std::uint32_t, std::uint32_t> tile_size) {
    ViewShadows& view = views_.back();
    if (!view.lit) return;
    const std::uint32_t directional_layers = view.layers;
    std::uint32_t local_layers = 0;
    // The loop header moves first to the end of the tile just counted, so each pass covers that
    // tile's lights only.
    for (std::size_t t = 0, first = 0; t < tile_light_ends_.size(); first = tile_light_ends_[t++]) {
        std::uint32_t needed = 0;
        for (std::size_t k = first; k < tile_light_ends_[t]; ++k) needed += local_maps(world, tile_lights_[k]);
        // Every tile gets as many layers as the neediest one: with one tile needing a spot and a
        // point map set (7) and another two spots (2), both get 7.
        local_layers = std::max(local_layers, needed);
    }
    view.layers += local_layers;
    if (view.layers == 0) {
        view.lit = false;
        return;
    }
    // A 64 by 48 tile asks for at most 8 * 64 = 512 texels, even when the configured size is 2048.
    const std::uint32_t wanted = std::min(configured_size_, kMapTexelsPerTilePixel * std::max(tile_size.first, tile_size.second));
    view.map_size = rr::shadow_map_edge(wanted, device_bound_, refused_sizes_);
    // Passes follow tile by tile, view.layers of them each, so layer k of tile t lies at
    // first_pass + t * layers + k. The pushes below must keep that count even for maps that are
    // not drawn.
    view.first_pass = static_cast<std::uint32_t>(passes_.size());
    view.first_tile = static_cast<std::uint32_t>(uniform_offsets_.size());
    const auto* method = world.get<rr::ShadowFilteringMethod>(camera);
    const Eigen::Matrix4f view_from_clip = clip_from_view.inverse();
    rr::GpuShadows record{};
    record.settings[0] = static_cast<float>(method != nullptr ? *method : rr::ShadowFilteringMethod::hardware_2x2);
    record.settings[2] = 1.0f / static_cast<float>(view.map_size);
    // Spot and point maps share the directional maps' array and edge.
    record.settings[3] = record.settings[2];
    std::array<rr::ShadowCascade, rr::MAX_CASCADES> cascades;
    for (std::uint32_t tile = 0; tile < clip_from_worlds.size(); ++tile) {
        const Eigen::Matrix4f& clip_from_world = clip_from_worlds[tile];
        // The record is reused from tile to tile, so the previous tile's shadows are cleared
        // first.
        for (rr::GpuDirectionalShadow& shadow : record.directional) shadow.params[0] = 0.0f;
        std::memset(record.local, 0, sizeof(record.local));
        std::memset(record.local_clip_from_world, 0, sizeof(record.local_clip_from_world));
        // Removing the projection from clip_from_world leaves view_from_world, whose inverse
        // places the camera. An all-zero matrix has no finite inverse, which is how a missing
        // camera is noticed.
        const Eigen::Matrix4f world_from_view = (view_from_clip * clip_from_world).inverse();
        // A world without a camera (an all-zero view) is drawn unshadowed.
        const bool placed = world_from_view.allFinite();
        // Cascades past the farthest mesh are never sampled: they are not drawn.
        const float far = placed ? reach(tile, world_from_view.block<3, 1>(0, 3), -world_from_view.block<3, 1>(0, 2).normalized()) : 0.0f;
        static const app::RenderLayers no_layers = app::RenderLayers::none();
        // No layers at all means the tiles have none of their own; a tile past the end of a given
        // list is on no layer.
        const app::RenderLayers* tile_layers = world_layers.empty() ? nullptr : tile < world_layers.size() ? &world_layers[tile] : &no_layers;
        std::uint32_t layer = 0;
        for (std::size_t l = 0; l < lights_.size(); ++l) {
            const std::size_t count = cascade_count(lights_[l]);
            const bool lit = placed && rr::lights_view(light_layers_[l], tile_layers);
            if (lit) {
                rr::write_directional_shadow(lights_[l], clip_from_view, world_from_view, view.map_size, layer, record.directional[lights_[l].slot],
                                             cascades);
            }
            for (std::size_t c = 0; c < count; ++c) {
                // The first cascade of a lit light is always drawn. Later ones need to start
                // before the reach plus a little slack: with a reach of 10 the limit is 10.11, so
                // a cascade starting at 12 is skipped. Cascades are read only when lit, as they
                // otherwise hold another light's matrices.
                const bool drawn = lit && (c == 0 || rr::cascade_near(*lights_[l].config, c) < far * 1.01f + 0.01f);
                passes_.push_back({drawn ? cascades[c].clip_from_world : Eigen::Matrix4f::Zero(), static_cast<std::uint32_t>(l), drawn});
            }
            // Advances for unlit lights too, so a light's cascades have the same layers in every
            // tile.
            layer += static_cast<std::uint32_t>(count);
        }
        // A tile's lights start where the previous tile's end.
        const std::size_t first_light = tile == 0 || tile > tile_light_ends_.size() ? 0 : tile_light_ends_[tile - 1];
        // A world without a camera draws nothing, so it needs no maps.
        const std::size_t end_light = placed && tile < tile_light_ends_.size() ? tile_light_ends_[tile] : first_light;
        for (std::size_t k = first_light; k < end_light; ++k) {
            const app::Entity light = tile_lights_[k];
            // The batch keeps every kind of map in one array, all of one edge.
            const rr::LocalShadowSlot at{.slot = k - first_light,
                                         .spot_layer = layer,
                                         .spot_edge = view.map_size,
                                         .point_first_layer = layer,
                                         .point_edge = view.map_size};
            const rr::LocalShadowMaps maps = rr::write_local_shadow(world, light, at, record, refused_directions_);
            const app::RenderLayers* light_layers = world.get<app::RenderLayers>(light);
            for (std::size_t m = 0; m < maps.count; ++m) passes_.push_back({maps.clip_from_world[m], ShadowPass::kLocalLight, true, light_layers});
            layer += static_cast<std::uint32_t>(maps.count);
        }
        // Fills the tile up to the shared layer count with undrawn passes; without them the next
        // tile's passes would start too early.
        for (; layer < directional_layers + local_layers; ++layer) passes_.push_back({Eigen::Matrix4f::Zero(), ShadowPass::kLocalLight, false});
        // Tiles without a camera get a record as well, so tile t's offset stays at first_tile + t.
        uniform_offsets_.push_back(uniforms_.push(bytes_of(record)));
    }
}

}  // namespace basic_render::detail
