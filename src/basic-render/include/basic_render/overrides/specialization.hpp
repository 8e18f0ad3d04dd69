#pragma once

// Which pipeline every mesh of an overridden view is drawn with, and when a
// view's choices are thrown away: all of them when the view becomes
// overridden, changes mode or comes back after a frame out of override
// mode; one entity's when its mesh or material asks for another pipeline.

#include <basic_render/overrides/mode.hpp>

#include <render_platform/app/entity.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <unordered_map>

namespace basic_render::overrides {

/// Bits of `OverrideMaterialPipelineKey::mesh_key`.
inline constexpr std::uint64_t MESH_KEY_TANGENTS = 1, MESH_KEY_DOUBLE_SIDED = 2, MESH_KEY_MAY_DISCARD = 4;

/// The specialisation key of an override pipeline.
struct OverrideMaterialPipelineKey {
    std::uint64_t mesh_key = 0;
    /// The material's own key: its alpha mode (0 opaque, 1 mask, 2 blend).
    std::uint64_t material_key = 0;
    CameraRenderMode mode = CameraRenderMode::Rgb;
    bool batched = false;
    friend bool operator==(const OverrideMaterialPipelineKey&, const OverrideMaterialPipelineKey&) = default;
};

struct OverrideMaterialPipelineKeyHash {
    std::size_t operator()(const OverrideMaterialPipelineKey& key) const noexcept {
        return std::hash<std::uint64_t>()(key.mesh_key * 31 + key.material_key * 7 + static_cast<std::uint64_t>(key.mode) * 2 +
                                          (key.batched ? 1 : 0));
    }
};

/// The mode last seen for each overridden view, keyed by the camera entity (a resource).
struct ViewOverrideCache {
    std::unordered_map<std::uint64_t, CameraRenderMode> modes;
};

/// Per overridden view, the key each of its meshes is drawn with (a
/// resource). `specializations` counts the keys computed anew, so that a
/// steady frame is seen to specialise nothing.
struct SpecializedOverridePipelineCache {
    std::unordered_map<std::uint64_t, std::unordered_map<std::uint64_t, OverrideMaterialPipelineKey>> views;
    std::size_t specializations = 0;
};

}  // namespace basic_render::overrides
