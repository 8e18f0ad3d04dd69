// The indirect-diffuse tracer on planes ray-cast here: a floor alone
// gathers no light and is hardly occluded; beside a red wall its red light
// falls off with the distance from the wall and no green or blue appears,
// at full and half resolution; a wall with no thickness still occludes (a
// sample covers at least a quarter turn).

#include "ssgi_test_scene.hpp"

#include <algorithm>
#include <array>
#include <vector>

namespace render_toolkit::ssgi::testing {
namespace {

constexpr std::uint32_t kTargetW = 80, kTargetH = 72, kX0 = 12, kY0 = 5, kSize = 64;
constexpr float kWallX = 1.5f;

const ScenePlane kFloor{Eigen::Vector3f::UnitY(), -1.0f, 200};
const ScenePlane kRedWall{-Eigen::Vector3f::UnitX(), -kWallX, 200};

class IndirectTraceShaderTest : public PreRayShaderTest {
protected:
    /// Traces `planes` lit by last frame's light: the red wall (1, 0, 0), everything else grey 0.5.
    std::vector<Eigen::Vector4f> trace(const PreRayView& v, const std::vector<ScenePlane>& planes, SceneImages& scene,
                                       float thickness = 0.25f) {
        scene = draw_scene(v, kX0, kY0, planes);
        upload(v.depth, scene.depth);
        upload(v.gbuffer, scene.gbuffer);
        std::vector<Eigen::half> light;
        for (const int plane : scene.plane_of) {
            const bool wall = plane == 1;
            for (const float c : {wall ? 1.0f : 0.5f, wall ? 0.0f : 0.5f, wall ? 0.0f : 0.5f, 1.0f}) light.push_back(Eigen::half(c));
        }
        upload(v.radiance, light);
        SsgiSettings settings = settings_of(v, v.scale);
        settings.thickness = thickness;
        passes->set_records(scene_view_record(v, kX0, kY0), {}, {}, settings);
        run([&](gpu::CommandRecorder& r) {
            passes->depth_pyramid(r, v);
            passes->surface_tags(r, v);
            passes->compact(r, v, RayKind::indirect);
            passes->indirect_arguments(r, v);
            passes->trace(r, v, RayKind::indirect);
        });
        return read_rgba(v.noisy);
    }

    /// The mean light of floor pixels traced this frame, in five bands of distance from the wall, wider with distance.
    std::array<Eigen::Vector4f, 5> floor_bands(const PreRayView& v, const SceneImages& scene, const std::vector<Eigen::Vector4f>& traced) {
        std::array<Eigen::Vector4f, 5> sum{};
        std::array<int, 5> count{};
        sum.fill(Eigen::Vector4f::Zero());
        const std::uint32_t tw = ceil_div(v.width, v.scale);
        for (std::uint32_t y = 0; y < v.height; y += v.scale) {
            for (std::uint32_t x = 0; x < v.width; x += v.scale) {
                if (scene.plane_of[std::size_t{y} * v.width + x] != 0) continue;
                const Eigen::Vector3f ray = pixel_ray(v, float(x), float(y));
                const Eigen::Vector3f point = ray * (-1.0f / ray.y());
                if (point.z() < -4.0f) continue;
                constexpr std::array<float, 6> kEdges{0.0f, 0.2f, 0.5f, 1.0f, 2.0f, 3.5f};
                const float distance = kWallX - point.x();
                const auto above = std::upper_bound(kEdges.begin(), kEdges.end(), distance);
                const int band = int(above - kEdges.begin()) - 1;
                if (band < 0 || band >= 5) continue;
                sum[std::size_t(band)] += traced[std::size_t{y / v.scale} * tw + x / v.scale];
                ++count[std::size_t(band)];
            }
        }
        for (std::size_t b = 0; b < 5; ++b) {
            EXPECT_GT(count[b], 3) << "band " << b;
            sum[b] /= float(std::max(count[b], 1));
        }
        return sum;
    }
};

TEST_F(IndirectTraceShaderTest, AFloorAloneGathersNoLightAndIsUnoccluded) {
    const PreRayView v = passes->view(kTargetW, kTargetH, kSize, kSize);
    SceneImages scene;
    const std::vector<Eigen::Vector4f> traced = trace(v, {kFloor}, scene);
    std::size_t floor = 0, lit = 0;
    double visibility = 0.0;
    for (std::size_t i = 0; i < traced.size(); ++i) {
        if (scene.plane_of[i] != 0) continue;
        ++floor;
        lit += traced[i].head<3>().maxCoeff() > 1e-3f;
        visibility += traced[i].w();
    }
    ASSERT_GT(floor, 1000u);
    EXPECT_EQ(lit, 0u);
    // Samples take the depth of the pixel they fall in, off the plane by up to half a pixel's slope.
    EXPECT_GT(visibility / double(floor), 0.85);
}

class RedWallTraceTest : public IndirectTraceShaderTest, public ::testing::WithParamInterface<std::uint32_t> {};

TEST_P(RedWallTraceTest, TheFloorsRedLightFallsOffWithTheDistanceFromTheWall) {
    // As many traced pixels at either scale.
    const std::uint32_t scale = GetParam(), size = kSize * scale;
    const PreRayView v = passes->view(size + 16, size + 8, size, size, scale);
    SceneImages scene;
    const std::vector<Eigen::Vector4f> traced = trace(v, {kFloor, kRedWall}, scene);
    const std::array<Eigen::Vector4f, 5> bands = floor_bands(v, scene, traced);
    EXPECT_GT(bands[0].x(), 0.05f);
    for (std::size_t b = 1; b < 5; ++b) {
        EXPECT_LT(bands[b].x(), bands[b - 1].x()) << "band " << b;
        // The wall hides part of the sky near it.
        EXPECT_GE(bands[b].w(), bands[b - 1].w()) << "band " << b;
    }
    for (const Eigen::Vector4f& band : bands) {
        EXPECT_LE(std::max(band.y(), band.z()), 0.02f * bands[0].x() + 1e-4f);
    }
}

INSTANTIATE_TEST_SUITE_P(Scales, RedWallTraceTest, ::testing::Values(1u, 2u));

TEST_F(IndirectTraceShaderTest, AWallWithNoThicknessStillCoversAQuarterTurnPerSample) {
    const PreRayView v = passes->view(kTargetW, kTargetH, kSize, kSize);
    SceneImages scene;
    const std::array<Eigen::Vector4f, 5> thick = floor_bands(v, scene, trace(v, {kFloor, kRedWall}, scene, 0.25f));
    const std::array<Eigen::Vector4f, 5> thin = floor_bands(v, scene, trace(v, {kFloor, kRedWall}, scene, 0.0f));
    EXPECT_GT(thin[0].x(), 0.5f * thick[0].x());
    EXPECT_LT(thin[0].w(), 0.95f);
}

}  // namespace
}  // namespace render_toolkit::ssgi::testing
