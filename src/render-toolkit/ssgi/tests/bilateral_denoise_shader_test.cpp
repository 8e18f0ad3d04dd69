// One bilateral pass against the blur computed here, for each variant and
// denoise record, on random colours over surfaces whose normals turn by 0,
// 45 or 70 degrees (70 is ignored), with untagged pixels left untouched, a
// sky band copied, and tagged non-finite centres written as 0 (reflections
// keep their alpha).

#include "ssgi_test_scene.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace render_toolkit::ssgi::testing {
namespace {

// The 64 x 64 viewport sits at (12, 5) and ends at (76, 69), inside the target, so mixing up
// target and viewport coordinates shows as wrong pixels.
constexpr std::uint32_t kTargetW = 80, kTargetH = 72, kX0 = 12, kY0 = 5, kSize = 64;

struct BilateralCase {
    RayKind kind;
    // Index into kDenoiseParams, which gives the blur its range and step; it also varies the
    // random seed.
    std::uint32_t record;
};

class BilateralDenoiseShaderTest : public PreRayShaderTest, public ::testing::WithParamInterface<BilateralCase> {};

// Rounds to what a half-float texel can hold, so the CPU blur starts from the same values as the
// shader.
float half_of(float v) { return float(Eigen::half(v)); }

TEST_P(BilateralDenoiseShaderTest, EachTaggedPixelIsTheEdgeAwareBlurOfItsUsableNeighbours) {
    const auto [kind, record] = GetParam();
    // The tag bit of the ray kind under test; a pixel without it must keep its old contents.
    const std::uint32_t bit = kind == RayKind::mirror ? 1 : kind == RayKind::glossy ? 2 : 4;
    const PreRayView v = passes->view(kTargetW, kTargetH, kSize, kSize);
    const std::size_t texels = std::size_t{kSize} * kSize;
    std::mt19937 random(11 + record);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::uniform_int_distribution<int> pick(0, 9);

    // Depth: a slow ramp, and a sky band at the bottom.
    std::vector<float> depth(std::size_t{kTargetW} * kTargetH, 0.0f), raw(texels);
    std::vector<Eigen::Vector4f> colour(texels), normal(texels);
    std::vector<Eigen::half> tags(texels);
    for (std::uint32_t y = 0; y < kSize; ++y) {
        for (std::uint32_t x = 0; x < kSize; ++x) {
            const std::size_t i = std::size_t{y} * kSize + x;
            // Depth falls with distance and 0 means sky, which fills the last four rows.
            raw[i] = y >= 60 ? 0.0f : 0.04f + 0.0002f * float(x) + 0.0001f * float(y);
            depth[std::size_t{y + kY0} * kTargetW + x + kX0] = raw[i];
            const int k = pick(random);
            // Of ten picks, six face forward, two turn by 45 degrees and two by 70. The cosines
            // are about 0.71 for 0 against 45, 0.34 for 0 against 70 and 0.91 for 45 against 70,
            // so only the second pair falls below the 0.5 cutoff.
            const float turn = k < 6 ? 0.0f : k < 8 ? 0.785398f : 1.22173f;
            const Eigen::Vector3f n(std::sin(turn), 0.0f, std::cos(turn));
            // One pixel in ten lacks the tested bit: for glossy, 7 becomes 5.
            const std::uint32_t bits = k == 9 ? (7u & ~bit) : 7u;
            normal[i] = Eigen::Vector4f(half_of(n.x() * 0.5f + 0.5f), half_of(0.5f), half_of(n.z() * 0.5f + 0.5f), float(bits));
            colour[i] = Eigen::Vector4f(half_of(unit(random)), half_of(unit(random)), half_of(unit(random)), half_of(unit(random)));
            // The sky stays finite because it is compared as a plain copy, and a NaN never
            // compares equal.
            if (pick(random) == 0 && y < 60) colour[i].x() = std::numeric_limits<float>::quiet_NaN();
            // The tags sit eight bits up; the largest, 7 << 8 = 1792, is still exact in a half
            // float.
            tags[i] = Eigen::half(float(bits << 8));
        }
    }
    const auto halves = [](const std::vector<Eigen::Vector4f>& values) {
        std::vector<Eigen::half> h;
        for (const Eigen::Vector4f& value : values) {
            for (int c = 0; c < 4; ++c) h.push_back(Eigen::half(value[c]));
        }
        return h;
    };
    // The guide the tags pass would write for these normals, tags and depths.
    const auto bits_of = [](float value) { return std::uint32_t(Eigen::numext::bit_cast<std::uint16_t>(Eigen::half(value))); };
    std::vector<std::array<std::uint32_t, 4>> guide(texels);
    for (std::size_t i = 0; i < texels; ++i) {
        // Four words: normal x and y as halves, normal z with the tags above it, the raw depth,
        // and the view distance. For sky the distance is a division by zero, hence infinity.
        guide[i] = {bits_of(normal[i].x()) | bits_of(normal[i].y()) << 16, bits_of(normal[i].z()) | std::uint32_t(normal[i].w()) << 16,
                    std::bit_cast<std::uint32_t>(raw[i]), std::bit_cast<std::uint32_t>(kSceneNear / raw[i])};
    }
    upload(v.depth, depth);
    upload(v.guide, guide);
    upload(v.tags, tags);
    upload(v.radiance, halves(colour));
    // Colours stay below 1, so a 9 left in the result can only be a texel the pass did not write.
    upload(v.temp, std::vector<Eigen::half>(texels * 4, Eigen::half(9.0f)));
    passes->set_records(scene_view_record(v, kX0, kY0), {}, {}, settings_of(v));
    run([&](gpu::CommandRecorder& r) {
        passes->depth_pyramid(r, v);
        passes->compact(r, v, kind);
        passes->indirect_arguments(r, v);
        passes->bilateral(r, v, kind, v.radiance, v.temp, record);
    });
    const std::vector<Eigen::Vector4f> result = read_rgba(v.temp);

    const DenoiseParams params = kDenoiseParams.at(record);
    // A range of 10 would give a sigma of 1 and five taps on each side.
    const float sigma = float(params.range) * 0.1f;
    // The same test serves the centre and its neighbours.
    const auto usable = [&](std::size_t i) {
        return (std::uint32_t(normal[i].w()) & bit) != 0 && raw[i] > 0.0f && colour[i].allFinite();
    };
    const auto world_normal = [&](std::size_t i) { return Eigen::Vector3f(normal[i].head<3>() * 2.0f - Eigen::Vector3f::Ones()); };
    std::size_t wrong = 0, ignored_turns = 0;
    for (std::uint32_t y = 0; y < kSize; ++y) {
        for (std::uint32_t x = 0; x < kSize; ++x) {
            const std::size_t i = std::size_t{y} * kSize + x;
            Eigen::Vector4f expected = Eigen::Vector4f::Constant(9.0f);
            if (raw[i] <= 0.0f) {
                expected = colour[i];
            } else if ((std::uint32_t(normal[i].w()) & bit) != 0) {
                // An unusable centre skips the loop and leaves total at 0, so it ends as zero even
                // among good neighbours.
                Eigen::Vector4f sum = Eigen::Vector4f::Zero();
                float total = 0.0f;
                if (usable(i)) {
                    sum = colour[i];
                    total = 1.0f;
                    for (const int side : {-1, 1}) {
                        for (int t = 1; t <= params.range / 2; ++t) {
                            // Taps past the border land on the edge pixel, which can therefore
                            // count several times.
                            const int qx = std::clamp(int(x) + side * t * params.radius.x(), 0, int(kSize) - 1);
                            const int qy = std::clamp(int(y) + side * t * params.radius.y(), 0, int(kSize) - 1);
                            const std::size_t q = std::size_t(qy) * kSize + std::size_t(qx);
                            if (!usable(q)) continue;
                            const float c = std::max(world_normal(i).dot(world_normal(q)), 0.0f);
                            if (c < 0.5f) {
                                ++ignored_turns;
                                continue;
                            }
                            const float dp = kSceneNear / raw[i], dq = kSceneNear / raw[q];
                            // The three penalties add up in the exponent. At t = 1, sigma 1, equal
                            // depth and a 45 degree turn they are 0.5 + 0 + 1.17, a weight of
                            // about 0.31.
                            const float w = std::exp2(-float(t * t) / (2.0f * sigma * sigma) - std::abs(dp - dq) - 4.0f * (1.0f - c));
                            sum += colour[q] * w;
                            total += w;
                        }
                    }
                }
                expected = total > 0.0f ? Eigen::Vector4f(sum / total) : Eigen::Vector4f::Zero();
                if (kind != RayKind::indirect) expected.w() = colour[i].w();
            }
            const Eigen::Vector4f got = result[i];
            // Written as a negated <= so that a NaN difference counts as wrong; a plain > would
            // let it pass.
            if (!((got - expected).cwiseAbs().maxCoeff() <= 2e-3f)) {
                if (++wrong <= 5) ADD_FAILURE() << "pixel " << x << ", " << y << ": " << got.transpose() << " not " << expected.transpose();
            }
        }
    }
    EXPECT_EQ(wrong, 0u);
    // Guards the test itself: without enough rejected taps the normal cutoff would go unproven.
    EXPECT_GT(ignored_turns, 100u);
}

INSTANTIATE_TEST_SUITE_P(VariantsAndRecords, BilateralDenoiseShaderTest,
                         ::testing::Values(BilateralCase{RayKind::indirect, 0}, BilateralCase{RayKind::indirect, 5},
                                           BilateralCase{RayKind::glossy, 3}, BilateralCase{RayKind::mirror, 6},
                                           BilateralCase{RayKind::mirror, 7}));

}  // namespace
}  // namespace render_toolkit::ssgi::testing
