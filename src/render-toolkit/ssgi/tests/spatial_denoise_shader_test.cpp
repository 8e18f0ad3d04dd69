// The spatial gather: at full resolution the indirect pass copies the
// traced value (0 for untagged pixels and the sky); at half resolution a
// mirror gathers from the neighbouring blocks only and a rough surface from
// up to 12 blocks away, every result a weighted mean of traced values.

#include "ssgi_test_scene.hpp"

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
