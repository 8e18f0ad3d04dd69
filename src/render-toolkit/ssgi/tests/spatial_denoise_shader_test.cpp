// The spatial gather: at full resolution the indirect pass copies the
// traced value (0 for untagged pixels and the sky); at half resolution the
// indirect pass weighs its nine taps by likeness in linear depth and normal,
// a mirror gathers from the neighbouring blocks only and a rough surface
// from up to 12 blocks away, every result a weighted mean of traced values.

#include "ssgi_test_scene.hpp"

#include <render_toolkit/io/texture/decode.hpp>
#include <render_toolkit/ssgi/blue_noise.hpp>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <vector>

namespace render_toolkit::ssgi::testing {
namespace {

constexpr std::uint32_t kTargetW = 80, kTargetH = 72, kX0 = 12, kY0 = 5, kSize = 64;

class SpatialDenoiseShaderTest : public PreRayShaderTest {
protected:
    /// A wall facing the camera with the given roughness byte, its pixels tagged from the G-buffer.
    void draw_wall(const PreRayView& v, std::uint32_t roughness, std::uint32_t scale, RayKind kind) {
        ScenePlane wall{Eigen::Vector3f::UnitZ(), -4.0f, roughness};
        ScenePlane floor{Eigen::Vector3f::UnitY(), -1.0f, roughness, 255};
        SceneImages scene = draw_scene(v, kX0, kY0, {wall, floor});
        // A band of sky at the top.
        for (std::uint32_t y = 0; y < 4; ++y) {
            for (std::uint32_t x = 0; x < kSize; ++x) scene.depth[std::size_t{y + kY0} * kTargetW + x + kX0] = 0.0f;
        }
        tag(v, scene, scale, kind);
    }
    /// The scene's depth and G-buffer tagged, and the tiles of `kind` listed.
    void tag(const PreRayView& v, const SceneImages& scene, std::uint32_t scale, RayKind kind) {
        upload(v.depth, scene.depth);
        upload(v.gbuffer, scene.gbuffer);
        passes->set_records(scene_view_record(v, kX0, kY0), {}, {}, settings_of(v, scale));
        run([&](gpu::CommandRecorder& r) {
            passes->depth_pyramid(r, v);
            passes->surface_tags(r, v);
            passes->compact(r, v, kind);
            passes->indirect_arguments(r, v);
        });
    }
    /// Traced values naming their block: (x / 32, y / 32, 0.5, 1), with mirror rays of the wall and a reciprocal pdf of 1.
    void upload_traced(const PreRayView& v, const gpu::Image& traced) {
        const std::uint32_t w = ceil_div(v.width, v.scale), h = ceil_div(v.height, v.scale);
        std::vector<Eigen::half> values, rays;
        for (std::uint32_t y = 0; y < h; ++y) {
            for (std::uint32_t x = 0; x < w; ++x) {
                for (const float c : {float(x) / 32.0f, float(y) / 32.0f, 0.5f, 1.0f}) values.push_back(Eigen::half(c));
                const Eigen::Vector3f view_ray = pixel_ray(v, float(x * v.scale), float(y * v.scale)).normalized();
                const Eigen::Vector3f r(view_ray.x(), view_ray.y(), -view_ray.z());
                for (const float c : {r.x(), r.y(), r.z(), 1.0f}) rays.push_back(Eigen::half(c));
            }
        }
        upload(traced, values);
        upload(v.reflection_pdf, rays);
    }
};

TEST_F(SpatialDenoiseShaderTest, AtFullResolutionTheIndirectPassCopiesTheTracedValue) {
    const PreRayView v = passes->view(kTargetW, kTargetH, kSize, kSize);
    draw_wall(v, 200, 1, RayKind::indirect);
    upload_traced(v, v.noisy);
    upload(v.temp, std::vector<Eigen::half>(std::size_t{kSize} * kSize * 4, Eigen::half(9.0f)));
    run([&](gpu::CommandRecorder& r) { passes->spatial(r, v, RayKind::indirect); });
    const std::vector<Eigen::Vector4f> result = read_rgba(v.temp);
    const std::vector<float> tags = read_r(v.tags);
    std::size_t wrong = 0, copied = 0;
    for (std::uint32_t y = 0; y < kSize; ++y) {
        for (std::uint32_t x = 0; x < kSize; ++x) {
            const std::size_t i = std::size_t{y} * kSize + x;
            const bool diffuse = ((std::uint32_t(tags[i]) >> 8) & 4) != 0;
            copied += diffuse;
            if (diffuse) {
                wrong += (result[i] - Eigen::Vector4f(float(x) / 32.0f, float(y) / 32.0f, 0.5f, 1.0f)).cwiseAbs().maxCoeff() > 1e-3f;
            } else {
                // Untagged pixels of a listed tile are 0; tiles without a tagged pixel are not visited.
                wrong += result[i] != Eigen::Vector4f::Zero() && result[i] != Eigen::Vector4f::Constant(9.0f);
            }
        }
    }
    EXPECT_GT(copied, 1000u);
    EXPECT_EQ(wrong, 0u);
}

/// The shader's blue-noise bytes, RGBA per texel.
std::vector<std::uint8_t> blue_noise_bytes() {
    const io::texture::DynamicImage image = io::texture::dyn_image_from_buffer(blue_noise_png(), std::nullopt);
    EXPECT_EQ(image.layout, io::texture::PixelLayout::RGBA8);
    return image.bytes;
}

float fract(float x) { return x - std::floor(x); }

std::uint32_t reversed_bits(std::uint32_t v) {
    std::uint32_t r = 0;
    for (int i = 0; i < 32; ++i, v >>= 1) r = (r << 1) | (v & 1u);
    return r;
}

/// A guide texel as the gather reads it.
struct GuideTexel {
    Eigen::Vector3f normal;
    bool diffuse;
    float depth, linear_depth;
};

GuideTexel unpack_guide(const std::array<std::uint32_t, 4>& g) {
    const auto half_at = [](std::uint32_t word, int high) {
        return float(Eigen::numext::bit_cast<Eigen::half>(std::uint16_t(word >> (16 * high))));
    };
    const Eigen::Vector3f encoded(half_at(g[0], 0), half_at(g[0], 1), half_at(g[1], 0));
    return {encoded * 2.0f - Eigen::Vector3f::Ones(), ((g[1] >> 16) & 4) != 0, std::bit_cast<float>(g[2]), std::bit_cast<float>(g[3])};
}

// Two diffuse walls facing the camera, the right one a unit farther, traced
// green where the left is red. Near the step the nine taps land on both; in
// linear depth the other wall's taps count for a quarter, in raw depth for
// nearly as much as the pixel's own, so the mix tells the two apart.
TEST_F(SpatialDenoiseShaderTest, AtHalfResolutionTheIndirectGatherWeighsItsTapsByLinearDepth) {
    constexpr std::uint32_t kScale = 2, kStep = 30;
    const PreRayView v = passes->view(kTargetW, kTargetH, kSize, kSize, kScale);
    SceneImages scene = draw_scene(v, kX0, kY0, {ScenePlane{Eigen::Vector3f::UnitZ(), -2.0f, 200}});
    const SceneImages far = draw_scene(v, kX0, kY0, {ScenePlane{Eigen::Vector3f::UnitZ(), -3.0f, 200}});
    for (std::uint32_t y = 0; y < kSize; ++y) {
        for (std::uint32_t x = kStep; x < kSize; ++x) {
            const std::size_t i = std::size_t{y + kY0} * kTargetW + x + kX0;
            scene.depth[i] = far.depth[i];
        }
    }
    tag(v, scene, kScale, RayKind::indirect);
    const std::uint32_t blocks = ceil_div(kSize, kScale);
    std::vector<Eigen::Vector4f> traced;
    std::vector<Eigen::half> texels;
    for (std::uint32_t y = 0; y < blocks; ++y) {
        for (std::uint32_t x = 0; x < blocks; ++x) {
            const float near = x * kScale < kStep ? 1.0f : 0.0f;
            traced.emplace_back(near, 1.0f - near, 0.5f, 1.0f);
            for (const float c : traced.back()) texels.push_back(Eigen::half(c));
        }
    }
    upload(v.noisy, texels);
    run([&](gpu::CommandRecorder& r) { passes->spatial(r, v, RayKind::indirect); });
    const std::vector<Eigen::Vector4f> result = read_rgba(v.temp);
    std::vector<GuideTexel> guide;
    for (const auto& g : read_uvec4(v.guide)) guide.push_back(unpack_guide(g));
    const std::vector<std::uint8_t> noise = blue_noise_bytes();
    ASSERT_EQ(noise.size(), std::size_t{kBlueNoiseSize} * kBlueNoiseSize * 4);

    // The shader's taps, at zero sample offset, weighed by `depth_of`.
    const auto gather = [&](std::uint32_t x, std::uint32_t y, auto depth_of) {
        const GuideTexel& centre = guide[std::size_t{y} * kSize + x];
        const std::size_t n = (std::size_t{y % kBlueNoiseSize} * kBlueNoiseSize + x % kBlueNoiseSize) * 4;
        const Eigen::Vector2f jitter(float(noise[n + 1]) / 255.0f, float(noise[n + 3]) / 255.0f);
        constexpr std::uint32_t kTaps = 9;
        const auto shift_of = [](float a) { return int(std::floor((a - 0.5f) * 8.0f + 0.5f)); };
        Eigen::Vector4f sum = Eigen::Vector4f::Zero();
        float total = 0.0f;
        for (std::uint32_t k = 0; k < kTaps; ++k) {
            const Eigen::Vector2f h(float(k) / float(kTaps), float(reversed_bits(k)) * 2.3283064365386963e-10f);
            const Eigen::Vector2f u(fract(h.x() + jitter.x()), fract(h.y() + jitter.y()));
            const Eigen::Vector2i shift(shift_of(u.x()), shift_of(u.y()));
            const Eigen::Vector2i c = (Eigen::Vector2i(int(x / kScale), int(y / kScale)) + shift).cwiseMax(0).cwiseMin(int(blocks) - 1);
            const Eigen::Vector2i q = (c * int(kScale)).cwiseMin(int(kSize) - 1);
            const GuideTexel& tap = guide[std::size_t(q.y()) * kSize + std::size_t(q.x())];
            if (!tap.diffuse) continue;
            const float w = std::exp2(-2.0f * std::abs(depth_of(centre) - depth_of(tap)) -
                                      4.0f * (1.0f - std::max(centre.normal.dot(tap.normal), 0.0f)));
            sum += traced[std::size_t(c.y()) * blocks + std::size_t(c.x())] * w;
            total += w;
        }
        return total > 0.0f ? Eigen::Vector4f(sum / total) : Eigen::Vector4f::Zero();
    };
    const auto linear = [](const GuideTexel& g) { return g.linear_depth; };
    const auto raw = [](const GuideTexel& g) { return g.depth; };
    std::size_t gathered = 0, wrong = 0, telling = 0;
    for (std::uint32_t y = 0; y < kSize; ++y) {
        for (std::uint32_t x = 0; x < kSize; ++x) {
            if (!guide[std::size_t{y} * kSize + x].diffuse) continue;
            ++gathered;
            const Eigen::Vector4f expected = gather(x, y, linear);
            const float error = (result[std::size_t{y} * kSize + x] - expected).cwiseAbs().maxCoeff();
            if (error > 2e-3f && ++wrong <= 5) ADD_FAILURE() << "pixel " << x << ", " << y << " is off by " << error;
            telling += (gather(x, y, raw) - expected).cwiseAbs().maxCoeff() > 0.1f;
        }
    }
    EXPECT_EQ(gathered, std::size_t{kSize} * kSize);
    EXPECT_EQ(wrong, 0u);
    // The case only means something while many pixels mix the walls differently in raw depth.
    EXPECT_GT(telling, 200u);
}

struct ReachCase {
    const char* name;
    RayKind kind;
    std::uint32_t roughness;
    // Blocks a tap may come from, and whether some pixel must reach past one block.
    float reach;
    bool wide;
};

class SpatialReachTest : public SpatialDenoiseShaderTest, public ::testing::WithParamInterface<ReachCase> {};

TEST_P(SpatialReachTest, AtHalfResolutionTheKernelReachesAsFarAsTheRoughnessAllows) {
    const ReachCase& c = GetParam();
    const PreRayView v = passes->view(kTargetW, kTargetH, kSize, kSize, 2);
    draw_wall(v, c.roughness, 2, c.kind);
    upload_traced(v, v.reflection_noisy);
    run([&](gpu::CommandRecorder& r) { passes->spatial(r, v, c.kind); });
    const std::vector<Eigen::Vector4f> result = read_rgba(v.temp);
    const std::vector<float> tags = read_r(v.tags);
    const std::uint32_t bit = c.kind == RayKind::mirror ? 1 : 2;
    std::size_t tagged = 0, out_of_reach = 0, beyond_one = 0, empty = 0;
    for (std::uint32_t y = 0; y < kSize; ++y) {
        for (std::uint32_t x = 0; x < kSize; ++x) {
            const std::size_t i = std::size_t{y} * kSize + x;
            if (((std::uint32_t(tags[i]) >> 8) & bit) == 0) continue;
            ++tagged;
            if (result[i].w() == 0.0f) {
                ++empty;
                continue;
            }
            const Eigen::Vector2f offset = result[i].head<2>() * 32.0f - Eigen::Vector2f(float(x / 2), float(y / 2));
            // Blocks clamp at the borders, so only the reach itself is checked; half floats may round down by one step.
            out_of_reach += offset.cwiseAbs().maxCoeff() > c.reach + 0.05f;
            beyond_one += offset.cwiseAbs().maxCoeff() > 1.5f;
            EXPECT_NEAR(result[i].w(), 1.0f, 1e-3f);
        }
    }
    ASSERT_GT(tagged, 1000u);
    EXPECT_LT(empty, tagged / 50);
    EXPECT_EQ(out_of_reach, 0u);
    EXPECT_EQ(beyond_one > tagged / 20, c.wide);
}

INSTANTIATE_TEST_SUITE_P(Kernels, SpatialReachTest,
                         ::testing::Values(ReachCase{"Mirror", RayKind::mirror, 0, 1.0f, false},
                                           ReachCase{"Rough", RayKind::glossy, 128, 12.0f, true}),
                         [](const ::testing::TestParamInfo<ReachCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace render_toolkit::ssgi::testing
