// A still picture converges: a slanted edge to its pixels' coverage, and
// every pixel to the average of its eight jittered samples.

#include "taa_fixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace render_toolkit::taa::testing {
namespace {

constexpr std::uint32_t kSize = 64;

// The area of the unit pixel square [x0, x0 + 1] × [y0, y0 + 1] on the side
// (p − e)·n > 0 of a line: the square clipped by the half-plane.
float coverage(float x0, float y0, const Eigen::Vector2f& e, const Eigen::Vector2f& n) {
    const std::vector<Eigen::Vector2f> square = {{x0, y0}, {x0 + 1, y0}, {x0 + 1, y0 + 1}, {x0, y0 + 1}};
    std::vector<Eigen::Vector2f> kept;
    for (std::size_t i = 0; i < square.size(); ++i) {
        const Eigen::Vector2f& a = square[i];
        const Eigen::Vector2f& b = square[(i + 1) % square.size()];
        const float da = (a - e).dot(n), db = (b - e).dot(n);
        if (da > 0) kept.push_back(a);
        if ((da > 0) != (db > 0)) kept.push_back(a + (b - a) * (da / (da - db)));
    }
    float area = 0.0f;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        const Eigen::Vector2f& a = kept[i];
        const Eigen::Vector2f& b = kept[(i + 1) % kept.size()];
        area += a.x() * b.y() - b.x() * a.y();
    }
    return std::abs(area) / 2.0f;
}

// What the blend averages in HDR: the reversible tonemap of the colour, here
// over white's, which the tonemap halves.
float blended_share(float linear) { return linear / (linear + 1.0f) / 0.5f; }

// After a reset the history holds one sample at full confidence, which the
// smallest rate (0.015) takes some 250 frames to forget; then the eight
// jittered samples are averaged. The blend never stops: each frame moves a
// pixel by the smallest rate times its sample's distance from the history.
TEST_F(TaaTest, AStillSlantedEdgeSettlesAtItsPixelsCoverage) {
    const Eigen::Vector2f edge_point(0.3f, -0.2f);
    const Eigen::Vector2f normal = Eigen::Vector2f(1.0f, 0.45f).normalized();
    spawn_half_plane(edge_point, normal);
    const app::Handle<render::Image> image = hdr_target(kSize, kSize);
    taa_camera(image);
    const app::Handle<render::Image> reference = hdr_target(kSize, kSize);
    plain_camera(reference);
    constexpr int kFrames = 256;
    for (int frame = 1; frame < kFrames - 1; ++frame) app.update();
    const render::Image previous = capture(image);
    const render::Image last = capture(image);
    const render::Image plain = capture(reference);
    float largest_change = 0.0f, largest_error = 0.0f, summed_error = 0.0f;
    std::size_t edge_pixels = 0, far_pixels = 0, far_wrong = 0;
    for (std::uint32_t y = 0; y < kSize; ++y) {
        for (std::uint32_t x = 0; x < kSize; ++x) {
            const float now = half_at(last, x, y);
            largest_change = std::max(largest_change, std::abs(blended_share(now) - blended_share(half_at(previous, x, y))));
            const float x0 = static_cast<float>(x) - kSize / 2.0f, y0 = kSize / 2.0f - static_cast<float>(y) - 1.0f;
            const float covered = coverage(x0, y0, edge_point, normal);
            if (covered > 0.0f && covered < 1.0f) {
                ++edge_pixels;
                const float error = std::abs(blended_share(now) - covered);
                largest_error = std::max(largest_error, error);
                summed_error += error;
            }
            if (std::abs((Eigen::Vector2f(x0 + 0.5f, y0 + 0.5f) - edge_point).dot(normal)) > 2.0f) {
                ++far_pixels;
                far_wrong += now != half_at(plain, x, y);
            }
        }
    }
    // In shares of white: at most the smallest rate, plus the rgba16float rounding.
    EXPECT_LT(largest_change, 0.015f + 0.002f);
    ASSERT_GT(edge_pixels, 60u);
    EXPECT_LT(summed_error / static_cast<float>(edge_pixels), 0.05f);
    // Eight samples resolve a pixel's coverage to about one eighth.
    EXPECT_LT(largest_error, 0.125f);
    EXPECT_GT(far_pixels, 3500u);
    EXPECT_EQ(far_wrong, 0u);
}

// With the history read where it was written (a still camera has no motion)
// the blend forgets the reset frame by 0.985 a frame and then follows the
// eight jittered samples round their cycle: it neither drifts nor keeps
// converging. A history read a little off, or a still camera with motion,
// settles elsewhere.
TEST_F(TaaTest, AStillPictureSettlesAtTheAverageOfItsJitteredSamplesAndRepeatsEveryEightFrames) {
    spawn_half_plane(Eigen::Vector2f(0.3f, -0.2f), Eigen::Vector2f(1.0f, 0.45f).normalized());
    spawn_box(9.6f, 7.3f, 7.0f);
    const app::Handle<render::Image> image = hdr_target(kSize, kSize), reference = hdr_target(kSize, kSize);
    taa_camera(image);
    const app::Entity plain = plain_camera(reference);
    constexpr std::size_t kPixels = std::size_t{kSize} * kSize;
    auto shares = [](const render::Image& picture) {
        std::vector<float> values(kPixels);
        for (std::size_t i = 0; i < kPixels; ++i) values[i] = blended_share(half_at(picture, i % kSize, i / kSize));
        return values;
    };
    // The unfiltered camera draws the frames' eight jittered samples.
    std::vector<std::vector<float>> samples;
    std::vector<float> average(kPixels, 0.0f);
    for (std::uint64_t frame = 0; frame < 8; ++frame) {
        world().get_mut<render::TemporalJitter>(plain)->offset = taa_jitter(frame);
        std::optional<render::Image> sample;
        request_screenshot(reference, sample);
        app.update();
        ASSERT_TRUE(sample.has_value());
        samples.push_back(shares(*sample));
        for (std::size_t i = 0; i < kPixels; ++i) average[i] += samples.back()[i] / 8.0f;
    }
    auto farthest = [&average](const std::vector<float>& values) {
        float largest = 0.0f;
        for (std::size_t i = 0; i < kPixels; ++i) largest = std::max(largest, std::abs(values[i] - average[i]));
        return largest;
    };
    // The reset frame is the unjittered sample.
    const float start = farthest(samples.front());
    ASSERT_GT(start, 0.3f);
    constexpr int kSettled = 400;
    for (int frame = 8; frame < kSettled - 8; ++frame) app.update();
    std::vector<std::vector<float>> cycle;
    for (int frame = 0; frame < 16; ++frame) cycle.push_back(shares(capture(image)));
    float off_average = 0.0f, off_cycle = 0.0f;
    for (int frame = 0; frame < 8; ++frame) {
        off_average = std::max(off_average, farthest(cycle[frame + 8]));
        for (std::size_t i = 0; i < kPixels; ++i) off_cycle = std::max(off_cycle, std::abs(cycle[frame + 8][i] - cycle[frame][i]));
    }
    // In shares of white. Off the average: a pixel's swing round its cycle
    // (about 0.02) and what is left of the reset (0.985^400 ≈ 0.002 of it);
    // from one cycle to the next: the rgba16float rounding.
    EXPECT_LT(off_average, 0.04f) << "from " << start;
    EXPECT_LT(off_cycle, 0.002f);
}

}  // namespace
}  // namespace render_toolkit::taa::testing
