/*
 * Puts a ceiling on how many pixels the splats of one view may cover. The ceiling comes from an
 * environment variable, read afresh for every check, and both a malformed setting and a cover
 * above the ceiling end in a FrameCostError.
 */
#include <splat_render/frame_cost.hpp>

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace splat_render {

std::uint64_t frame_pixel_bound() {
    const char* text = std::getenv(kFramePixelsVariable);
    if (text == nullptr) return kDefaultFramePixels;
    const char* end = text + std::strlen(text);
    std::uint64_t bound = 0;
    const auto [stop, failed] = std::from_chars(text, end, bound);
    // Parsing must use up the whole text, and from_chars takes neither a sign nor leading space
    // here: "5000" passes, while "", "+5", "5e6" and "0" throw.
    if (failed != std::errc() || stop != end || bound == 0) {
        throw FrameCostError(fmt::format("{}=\"{}\" is not a whole number of pixels above 0", kFramePixelsVariable, text));
    }
    return bound;
}

void check_frame_cost(double covered, std::size_t splats, const Eigen::Vector2f& size) {
    const std::uint64_t bound = frame_pixel_bound();
    // A cover equal to the bound is still drawn.
    if (!(covered > static_cast<double>(bound))) return;
    throw FrameCostError(fmt::format("cannot draw the Gaussian splats of a view of {} x {} pixels: its {} splats would cover about {} pixels, more "
                                     "than the {} one view may draw (set {} to raise it)",
                                     size.x(), size.y(), splats, std::llround(covered), bound, kFramePixelsVariable));
}

}  // namespace splat_render
