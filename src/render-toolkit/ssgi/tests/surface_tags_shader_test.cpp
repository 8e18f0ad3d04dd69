// The surface tags of a G-buffer in four quadrants (mirror, rough
// dielectric, glossy metal, sky) against the packed values computed here,
// over every roughness byte, in a viewport inside a larger target; and the
// surface guide beside them, which must agree with the normals, the tags
// and the pyramid bit for bit.

#include "ssgi_test_scene.hpp"

#include <Eigen/Geometry>

#include <array>
#include <bit>
#include <cmath>
#include <random>
#include <vector>

namespace render_toolkit::ssgi::testing {
namespace {

using Texel = GbufferTexel;

// The ray bits sit above the low byte, which holds roughness. Depth 0.5, roughness 255 and
// metallic 0 give (4 | 2) << 8 | 255 = 1791. Roughness is merged in whatever the depth, so a sky
// pixel's tag is 0 only when its roughness is 0 too, as the sky quadrant below arranges.
std::uint32_t expected_tag(float depth, std::uint32_t roughness, std::uint32_t metallic) {
    const bool surface = depth > 0.0f;
    // Glossy and mirror exclude each other: roughness 0 is a mirror, and 1 already counts as
    // glossy.
    const std::uint32_t glossy = surface && roughness > 0 ? 2 : 0;
    const std::uint32_t mirror = surface && roughness == 0 ? 1 : 0;
    // Only a metallic byte of exactly 255 drops the diffuse ray; 254 still asks for one.
    const std::uint32_t diffuse = surface && metallic < 255 ? 4 : 0;
    return ((diffuse | glossy | mirror) << 8) | roughness;
}

// Runs the tag pass alone, with no depth pyramid built, and compares the tags and the normal
// texture with values kept from the scene's construction. Inputs are indexed by target texel (i),
// outputs by viewport pixel (p).
TEST_F(PreRayShaderTest, TagsPackTheRaysEachSurfaceNeedsWithItsRoughnessByte) {
    constexpr std::uint32_t kTargetW = 80, kTargetH = 72, kX0 = 16, kY0 = 8, kSize = 64;
    const PreRayView v = passes->view(kTargetW, kTargetH, kSize, kSize);
    // Texels outside the viewport stay a surface at depth 0.5 over a zero G-buffer, which would
    // tag as 5 << 8 = 1280, so a read that misses the viewport offset shows up as wrong tags.
    std::vector<float> depth(std::size_t{kTargetW} * kTargetH, 0.5f);
    std::vector<Texel> gbuffer(depth.size(), Texel{});
    std::vector<std::uint32_t> roughness_of(depth.size(), 0), metallic_of(depth.size(), 0);
    std::vector<Eigen::Vector3f> normal_of(depth.size(), Eigen::Vector3f::UnitZ());
    std::mt19937 random(7);
    std::normal_distribution<float> gauss;
    for (std::uint32_t y = 0; y < kSize; ++y) {
        for (std::uint32_t x = 0; x < kSize; ++x) {
            const std::size_t i = std::size_t{y + kY0} * kTargetW + x + kX0;
            const bool right = x >= kSize / 2, bottom = y >= kSize / 2;
            // Rough quadrants walk every byte from 1 to 255; 255 is fully rough.
            const std::uint32_t walk = 1 + (x % 32 + 32 * (y % 32)) % 255;
            // The order in which the three components are drawn is not fixed by the language, so
            // the normal is stored in normal_of for the check, not drawn again.
            const Eigen::Vector3f n = Eigen::Vector3f(gauss(random), gauss(random), gauss(random)).normalized();
            roughness_of[i] = !right && !bottom ? 0 : walk;  // mirror: metallic 1, roughness 0
            metallic_of[i] = right && !bottom ? 0 : 255;     // top right: rough dielectric
            if (right && bottom) {
                // Sky over a G-buffer that would tag a smooth dielectric.
                depth[i] = 0.0f;
                // With a surface depth these bytes would give mirror and diffuse bits, so only the
                // zero depth can bring the tag to 0.
                roughness_of[i] = metallic_of[i] = 0;
            }
            normal_of[i] = n;
            gbuffer[i] = gbuffer_texel(roughness_of[i], metallic_of[i], n);
        }
    }
    upload(v.depth, depth);
    upload(v.gbuffer, gbuffer);
    passes->set_records(view_at(v, kX0, kY0), {}, {}, settings_of(v));
    run([&](gpu::CommandRecorder& r) { passes->surface_tags(r, v); });

    const std::vector<float> tags = read_r(v.tags);
    const std::vector<Eigen::Vector4f> normals = read_rgba(v.normal);
    std::size_t wrong_tags = 0, wrong_normals = 0;
    for (std::uint32_t y = 0; y < kSize; ++y) {
        for (std::uint32_t x = 0; x < kSize; ++x) {
            const std::size_t i = std::size_t{y + kY0} * kTargetW + x + kX0;
            const std::size_t p = std::size_t{y} * kSize + x;
            const std::uint32_t tag = expected_tag(depth[i], roughness_of[i], metallic_of[i]);
            // Exact comparison works because tags are whole numbers of at most 7 << 8 | 255 =
            // 2047, and a half float holds every integer up to 2048.
            wrong_tags += tags[p] != float(tag);
            // The normal texture maps each component from [-1, 1] to [0, 1], so 0 is stored as
            // 0.5.
            const Eigen::Vector3f encoded = normal_of[i] * 0.5f + Eigen::Vector3f::Constant(0.5f);
            // The tolerance absorbs the rounding of the 15-bit octahedral packing. The alpha is
            // compared exactly, as it holds just the small ray bits.
            wrong_normals += (normals[p].head<3>() - encoded).cwiseAbs().maxCoeff() > 2e-3f || normals[p].w() != float(tag >> 8);
        }
    }
    EXPECT_EQ(wrong_tags, 0u);
    EXPECT_EQ(wrong_normals, 0u);
    // The quadrants' corners: mirror only, fully rough dielectric, rough metal, sky.
    EXPECT_EQ(tags[0], 256.0f);
    // At (62, 7) the walk gives 1 + (30 + 224) % 255 = 255, and a dielectric adds bits 4 and 2.
    EXPECT_EQ(tags[std::size_t{7} * kSize + 62], 1791.0f);
    // The walk restarts at 1 in the first pixel of the lower left quadrant, where metallic 255
    // leaves the glossy bit alone.
    EXPECT_EQ(tags[std::size_t{kSize / 2} * kSize + 0], float((2u << 8) | 1u));
    EXPECT_EQ(tags[std::size_t{kSize - 1} * kSize + kSize - 1], 0.0f);
}

// Compares the guide with the other textures written in the same run, not with values computed
// here, which is what allows bit equality for the normal, the tag bits and the depth.
TEST_F(PreRayShaderTest, GuideHoldsEachPixelsNormalTagBitsAndDepths) {
    constexpr std::uint32_t kTargetW = 80, kTargetH = 72, kX0 = 16, kY0 = 8, kSize = 64;
    const PreRayView v = passes->view(kTargetW, kTargetH, kSize, kSize);
    std::vector<float> depth(std::size_t{kTargetW} * kTargetH, 0.5f);
    std::vector<Texel> gbuffer(depth.size(), Texel{});
    std::mt19937 random(3);
    std::normal_distribution<float> gauss;
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::uniform_int_distribution<std::uint32_t> byte(0, 255);
    for (std::uint32_t y = 0; y < kSize; ++y) {
        for (std::uint32_t x = 0; x < kSize; ++x) {
            const std::size_t i = std::size_t{y + kY0} * kTargetW + x + kX0;
            // About one pixel in ten becomes sky; the 0.001 offset keeps every other depth above
            // zero.
            depth[i] = unit(random) < 0.1f ? 0.0f : 0.001f + unit(random);
            const Eigen::Vector3f n = Eigen::Vector3f(gauss(random), gauss(random), gauss(random)).normalized();
            // About a third of the pixels are forced to roughness 0 and a third to metallic 255,
            // so that mirrors and pure metals are common. The arguments may draw in any order,
            // which is harmless as the bytes are never needed again.
            gbuffer[i] = gbuffer_texel(byte(random) % 3 == 0 ? 0 : byte(random), byte(random) % 3 == 0 ? 255 : byte(random), n);
        }
    }
    upload(v.depth, depth);
    upload(v.gbuffer, gbuffer);
    passes->set_records(scene_view_record(v, kX0, kY0), {}, {}, settings_of(v));
    run([&](gpu::CommandRecorder& r) {
        // The pyramid goes first because the guide written by the tag pass must carry the
        // pyramid's depths.
        passes->depth_pyramid(r, v);
        passes->surface_tags(r, v);
    });

    const std::vector<std::array<std::uint32_t, 4>> guide = read_uvec4(v.guide);
    const std::vector<Eigen::Vector4f> normals = read_rgba(v.normal);
    const std::vector<float> tags = read_r(v.tags);
    const std::vector<float> pyramid = read_r(v.pyramid);
    // Reads the low (0) or high (1) 16 bits of a word as a half float.
    const auto half_at = [](std::uint32_t word, int high) {
        return float(Eigen::numext::bit_cast<Eigen::half>(std::uint16_t(word >> (16 * high))));
    };
    std::size_t wrong = 0, sky = 0;
    for (std::uint32_t y = 0; y < kSize; ++y) {
        for (std::uint32_t x = 0; x < kSize; ++x) {
            const std::size_t p = std::size_t{y} * kSize + x;
            // The four words are normal x and y as halves, normal z with the ray bits in the upper
            // half, the depth's float bits, and the linear depth's float bits.
            const auto [xy, z_and_bits, depth_bits, linear_bits] = guide[p];
            // Rows are stepped by the pyramid's own width, which need not equal the viewport's.
            const float z = pyramid[std::size_t{y} * v.pyramid.width() + x];
            const float linear = std::bit_cast<float>(linear_bits);
            // Sky pixels have no finite linear depth and must hold infinity; the others hold near
            // / z, so z = 0.05 gives 0.1 / 0.05 = 2.
            sky += z <= 0.0f;
            const bool same = half_at(xy, 0) == normals[p].x() && half_at(xy, 1) == normals[p].y() &&
                              half_at(z_and_bits, 0) == normals[p].z() && (z_and_bits >> 16) == (std::uint32_t(tags[p]) >> 8) &&
                              std::bit_cast<float>(depth_bits) == z &&
                              (z <= 0.0f ? std::isinf(linear) : std::abs(linear - kSceneNear / z) <= 1e-6f * linear);
            // The count rises inside the condition, only for a mismatch, and just the first five
            // pixels are printed.
            if (!same && ++wrong <= 5) ADD_FAILURE() << "pixel " << x << ", " << y;
        }
    }
    EXPECT_EQ(wrong, 0u);
    // Guards against a scene with too little sky to test the infinity case; about 410 of the 4096
    // pixels are expected.
    EXPECT_GT(sky, 200u);
}

}  // namespace
}  // namespace render_toolkit::ssgi::testing
