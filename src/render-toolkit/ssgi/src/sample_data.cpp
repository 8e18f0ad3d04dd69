/*
 * Produces per-frame sampling offsets: a low-discrepancy point in bases 2 and 3, and a subpixel
 * step when rendering at reduced resolution. Its state must persist between frames, as each call
 * advances the counters.
 */
#include <render_toolkit/ssgi/sample_data.hpp>

#include <bit>

namespace render_toolkit::ssgi {

// Mirrors the digits of n around the point: 6 is 110 in base 2 and gives 0.011, or 0.375. Zero
// gives 0; base must be at least 2.
float radical_inverse(std::uint32_t n, std::uint32_t base) noexcept {
    float result = 0.0f;
    float digit_weight = 1.0f;
    for (; n > 0; n /= base) {
        // Halving is exact; thirds are built by repeated division, in f32.
        digit_weight = base == 2 ? digit_weight * 0.5f : digit_weight / static_cast<float>(base);
        result += digit_weight * static_cast<float>(n % base);
    }
    return result;
}

// The scale must be a nonzero power of two. At scale 2 the subframe offsets run (0,0), (1,1),
// (1,0), (0,1), then repeat.
SampleData next_sample_data(SampleData& state, std::uint32_t resolution_scale) noexcept {
    const std::uint32_t s = resolution_scale;
    const std::uint32_t j = state.index;
    const std::uint32_t k = state.subframe;
    state.offset = Eigen::Vector2f(radical_inverse(j / s, 2), radical_inverse(j / s, 3));
    state.index = (j + 1) % (s * 64);
    const auto levels = static_cast<std::uint32_t>(std::countr_zero(s));
    if (levels == 0) {
        state.subframe_offset = Eigen::Vector2f::Zero();
    } else {
        std::uint32_t x = 0;
        std::uint32_t y = 0;
        for (std::uint32_t i = 0; i < levels; ++i) {
            const std::uint32_t a = (k >> (2 * i)) & 1u;
            const std::uint32_t b = (k >> (2 * i + 1)) & 1u;
            y |= a << (levels - 1 - i);
            x |= (a ^ b) << (levels - 1 - i);
        }
        state.subframe_offset = Eigen::Vector2f(static_cast<float>(x), static_cast<float>(y));
        state.subframe = (k + 1) % (s * s);
    }
    return state;
}

}  // namespace render_toolkit::ssgi
