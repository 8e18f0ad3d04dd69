/*
 * Turns a scale code and a pixel count into a resolution scale; high pixel counts can raise the
 * scale but never lower it.
 */
#include <zirivirid/render/environment.hpp>

#include <algorithm>

namespace zirivirid::render {

std::uint32_t effective_resolution_scale(std::uint64_t pixels, std::uint32_t code) {
    const std::uint32_t normal = code < 2 ? 1u : code == 2 ? 2u : code <= 4 ? 4u : 8u;
    // Limits are tested from the largest down: code 0 at 2,500,000 pixels gives max(1, 2) = 2.
    if (pixels > 33'177'600) return 8;
    if (pixels > 3'686'400) return std::max(normal, 4u);
    if (pixels > 2'073'600) return std::max(normal, 2u);
    return normal;
}

}  // namespace zirivirid::render
