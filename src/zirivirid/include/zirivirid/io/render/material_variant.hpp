#pragma once

// The arithmetic of material variants: cache keys of colour overrides and
// the texture transforms of scaled and per-world materials.

#include <Eigen/Core>

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>

namespace zirivirid::io::render {

using UvTransform = Eigen::Matrix<float, 2, 3>;
using Srgba8 = std::array<std::uint8_t, 4>;

/// Each channel clamped to [0, 1], times 255, rounded to the nearest.
Srgba8 pack_srgba8(const std::array<float, 4>& srgba);

/// The key under which a material variant is cached: colours equal in
/// 8-bit sRGB share one material. An alpha just below 1 packs to 255 like
/// an opaque one but draws blended, so the alpha mode is part of the key.
struct MaterialKey {
    std::optional<std::string> name;
    std::optional<Srgba8> color;
    bool blended = false;
    friend auto operator<=>(const MaterialKey&, const MaterialKey&) = default;
};

/// `transform` after the scaling (u, v) -> (scale_u·u, scale_v·v): the
/// matrix's first column times scale_u, its second times scale_v.
UvTransform scale_uv(const UvTransform& transform, float scale_u, float scale_v);

/// The tile of `world` in an atlas of `columns` × `rows` tiles (column
/// world mod columns, row world div columns, not wrapped), applied before
/// `transform`. `columns` and `rows` are at least 1.
UvTransform atlas_tile_uv(const UvTransform& transform, std::uint32_t columns, std::uint32_t rows, std::uint32_t world);

}  // namespace zirivirid::io::render
