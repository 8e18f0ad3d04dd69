/*
 * Packs colours to bytes and derives texture transforms for scaled materials and for atlas tiles.
 */
#include <zirivirid/io/render/material_variant.hpp>

#include <algorithm>
#include <cmath>

namespace zirivirid::io::render {

Srgba8 pack_srgba8(const std::array<float, 4>& srgba) {
    Srgba8 out{};
    for (std::size_t i = 0; i < 4; ++i) {
        // Clamping precedes rounding, so 1.2 gives 255 and 0.5 gives 128.
        out[i] = static_cast<std::uint8_t>(std::lround(std::clamp(srgba[i], 0.0f, 1.0f) * 255.0f));
    }
    return out;
}

UvTransform scale_uv(const UvTransform& transform, float scale_u, float scale_v) {
    UvTransform out = transform;
    out.col(0) *= scale_u;
    out.col(1) *= scale_v;
    return out;
}

// The grid must not be empty. World 5 in 4 columns and 2 rows gets offset (0.25, 0.5), applied
// before the given transform.
UvTransform atlas_tile_uv(const UvTransform& transform, std::uint32_t columns, std::uint32_t rows, std::uint32_t world) {
    const auto c = static_cast<float>(columns), r = static_cast<float>(rows);
    const Eigen::Vector2f offset(static_cast<float>(world % columns) / c, static_cast<float>(world / columns) / r);
    UvTransform out;
    out.leftCols<2>() = transform.leftCols<2>() * Eigen::Vector2f(1.0f / c, 1.0f / r).asDiagonal();
    out.col(2) = transform.leftCols<2>() * offset + transform.col(2);
    return out;
}

}  // namespace zirivirid::io::render
