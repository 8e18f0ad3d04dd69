// The depth pyramid of a known depth ramp against a reduction on the CPU:
// every texel of every mip the nearest depth of its footprint, 0 past the
// viewport, whatever the pyramid held before.

#include "pre_ray_shader_fixture.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace render_toolkit::ssgi::testing {
namespace {

struct Level {
    std::uint32_t width, height;
    std::vector<float> texels;
    float at(std::uint32_t x, std::uint32_t y) const { return texels[std::size_t{y} * width + x]; }
};

/// Mip 0 is the viewport's depths padded with zeros; each next mip the maxima of 2 x 2 blocks.
std::vector<Level> cpu_pyramid(const std::vector<float>& depth, std::uint32_t target_width, std::uint32_t x0, std::uint32_t y0,
                               std::uint32_t width, std::uint32_t height) {
    std::vector<Level> levels{{padded_extent(width), padded_extent(height), {}}};
    Level& base = levels[0];
    base.texels.assign(std::size_t{base.width} * base.height, 0.0f);
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) base.texels[std::size_t{y} * base.width + x] = depth[std::size_t{y + y0} * target_width + x + x0];
    }
    while (levels.size() < PreRayPasses::kPyramidMips) {
        const Level& previous = levels.back();
        Level next{previous.width / 2, previous.height / 2, {}};
        for (std::uint32_t y = 0; y < next.height; ++y) {
            for (std::uint32_t x = 0; x < next.width; ++x) {
                next.texels.push_back(std::max({previous.at(2 * x, 2 * y), previous.at(2 * x + 1, 2 * y), previous.at(2 * x, 2 * y + 1),
                                                previous.at(2 * x + 1, 2 * y + 1)}));
            }
        }
        levels.push_back(std::move(next));
    }
    return levels;
}

/// A ramp rising to the right and down with a sky hole: every texel distinct where it is not sky.
std::vector<float> ramp(std::uint32_t width, std::uint32_t height) {
    std::vector<float> depth;
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            const bool sky = x > width / 2 && x < width / 2 + 5 && y < height / 3;
            depth.push_back(sky ? 0.0f : float(x + width * y + 1) / float(width * height + 1));
        }
    }
    return depth;
}

struct PyramidCase {
    const char* name;
    gpu::Format format;
    std::uint32_t target_width, target_height, x0, y0, width, height;
    std::uint32_t padded_width, padded_height;
};

class DepthPyramidShaderTest : public PreRayShaderTest, public ::testing::WithParamInterface<PyramidCase> {};

TEST_P(DepthPyramidShaderTest, EveryMipIsTheNearestDepthOfItsFootprintAndZeroOutside) {
    const PyramidCase& c = GetParam();
    PreRayPasses own(*context, c.format);
    ASSERT_EQ(own.failures(), "");
    const PreRayView v = own.view(c.target_width, c.target_height, c.width, c.height);
    ASSERT_EQ(v.pyramid.width(), c.padded_width);
    ASSERT_EQ(v.pyramid.height(), c.padded_height);

    // A first frame of a nearer surface everywhere, over a wider viewport of the
    // same padded size: none of it may survive the second.
    PreRayView wider = v;
    wider.width = std::min(c.target_width - c.x0, c.padded_width);
    wider.height = std::min(c.target_height - c.y0, c.padded_height);
    upload(v.depth, std::vector<float>(std::size_t{c.target_width} * c.target_height, 1.0f));
    own.set_records(view_at(wider, c.x0, c.y0), {}, {}, settings_of(wider));
    run([&](gpu::CommandRecorder& r) { own.depth_pyramid(r, v); });
    EXPECT_EQ(read_r(v.pyramid, 6), std::vector<float>(std::size_t{c.padded_width / 64} * (c.padded_height / 64), 1.0f));

    const std::vector<float> depth = ramp(c.target_width, c.target_height);
    upload(v.depth, depth);
    own.set_records(view_at(v, c.x0, c.y0), {}, {}, settings_of(v));
    run([&](gpu::CommandRecorder& r) { own.depth_pyramid(r, v); });

    const std::vector<Level> expected = cpu_pyramid(depth, c.target_width, c.x0, c.y0, c.width, c.height);
    // Half floats may be rounded either way; neighbouring depths differ by more.
    const float tolerance = c.format == gpu::Format::r16_float ? 1.0f / 1024.0f : 0.0f;
    for (std::uint32_t mip = 0; mip < PreRayPasses::kPyramidMips; ++mip) {
        const std::vector<float> got = read_r(v.pyramid, mip);
        ASSERT_EQ(got.size(), expected[mip].texels.size()) << "mip " << mip;
        std::size_t wrong = 0;
        std::uint32_t first = 0;
        for (std::size_t i = 0; i < got.size(); ++i) {
            const float want = expected[mip].texels[i];
            if (std::abs(got[i] - want) > tolerance * want && wrong++ == 0) first = static_cast<std::uint32_t>(i);
        }
        EXPECT_EQ(wrong, 0u) << "mip " << mip << ", first at (" << first % expected[mip].width << ", " << first / expected[mip].width
                             << "): " << got[first] << " for " << expected[mip].texels[first];
    }
    EXPECT_EQ(expected[5].width, c.padded_width / 32);
    EXPECT_EQ(expected[6].height, c.padded_height / 64);
}

INSTANTIATE_TEST_SUITE_P(
    Viewports, DepthPyramidShaderTest,
    ::testing::Values(PyramidCase{"Whole100x60", gpu::Format::r32_float, 100, 60, 0, 0, 100, 60, 128, 64},
                      PyramidCase{"Offset100x60", gpu::Format::r32_float, 120, 75, 13, 7, 100, 60, 128, 64},
                      PyramidCase{"HalfFloat17x9", gpu::Format::r16_float, 40, 20, 5, 3, 17, 9, 64, 64},
                      PyramidCase{"Exact64", gpu::Format::r32_float, 64, 64, 0, 0, 64, 64, 64, 64}),
    [](const ::testing::TestParamInfo<PyramidCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace render_toolkit::ssgi::testing
