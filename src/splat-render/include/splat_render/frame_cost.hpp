#pragma once

// What drawing a view's splats will cost, bounded before it is drawn: a
// cloud within the memory bound may still hold millions of splats that each
// cover much of the view, and a software device then takes minutes over the
// frame and gigabytes for the tile lists of its quads.

#include <Eigen/Core>

#include <cstddef>
#include <cstdint>
#include <stdexcept>

namespace splat_render {

/// A view whose splats would cover more pixels than the bound. Not a
/// `vorrik_utils::Error`, which a frame's system logs and goes on past: it
/// ends the frame, and the application, with its text.
class FrameCostError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// The environment variable that sets the bound, a whole number of pixels.
inline constexpr const char* kFramePixelsVariable = "RARARERUD_SPLAT_FRAME_PIXELS";

/// The bound without the variable: the pixels all the quads of one view may
/// cover together, far above what a real cloud needs (10⁶ small splats
/// seen whole cover some 10⁸).
inline constexpr std::uint64_t kDefaultFramePixels = 2'000'000'000;

/// `kFramePixelsVariable` when set, else `kDefaultFramePixels`. Throws
/// `FrameCostError` naming the variable when it is not a whole number
/// above 0.
std::uint64_t frame_pixel_bound();

/// Throws `FrameCostError` naming the figures when `splats` splats whose
/// quads cover `covered` pixels of a view of `size` pass the bound.
void check_frame_cost(double covered, std::size_t splats, const Eigen::Vector2f& size);

}  // namespace splat_render
