// Whole runs on the device checked against what the filters must give:
// constant panoramas stay constant, directions land where the face table
// sends them, and the lookup table matches a CPU evaluation of the split-sum
// integrals with the same sample points.

#include "test_support/scratch_directory.hpp"
#include "test_support/ibl_fixtures.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using namespace ibl_testing;
using vorrik_utils::testing::ScratchDirectory;

constexpr std::uint32_t lambertian = 0;
constexpr std::uint32_t ggx = 1;
constexpr std::uint32_t charlie = 2;

// FAIL returns from this helper only, so the calling test goes on to its own assertions. The
// capture is ended on both paths because googletest allows one at a time, and the next run would
// otherwise abort.
void run(const gltf_ibl_sampler_sys::SampleOptions& options) {
    testing::internal::CaptureStdout();
    try {
        gltf_ibl_sampler_sys::sample(options);
    } catch (const std::exception& error) {
        const std::string out = testing::internal::GetCapturedStdout();
        FAIL() << error.what() << "\n" << out;
    }
    testing::internal::GetCapturedStdout();
}

TEST(SampleMaths, ConstantPanoramaGivesConstantCubesAtEveryLevel) {
    ScratchDirectory dir;
    const Rgb radiance{0.25f, 0.5f, 1.0f};
    writeHdrPanorama(dir / "pano.hdr", 64, 32, [&](int, int) { return radiance; });
    // The order matters: both runs write to the same folder, so the lookup table read after the
    // loop is the Lambertian one.
    for (const std::uint32_t distribution : {ggx, lambertian}) {
        run(runOptions(dir / "pano.hdr", dir.path(), distribution, 32));
        const IBLLib::ktx2::Texture cube = readKtx2(dir / "cube.ktx2");
        ASSERT_EQ(cube.width, 16u);
        // Height 32 gives side 16 and five unfiltered levels; GGX outputs one fewer, with sides
        // 16, 8, 4 and 2.
        ASSERT_EQ(cube.levelCount, distribution == ggx ? 4u : 1u);
        for (std::uint32_t level = 0; level < cube.levelCount; ++level) {
            const std::uint32_t side = 16 >> level;
            for (std::uint32_t face = 0; face < 6; ++face) {
                for (std::uint32_t y = 0; y < side; ++y) {
                    for (std::uint32_t x = 0; x < side; ++x) {
                        const Rgb value = texel(cube, level, face, x, y);
                        for (int c = 0; c < 3; ++c) {
                            // The tolerance is relative, 1% of each channel: 0.0025 for the red
                            // value of 0.25.
                            ASSERT_NEAR(value[c], radiance[c], 0.01f * radiance[c])
                                << "distribution " << distribution << " level " << level << " face " << face << " ("
                                << x << ", " << y << ") channel " << c;
                        }
                    }
                }
            }
        }
    }
    const Png lut = readPng(dir / "lut.png");
    EXPECT_EQ(lut.width, 16);
    EXPECT_EQ(lut.height, 16);
    EXPECT_EQ(lut.channels, 3);
    for (std::uint8_t value : lut.pixels) ASSERT_EQ(value, 0) << "a Lambertian lookup table is black";
}

TEST(SampleMaths, SkyAboveTheHorizonFillsTheUpperFaceAndTheUpperRows) {
    ScratchDirectory dir;
    const Rgb red{1, 0, 0};
    const Rgb blue{0, 0, 1};
    writeHdrPanorama(dir / "pano.hdr", 128, 64, [&](int, int y) { return y < 32 ? red : blue; });
    run(runOptions(dir / "pano.hdr", dir.path(), ggx, 16));
    const IBLLib::ktx2::Texture cube = readKtx2(dir / "cube.ktx2");
    const std::uint32_t side = cube.width;
    ASSERT_EQ(side, 32u);
    // Texels within 20 degrees of the horizon are skipped, since sampling there can mix the two
    // colours.
    const double sin20 = std::sin(20.0 * M_PI / 180.0);
    int checked = 0;
    for (std::uint32_t face = 0; face < 6; ++face) {
        for (std::uint32_t y = 0; y < side; ++y) {
            for (std::uint32_t x = 0; x < side; ++x) {
                // The panorama's top row lies along −y of the face table.
                const double elevation = -faceDirection(face, side, x, y)[1];
                // The y component of a unit direction is the sine of its elevation, hence the
                // comparison with a sine.
                if (std::abs(elevation) < sin20) continue;
                const Rgb expected = elevation > 0 ? red : blue;
                const Rgb value = texel(cube, 0, face, x, y);
                for (int c = 0; c < 3; ++c) {
                    ASSERT_NEAR(value[c], expected[c], 0.02) << "face " << face << " (" << x << ", " << y << ")";
                }
                ++checked;
            }
        }
    }
    // The two pole faces alone supply 2 x 32 x 32 = 2048 texels, as even their corners lie about
    // 35 degrees from the horizon. A larger count proves that side faces were checked too.
    EXPECT_GT(checked, 2 * 32 * 32) << "both poles' faces and the far rows of the side faces";
    EXPECT_EQ(texel(cube, 0, 2, 0, 0), red) << "+Y, the third face, is the sky";
    EXPECT_EQ(texel(cube, 0, 3, 31, 31), blue);
}

TEST(SampleMaths, BrightTexelAtThreeQuartersLandsAtTheCentreOfPlusZ) {
    ScratchDirectory dir;
    // Pixel (48, 16) of a 64 × 32 panorama starts at (u, v) = (0.75, 0.5).
    writeHdrPanorama(dir / "pano.hdr", 64, 32, [](int x, int y) {
        return x == 48 && y == 16 ? Rgb{64, 64, 64} : Rgb{0, 0, 0};
    });
    auto options = runOptions(dir / "pano.hdr", dir.path(), ggx, 16);
    options.mip_level_count = 1;  // roughness 0: the unfiltered cube itself
    options.target_format = 109;
    run(options);
    const IBLLib::ktx2::Texture cube = readKtx2(dir / "cube.ktx2");
    ASSERT_EQ(cube.levelCount, 1u);
    float brightest = 0;
    std::uint32_t where[3] = {};
    for (std::uint32_t face = 0; face < 6; ++face) {
        for (std::uint32_t y = 0; y < 16; ++y) {
            for (std::uint32_t x = 0; x < 16; ++x) {
                const float value = texel(cube, 0, face, x, y)[0];
                // The strict comparison keeps the first of several equal texels in scan order.
                if (value > brightest) {
                    brightest = value;
                    where[0] = face, where[1] = x, where[2] = y;
                }
                // Light on any other face would mean a wrong direction or a leak across an edge,
                // so exact zero is required.
                if (face != 4) {
                    ASSERT_EQ(value, 0.0f) << "face " << face;
                }
            }
        }
    }
    EXPECT_GT(brightest, 8.0f);
    EXPECT_EQ(where[0], 4u);
    // A side of 16 has its centre on the corner between texels 7 and 8, so rounding may favour
    // either one.
    EXPECT_TRUE(where[1] == 7 || where[1] == 8) << where[1];
    EXPECT_TRUE(where[2] == 7 || where[2] == 8) << where[2];
}

TEST(SampleMaths, DiffuseOfSkyAndGroundFollowsTheCosineLaw) {
    // Under a sky of radiance S above the horizon and a ground G below, a
    // surface whose normal makes the angle theta with the zenith receives
    // S (1 + cos theta) / 2 + G (1 - cos theta) / 2 of the cosine-weighted
    // radiance.
    ScratchDirectory dir;
    writeHdrPanorama(dir / "pano.hdr", 128, 64, [](int, int y) { return y < 32 ? Rgb{1, 0, 0} : Rgb{0, 0, 1}; });
    auto options = runOptions(dir / "pano.hdr", dir.path(), lambertian, 64);
    // The level of detail of 64 samples reads a 2 × 2 level that smears the
    // horizon; two levels finer keep the comparison with the closed form tight.
    options.lod_bias = -2.0f;
    run(options);
    const IBLLib::ktx2::Texture cube = readKtx2(dir / "cube.ktx2");
    // Gathers the largest error over all texels and channels for a single check at the end. A
    // normal on the horizon expects red and blue of 0.5 each, one at the zenith red 1 and blue 0,
    // and green is 0 throughout.
    double worst = 0;
    for (std::uint32_t face = 0; face < 6; ++face) {
        for (std::uint32_t y = 0; y < cube.width; ++y) {
            for (std::uint32_t x = 0; x < cube.width; ++x) {
                const double cosTheta = -faceDirection(face, cube.width, x, y)[1];
                const Rgb value = texel(cube, 0, face, x, y);
                worst = std::max({worst, std::abs(value[0] - (1 + cosTheta) / 2),
                                  std::abs(value[2] - (1 - cosTheta) / 2), std::abs(double(value[1]))});
            }
        }
    }
    EXPECT_LT(worst, 0.02);
}

/// The split-sum integrals of GGX at (NdotV, roughness), evaluated as the
/// filter does, with the same Hammersley points.
std::array<double, 2> splitSum(double NdotV, double roughness, std::uint32_t samples) {
    // A unit view vector in the xz plane with the normal along z, so its z component is NdotV.
    const double V[3] = {std::sqrt(1 - NdotV * NdotV), 0, NdotV};
    const double alpha = roughness * roughness;
    const double a2 = roughness * roughness * roughness * roughness;
    double A = 0;
    double B = 0;
    for (std::uint32_t i = 0; i < samples; ++i) {
        const double xi0 = static_cast<double>(i) / samples;
        std::uint32_t bits = i;
        // The five swaps reverse the 32 bits, and the factor of 2^-32 below maps the result to [0,
        // 1): i = 1 becomes 0x80000000 and 0.5, i = 3 becomes 0xC0000000 and 0.75.
        bits = (bits << 16) | (bits >> 16);
        bits = ((bits & 0x55555555u) << 1) | ((bits & 0xAAAAAAAAu) >> 1);
        bits = ((bits & 0x33333333u) << 2) | ((bits & 0xCCCCCCCCu) >> 2);
        bits = ((bits & 0x0F0F0F0Fu) << 4) | ((bits & 0xF0F0F0F0u) >> 4);
        bits = ((bits & 0x00FF00FFu) << 8) | ((bits & 0xFF00FF00u) >> 8);
        const double radical = bits * 2.3283064365386963e-10;
        // Picks the half vector's angle in proportion to the GGX distribution. A radical of 0
        // gives the normal itself. The clamp keeps rounding from pushing the cosine above 1, which
        // would make the next square root NaN. As the radical stays below 1, the cosine stays
        // above 0 and the later division by NdotH is defined.
        const double cosTheta = std::clamp(std::sqrt((1 - radical) / (1 + (alpha * alpha - 1) * radical)), 0.0, 1.0);
        const double sinTheta = std::sqrt(1 - cosTheta * cosTheta);
        const double phi = 2 * M_PI * xi0;
        const double H[3] = {sinTheta * std::cos(phi), sinTheta * std::sin(phi), cosTheta};
        const double VdotHraw = V[0] * H[0] + V[1] * H[1] + V[2] * H[2];
        // Reflects the view vector about the half vector to get the light direction.
        double L[3] = {2 * VdotHraw * H[0] - V[0], 2 * VdotHraw * H[1] - V[1], 2 * VdotHraw * H[2] - V[2]};
        const double length = std::sqrt(L[0] * L[0] + L[1] * L[1] + L[2] * L[2]);
        const double NdotL = std::clamp(L[2] / length, 0.0, 1.0);
        const double NdotH = std::clamp(H[2], 0.0, 1.0);
        const double VdotH = std::clamp(VdotHraw, 0.0, 1.0);
        // Light from below the surface adds nothing but still counts in the final average, which
        // divides by all samples. Skipping it also keeps a zero NdotL out of the division below.
        if (NdotL <= 0) continue;
        const double visibility =
            0.5 / (NdotL * std::sqrt(NdotV * NdotV * (1 - a2) + a2) + NdotV * std::sqrt(NdotL * NdotL * (1 - a2) + a2));
        const double weight = visibility * VdotH * NdotL / NdotH;
        const double fresnel = std::pow(1 - VdotH, 5);
        // Splits the Fresnel term so that reflectance at normal incidence factors out: the result
        // is F0 x A + B.
        A += (1 - fresnel) * weight;
        B += fresnel * weight;
    }
    // The 4 remains from dividing by the density of the sampled light directions, in which the GGX
    // distribution itself cancels.
    return {4 * A / samples, 4 * B / samples};
}

TEST(SampleMaths, GgxLookupTableMatchesTheSplitSumIntegrals) {
    ScratchDirectory dir;
    writeHdrPanorama(dir / "pano.hdr", 128, 64, [](int, int) { return Rgb{1, 1, 1}; });
    constexpr std::uint32_t samples = 64;
    run(runOptions(dir / "pano.hdr", dir.path(), ggx, samples));
    const Png lut = readPng(dir / "lut.png");
    ASSERT_EQ(lut.width, 32);
    ASSERT_EQ(lut.height, 32);
    ASSERT_EQ(lut.channels, 3);
    const std::pair<int, int> pixels[] = {{0, 0}, {2, 5}, {10, 20}, {31, 31}, {16, 3}, {25, 12}, {5, 30}, {31, 0}};
    for (const auto& [x, y] : pixels) {
        // Column x holds NdotV, row y (first row first) the roughness.
        const auto expected = splitSum((x + 0.5) / 32, (y + 0.5) / 32, samples);
        for (int c = 0; c < 2; ++c) {
            // Scales the integral to the 0 to 255 range of the image; the check below allows a
            // difference of two steps.
            const double lsb = std::round(std::clamp(expected[c], 0.0, 1.0) * 255);
            EXPECT_NEAR(lut.pixels[(y * 32 + x) * 3 + c], lsb, 2.0) << "(" << x << ", " << y << ") channel " << c;
        }
        EXPECT_EQ(lut.pixels[(y * 32 + x) * 3 + 2], 0) << "no sheen under GGX";
    }
    // Tests the CPU reference on its own: with F0 = 1 the reflected share is A + B, which must be
    // close to 1 here.
    const auto smooth = splitSum(31.5 / 32, 0.5 / 32, samples);
    EXPECT_NEAR(smooth[0] + smooth[1], 1.0, 0.02) << "a smooth surface seen head-on reflects everything";
}

TEST(SampleMaths, CharlieLookupTableHoldsOnlyTheSheenIntegral) {
    ScratchDirectory dir;
    writeHdrPanorama(dir / "pano.hdr", 64, 32, [](int, int) { return Rgb{1, 1, 1}; });
    run(runOptions(dir / "pano.hdr", dir.path(), charlie, 16));
    const Png lut = readPng(dir / "lut.png");
    int sheen = 0;
    for (std::size_t i = 0; i < lut.pixels.size(); i += 3) {
        ASSERT_EQ(lut.pixels[i], 0);
        ASSERT_EQ(lut.pixels[i + 1], 0);
        // The comparison adds 1 for each pixel with a non-zero third channel, and more than half
        // of the 256 pixels must have one.
        sheen += lut.pixels[i + 2] > 0;
    }
    EXPECT_GT(sheen, 16 * 16 / 2);
}

TEST(SampleMaths, ManySamplesGiveTheMapsOfFewWithinTheirNoise) {
    // Past 9,362 samples one pass would run more loop iterations than a CPU
    // device lets a shader invocation run; the passes must add up to the same maps.
    ScratchDirectory dir;
    const Rgb radiance{0.1274f, 0.25f, 0.5f};
    writeHdrPanorama(dir / "pano.hdr", 64, 32, [&](int, int) { return radiance; });
    for (const std::uint32_t distribution : {lambertian, ggx, charlie}) {
        SCOPED_TRACE(distribution);
        // Separate folders keep the second run from overwriting the first run's cube and table
        // before they are compared.
        const fs::path few = dir / "few", many = dir / "many";
        fs::create_directories(few);
        fs::create_directories(many);
        for (const auto& [folder, samples] : {std::pair{few, 1024u}, std::pair{many, 16384u}}) {
            gltf_ibl_sampler_sys::SampleOptions options = runOptions(dir / "pano.hdr", folder, distribution, samples);
            // A side of 8 keeps the runs of 16384 samples small, yet still gives the GGX and
            // Charlie cubes three levels.
            options.cubemap_resolution = 8;
            run(options);
        }
        const IBLLib::ktx2::Texture a = readKtx2(few / "cube.ktx2"), b = readKtx2(many / "cube.ktx2");
        ASSERT_EQ(a.levelCount, b.levelCount);
        for (std::uint32_t level = 0; level < a.levelCount; ++level) {
            const std::uint32_t side = a.width >> level;
            for (std::uint32_t face = 0; face < 6; ++face) {
                for (std::uint32_t y = 0; y < side; ++y) {
                    for (std::uint32_t x = 0; x < side; ++x) {
                        const Rgb seen = texel(b, level, face, x, y);
                        const Rgb expected = texel(a, level, face, x, y);
                        for (int c = 0; c < 3; ++c) {
                            // Under a constant panorama the sample count should not change the
                            // result, so a pass that is lost, counted twice or wrongly weighted
                            // shows up as a brightness error. The limit is 1% of the panorama's
                            // own value.
                            ASSERT_NEAR(seen[c], expected[c], 0.01f * radiance[c])
                                << "level " << level << " face " << face << " (" << x << ", " << y << ") channel " << c;
                        }
                    }
                }
            }
        }
        const Png lutA = readPng(few / "lut.png"), lutB = readPng(many / "lut.png");
        ASSERT_EQ(lutA.pixels.size(), lutB.pixels.size());
        int far = 0;
        // The bytes are promoted to int before the subtraction, so a negative difference does not
        // wrap. Counting the outliers reports how many values differ instead of stopping at the
        // first.
        for (std::size_t i = 0; i < lutA.pixels.size(); ++i) far += std::abs(lutA.pixels[i] - lutB.pixels[i]) > 3;
        EXPECT_EQ(far, 0) << "lookup table values more than 3/255 apart";
    }
}

}  // namespace
