#pragma once

// How a view's sampling record walks from frame to frame: a Halton offset
// for the blue noise, and the traced pixel of each block in the order of a
// Bayer matrix, so that every pixel of a block is traced once per cycle.

#include <render_toolkit/ssgi/screen_space_global_illumination.hpp>

#include <cstdint>

namespace render_toolkit::ssgi {

/// The digits of `n` in `base` mirrored behind the radix point (base 2: 1
/// gives 0.5, 2 gives 0.25, 3 gives 0.75).
float radical_inverse(std::uint32_t n, std::uint32_t base) noexcept;

/// Advances a view's `state` by one frame at `resolution_scale` (1, 2, 4 or
/// 8) and returns this frame's record: the offsets computed from the counters
/// before the advance, with the advanced counters.
SampleData next_sample_data(SampleData& state, std::uint32_t resolution_scale) noexcept;

}  // namespace render_toolkit::ssgi
