/*
 * Checks effective_resolution_scale against a table of pixel counts and codes.
 */
#include <zirivirid/render/environment.hpp>

#include <gtest/gtest.h>

namespace zirivirid::render {
namespace {

// Codes round up to 1, 2, 4 or 8, then a minimum set by the pixel count applies: 2'073'601 pixels
// raise code 1 to 2 but leave 4 alone. Each limit itself still belongs to the finer side.
TEST(EffectiveResolutionScale, CodesAreNormalisedAndLargeTargetsCoarsened) {
    const struct {
        std::uint64_t pixels;
        std::uint32_t code, expected;
    } cases[] = {
        {1, 0, 1},           {1, 1, 1},           {1, 2, 2},           {1, 3, 4},           {1, 4, 4},
        {1, 5, 8},           {2'073'600, 1, 1},   {2'073'601, 1, 2},   {2'073'601, 4, 4},   {3'686'400, 2, 2},
        {3'686'401, 1, 4},   {3'686'401, 8, 8},   {33'177'600, 2, 4},  {33'177'601, 1, 8},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(effective_resolution_scale(c.pixels, c.code), c.expected) << c.pixels << " px, code " << c.code;
    }
}

}  // namespace
}  // namespace zirivirid::render
