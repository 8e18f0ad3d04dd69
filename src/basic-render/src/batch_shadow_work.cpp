#include "batch_shadow_work.hpp"

#include <render_platform/render/camera_settings.hpp>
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

template <class T>
std::span<const std::byte> bytes_of(const T& value) {
    return std::as_bytes(std::span<const T>(&value, 1));
}

std::size_t cascade_count(const rr::ShadowedDirectionalLight& light) { return std::min(light.config->bounds.size(), rr::MAX_CASCADES); }

}  // namespace

ShadowWork::ShadowWork(std::uint64_t alignment) : uniforms_(sizeof(rr::GpuShadows), alignment) {}

void ShadowWork::begin_frame(app::World& world, std::uint32_t device_bound) {
    views_.clear();
    passes_.clear();
    casts_.clear();
    uniform_offsets_.clear();
    uniforms_.clear();
    light_layers_.clear();
    rr::gather_shadowed_directional_lights(world, lights_, refused_directions_);
    device_bound_ = device_bound;
    const auto* configured = world.get_resource<rr::DirectionalLightShadowMap>();
    configured_size_ = configured != nullptr ? configured->size : rr::DirectionalLightShadowMap{}.size;
    for (const rr::ShadowedDirectionalLight& light : lights_) light_layers_.push_back(app::layers_or_default(world.get<app::RenderLayers>(light.entity)));
}

void ShadowWork::begin_view(bool lit) {
    ViewShadows& view = views_.emplace_back();
    if (!lit || lights_.empty()) return;
    for (const rr::ShadowedDirectionalLight& light : lights_) view.layers += static_cast<std::uint32_t>(cascade_count(light));
    view.first_item = static_cast<std::uint32_t>(casts_.size());
}

void ShadowWork::add_item(const app::World& world, app::Entity mesh, const rr::StandardMaterial& material, const app::InheritedVisibility* inherited,
                          const app::RenderLayers* layers) {
    if (views_.empty() || views_.back().layers == 0) return;
    std::uint8_t casts = 0;
    for (std::size_t l = 0; l < lights_.size(); ++l) {
        if (rr::casts_shadow(world, mesh, material, inherited, layers, light_layers_[l])) casts |= static_cast<std::uint8_t>(1u << l);
    }
    casts_.push_back(casts);
}

void ShadowWork::end_view(const app::World& world, app::Entity camera, const Eigen::Matrix4f& clip_from_view,
                          std::span<const Eigen::Matrix4f> clip_from_worlds, std::pair<std::uint32_t, std::uint32_t> tile_size) {
    ViewShadows& view = views_.back();
    if (view.layers == 0) return;
    const std::uint32_t wanted = std::min(configured_size_, kMapTexelsPerTilePixel * std::max(tile_size.first, tile_size.second));
    view.map_size = rr::shadow_map_edge(wanted, device_bound_, refused_sizes_);
    view.first_pass = static_cast<std::uint32_t>(passes_.size());
    view.first_tile = static_cast<std::uint32_t>(uniform_offsets_.size());
    const auto* method = world.get<rr::ShadowFilteringMethod>(camera);
    const Eigen::Matrix4f view_from_clip = clip_from_view.inverse();
    rr::GpuShadows record{};
    record.settings[0] = static_cast<float>(method != nullptr ? *method : rr::ShadowFilteringMethod::hardware_2x2);
    record.settings[2] = 1.0f / static_cast<float>(view.map_size);
    record.settings[3] = 1.0f;
    std::array<rr::ShadowCascade, rr::MAX_CASCADES> cascades;
    for (const Eigen::Matrix4f& clip_from_world : clip_from_worlds) {
        for (rr::GpuDirectionalShadow& shadow : record.directional) shadow.params[0] = 0.0f;
        const Eigen::Matrix4f world_from_view = (view_from_clip * clip_from_world).inverse();
        // A world without a camera (an all-zero view) is drawn unshadowed.
        const bool placed = world_from_view.allFinite();
        std::uint32_t layer = 0;
        for (std::size_t l = 0; l < lights_.size(); ++l) {
            const std::size_t count = cascade_count(lights_[l]);
            if (placed) {
                rr::write_directional_shadow(lights_[l], clip_from_view, world_from_view, view.map_size, layer, record.directional[lights_[l].slot],
                                             cascades);
            }
            for (std::size_t c = 0; c < count; ++c) {
                passes_.push_back({placed ? cascades[c].clip_from_world : Eigen::Matrix4f::Zero(), static_cast<std::uint32_t>(l)});
            }
            layer += static_cast<std::uint32_t>(count);
        }
        uniform_offsets_.push_back(uniforms_.push(bytes_of(record)));
    }
}

}  // namespace basic_render::detail
