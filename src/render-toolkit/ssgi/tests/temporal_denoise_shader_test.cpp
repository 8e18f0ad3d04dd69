// The temporal blend against a computation here, over bands of a viewport
// that each hit one rule: a still pixel blends half and half with its
// clamped history; history outside the viewport, behind a depth change of
// more than 2 %, NaN, or of a pixel moving half the viewport is dropped;
// slower motion blends less; the sky is 0; untagged pixels are untouched
// and the alpha is never blended.

#include "ssgi_test_scene.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace render_toolkit::ssgi::testing {
namespace {

// The viewport is cut into horizontal bands whose motion, previous depth and history come from
// small functions of the band. The test uses those functions twice: to fill the input textures,
// and to work out on the CPU what the blend must give at each pixel. For a moving pixel the second
// use looks up the band it came from, so a band's place among the others matters as much as its
// own values.
constexpr std::uint32_t kTargetW = 80, kTargetH = 72, kX0 = 12, kY0 = 5, kSize = 64;
constexpr float kDepth = 0.05f;  // linear depth 2

// The order is the layout: each value covers eight rows, and the eight values fill the 64 rows
// exactly. A new band needs a taller viewport, and moving one changes where the moving bands land.
enum Band { still, leaving, depth_changed, depth_kept, history_nan, fast, slow, sky };

Band band_of(std::uint32_t y) { return static_cast<Band>(y / 8); }

// Motion is in viewport fractions and is subtracted from the current position. With 0.1 the
// columns 0 to 5 come from outside the view, as 5.5 / 64 = 0.086, while column 6 at 0.102 stays
// inside.
Eigen::Vector2f motion_of(Band band) {
    switch (band) {
        case leaving: return {0.1f, 0.0f};
        case fast: return {0.0f, 0.5f};
        case slow: return {0.0f, 0.25f};
        default: return Eigen::Vector2f::Zero();
    }
}

// These straddle the 2 % limit around the current depth of 2: 2.06 differs by 0.06 against an
// allowed 0.041, and 2.02 differs by 0.02 against 0.040.
float previous_linear_depth(Band band) { return band == depth_changed ? 2.06f : band == depth_kept ? 2.02f : 2.0f; }

// A checkerboard gives every neighbourhood a spread, so the history clamp has real bounds to work
// with. All the values are exact in half floats.
Eigen::Vector4f current_at(std::uint32_t x, std::uint32_t y) {
    const float c = (x + y) % 2 == 0 ? 0.25f : 0.625f;
    return {c, c * 0.5f, 1.0f - c, 0.375f};
}

class TemporalDenoiseShaderTest : public PreRayShaderTest, public ::testing::WithParamInterface<RayKind> {};

TEST_P(TemporalDenoiseShaderTest, EachPixelBlendsOrDropsItsHistoryByTheRules) {
    const RayKind kind = GetParam();
    // These are the ray bits as they stand in the tag above the roughness byte.
    const std::uint32_t bit = kind == RayKind::mirror ? 1 : kind == RayKind::glossy ? 2 : 4;
    const PreRayView v = passes->view(kTargetW, kTargetH, kSize, kSize);
    const std::size_t target_texels = std::size_t{kTargetW} * kTargetH, texels = std::size_t{kSize} * kSize;
    std::vector<float> depth(target_texels, kDepth), previous_depth(target_texels, kDepth);
    std::vector<Eigen::half> motion(target_texels * 2, Eigen::half(0.0f));
    std::vector<Eigen::half> tags(texels, Eigen::half(float((bit << 8) | 40)));
    // No blend of the inputs can reach 9, so a pixel that still holds it was not written.
    std::vector<Eigen::half> current, history, sentinel(texels * 4, Eigen::half(9.0f));
    for (std::uint32_t y = 0; y < kSize; ++y) {
        const Band band = band_of(y);
        for (std::uint32_t x = 0; x < kSize; ++x) {
            const std::size_t t = std::size_t{y + kY0} * kTargetW + x + kX0;
            if (band == sky) depth[t] = 0.0f;
            // Stored as reversed depth, so a linear 2.06 becomes 0.1 / 2.06 = 0.0485.
            previous_depth[t] = kSceneNear / previous_linear_depth(band);
            motion[t * 2] = Eigen::half(motion_of(band).x());
            motion[t * 2 + 1] = Eigen::half(motion_of(band).y());
            // The right half of the last band is not tagged for the pass.
            if (band == sky && x >= kSize / 2) tags[std::size_t{y} * kSize + x] = Eigen::half(float(((7u & ~bit) << 8) | 40));
            for (int c = 0; c < 4; ++c) current.push_back(Eigen::half(current_at(x, y)[c]));
            const float h = band == history_nan ? std::numeric_limits<float>::quiet_NaN() : 0.5f;
            // The history's alpha of 0.875 differs from the current 0.375, so blending the alpha
            // would show.
            for (const float c : {h, h, h, 0.875f}) history.push_back(Eigen::half(c));
        }
    }
    upload(v.depth, depth);
    upload(v.previous_depth, previous_depth);
    upload(v.motion, motion);
    upload(v.tags, tags);
    upload(v.temp, current);
    // Mirror and glossy rays share the reflection textures; only indirect light has its own pair.
    const gpu::Image& history_image = kind == RayKind::indirect ? v.previous_indirect : v.previous_reflection;
    const gpu::Image& output = kind == RayKind::indirect ? v.radiance : v.reflection;
    upload(history_image, history);
    upload(output, sentinel);
    passes->set_records(scene_view_record(v, kX0, kY0), {}, {}, settings_of(v));
    run([&](gpu::CommandRecorder& r) {
        // The order matters: compact lists and counts the tagged tiles, indirect_arguments turns
        // the counts into dispatch sizes, and the blend is dispatched with those.
        passes->compact(r, v, kind);
        passes->indirect_arguments(r, v);
        passes->temporal(r, v, kind);
    });

    const std::vector<Eigen::Vector4f> result = read_rgba(output);
    std::size_t wrong = 0;
    for (std::uint32_t y = 0; y < kSize; ++y) {
        const Band band = band_of(y);
        for (std::uint32_t x = 0; x < kSize; ++x) {
            const Eigen::Vector4f centre = current_at(x, y);
            // A dropped history leaves the current value unchanged, so this holds unless a case
            // below replaces it.
            Eigen::Vector4f expected = centre;
            const Eigen::Vector2f uv((float(x) + 0.5f) / kSize, (float(y) + 0.5f) / kSize);
            const Eigen::Vector2f previous = uv - motion_of(band);
            const bool kept_in_view = previous.x() >= 0.0f && previous.y() >= 0.0f && previous.x() < 1.0f && previous.y() < 1.0f;
            // Depth and history are last frame's at the previous pixel.
            const Band was = band_of(std::uint32_t(std::max(0.0f, previous.y()) * kSize));
            const float lp = previous_linear_depth(was);
            // The limit is relative to the previous depth, with a floor of 0.01 for near surfaces.
            const bool same_surface = std::abs(2.0f - lp) <= std::max(0.01f, 0.02f * lp);
            if (band == sky) {
                // The right half carries the other two ray bits but not this one, and must keep
                // the sentinel.
                expected = x >= kSize / 2 ? Eigen::Vector4f::Constant(9.0f) : Eigen::Vector4f::Zero();
            } else if (kept_in_view && same_surface && was != history_nan) {
                Eigen::Array3f sum = Eigen::Array3f::Zero(), squares = Eigen::Array3f::Zero();
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx) {
                        // Past the viewport's edge the border pixel is repeated, so there are
                        // always nine samples.
                        const auto cx = std::uint32_t(std::clamp(int(x) + dx, 0, int(kSize) - 1));
                        const auto cy = std::uint32_t(std::clamp(int(y) + dy, 0, int(kSize) - 1));
                        const Eigen::Array3f c = current_at(cx, cy).head<3>().array();
                        sum += c;
                        squares += c * c;
                    }
                }
                // Rounding can take the variance slightly below zero, and the clamp keeps the
                // square root from giving NaN.
                const Eigen::Array3f mean = sum / 9.0f, deviation = (squares / 9.0f - mean * mean).max(0.0f).sqrt();
                // The range is widened to hold the centre. In column 0 on an even row the border
                // repeats, red has mean 0.458 and deviation 0.186, and the centre's 0.25 would
                // fall below 0.272.
                const Eigen::Array3f low = (mean - deviation).min(centre.head<3>().array());
                const Eigen::Array3f high = (mean + deviation).max(centre.head<3>().array());
                // In green at an inner even pixel, mean 0.208 plus deviation 0.093 clamps the
                // history of 0.5 to 0.301, and an equal blend with 0.125 gives 0.213.
                const Eigen::Array3f h = Eigen::Array3f::Constant(0.5f).max(low).min(high);
                // Motion of 0.1 gives a weight of 0.5 * (1 - 0.2) = 0.4, and motion of 0.5 gives
                // 0.
                const float blend = std::clamp(0.5f * (1.0f - 2.0f * motion_of(band).norm()), 0.0f, 1.0f);
                expected.head<3>() = (centre.head<3>().array() * (1.0f - blend) + h * blend).matrix();
            }
            const Eigen::Vector4f got = result[std::size_t{y} * kSize + x];
            if ((got - expected).cwiseAbs().maxCoeff() > 2e-3f) {
                if (++wrong <= 5) ADD_FAILURE() << "pixel " << x << ", " << y << ": " << got.transpose() << " not " << expected.transpose();
            }
        }
    }
    EXPECT_EQ(wrong, 0u);
}

INSTANTIATE_TEST_SUITE_P(Kinds, TemporalDenoiseShaderTest, ::testing::Values(RayKind::mirror, RayKind::glossy, RayKind::indirect));

}  // namespace
}  // namespace render_toolkit::ssgi::testing
