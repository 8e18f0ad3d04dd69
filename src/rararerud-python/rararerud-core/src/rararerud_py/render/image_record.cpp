/*
 * Checks an atlas layout against its picture.
 */
#include "rararerud_py/render/image_record.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace rararerud_py::render {

bool atlas_fits(const AtlasLayout& atlas, const DynamicImage& image) noexcept {
    // Widened before multiplying: in 32 bits, 65536 columns by 65536 rows would wrap to 0.
    const std::uint64_t grid = std::uint64_t{atlas.columns} * atlas.rows;
    return atlas.instances > 0 && atlas.tile_width > 0 && atlas.tile_height > 0 && atlas.instances <= grid &&
           std::uint64_t{atlas.columns} * atlas.tile_width <= image.width &&
           std::uint64_t{atlas.rows} * atlas.tile_height <= image.height;
}

}  // namespace rararerud_py::render
