// The prefilter on lavapipe: its cubes against figures computed here, and the
// hand-over of entries from the application side.

#include <render_toolkit/env_prefilter/env_prefilter.hpp>
#include <render_toolkit/io/texture/build.hpp>

#include "test_support/cube_readback.hpp"
#include "test_support/log_capture.hpp"
#include "test_support/render_fixture.hpp"

#include <render_platform/app/app.hpp>

#include <gmock/gmock.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace render_toolkit::env_prefilter {
namespace {

namespace app = render_platform::app;
namespace render = render_platform::render;
using Rgb = std::array<float, 3>;
using Panorama = std::function<Rgb(std::uint32_t column, std::uint32_t row)>;

// `equirect_sample` works with these two constants, so a panorama compared against it has to keep
// the default size.
constexpr std::uint32_t kWidth = 64;
constexpr std::uint32_t kHeight = 32;

// Texels are stored row by row from row 0, which is the top of the panorama, with alpha fixed at
// 1.
render::Image panorama(const Panorama& radiance, std::uint32_t width = kWidth, std::uint32_t height = kHeight) {
    std::vector<float> texels;
    for (std::uint32_t row = 0; row < height; ++row) {
        for (std::uint32_t column = 0; column < width; ++column) {
            const Rgb c = radiance(column, row);
            texels.insert(texels.end(), {c[0], c[1], c[2], 1.0f});
        }
    }
    // The image takes raw bytes, so the floats are copied over unchanged, 16 bytes per texel.
    std::vector<std::uint8_t> bytes(texels.size() * sizeof(float));
    std::memcpy(bytes.data(), texels.data(), bytes.size());
    return render::Image::from_pixels(width, height, render::TextureFormat::rgba32_float, std::move(bytes));
}

// The unit direction of a face texel: faces +X, -X, +Y, -Y, +Z, -Z, uv (0, 0) at the top left.
std::array<double, 3> texel_direction(std::uint32_t face, std::uint32_t x, std::uint32_t y, std::uint32_t size) {
    // Maps the texel centre to -1 ... 1. With size 256, x = 127 gives -0.0039 and x = 128 gives
    // +0.0039, so no texel lies exactly on the axis.
    const double sx = 2.0 * (x + 0.5) / size - 1.0;
    const double sy = 2.0 * (y + 0.5) / size - 1.0;
    // One row per face, in layer order. The fixed coordinate is the face's axis; the signs of the
    // other two set the face's orientation and must match the shader's.
    const std::array<std::array<double, 3>, 6> local{{{1, -sy, -sx}, {-1, -sy, sx}, {sx, 1, sy}, {sx, -1, -sy}, {sx, -sy, 1}, {-sx, -sy, -1}}};
    const std::array<double, 3> d = local[face];
    const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    return {d[0] / length, d[1] / length, d[2] / length};
}

// The panorama's bilinear value in a direction: columns wrap, rows repeat at the poles.
Rgb equirect_sample(const Panorama& radiance, const std::array<double, 3>& d) {
    const double pi = std::numbers::pi;
    // -X lands at u = 0.5, the middle of the panorama. +X lands where `atan2` jumps between -pi
    // and pi, so u is near 0 on one side and near 1 on the other: this is the seam.
    const double u = 0.5 + 0.5 * std::atan2(d[2], -d[0]) / pi;
    // The clamp keeps rounding from pushing the value outside the domain of `acos`. Straight up
    // gives v = 0, the first row.
    const double v = std::acos(std::clamp(d[1], -1.0, 1.0)) / pi;
    // Texel centres lie at half positions, hence the shift: u = 1 gives tx = 63.5, halfway between
    // column 63 and column 0.
    const double tx = u * kWidth - 0.5;
    const double ty = v * kHeight - 0.5;
    const int bx = int(std::floor(tx));
    const int by = int(std::floor(ty));
    const double fx = tx - bx;
    const double fy = ty - by;
    // `bx` can be -1 when u is near 0. Adding the width before the remainder turns that into
    // column 63, where a plain C++ remainder would stay negative.
    const auto x0 = std::uint32_t((bx + int(kWidth)) % int(kWidth));
    const auto x1 = (x0 + 1) % kWidth;
    // Beyond a pole both rows become the same one: by = -1 gives rows 0 and 0, so `fy` no longer
    // matters.
    const auto y0 = std::uint32_t(std::clamp(by, 0, int(kHeight) - 1));
    const auto y1 = std::uint32_t(std::clamp(by + 1, 0, int(kHeight) - 1));
    Rgb out{};
    for (int k = 0; k < 3; ++k) {
        const double top = radiance(x0, y0)[k] * (1 - fx) + radiance(x1, y0)[k] * fx;
        const double bottom = radiance(x0, y1)[k] * (1 - fx) + radiance(x1, y1)[k] * fx;
        out[k] = float(top * (1 - fy) + bottom * fy);
    }
    return out;
}

// Adds the plug-in during set-up but leaves finishing to each test, so that a test can first
// change settings or shaders.
class EnvPrefilterTest : public render::testing::RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        app.add_plugins(EnvPrefilterPlugin());
    }

    // Finishing queues the pipelines and creates `PendingEnvPrefilter`, so it has to be called
    // before `post`.
    void start() { app.finish(); }

    // Posts a source with placeholder targets of the expected sizes and returns the handles,
    // through which the filled cubes are read back later. A second call before an update
    // overwrites the first entry.
    PendingEnvEntry post(render::Image source) {
        const PendingEnvEntry entry{assets<render::Image>().add(std::move(source)),
                                    assets<render::Image>().add(io::texture::environment_placeholder(DIFFUSE_SIZE, 1, true)),
                                    assets<render::Image>().add(io::texture::environment_placeholder(SPECULAR_SIZE, SPECULAR_LEVELS, false))};
        world().resource_mut<PendingEnvPrefilter>()->entry = entry;
        return entry;
    }

    // Shows the render-side state after an update: an entry still present means the run was not
    // completed, or that it repeats.
    const ExtractedEnvPrefilter& extracted() { return world().resource<ExtractedEnvPrefilter>(); }

    std::vector<float> level(const io::texture::ImageHandle& cube, std::uint32_t face, std::uint32_t mip = 0) {
        return render::testing::read_cube_level(world(), cube, face, mip);
    }

    // The rgb of texel (x, y) of a level read back.
    static Rgb texel(const std::vector<float>& level, std::uint32_t size, std::uint32_t x, std::uint32_t y) {
        // Four floats per texel, row by row: texel (7, 8) of a 16 wide level starts at (8 * 16 +
        // 7) * 4 = 540.
        const std::size_t at = (std::size_t{y} * size + x) * 4;
        return {level[at], level[at + 1], level[at + 2]};
    }
};

// Averaging a constant must return that constant, whatever the roughness or the lobe. A weight sum
// that is not normalised, or a face left unwritten, would show up here.
TEST_F(EnvPrefilterTest, AConstantPanoramaGivesItsRadianceInEveryTexelOfBothCubes) {
    start();
    const Rgb c{0.5f, 1.5f, 3.0f};
    const PendingEnvEntry entry = post(panorama([&](std::uint32_t, std::uint32_t) { return c; }));
    app.update();
    // One update was enough; this also guards the checks below from reading cubes that were not
    // yet filled.
    ASSERT_FALSE(extracted().entry.has_value());
    for (std::uint32_t face = 0; face < 6; ++face) {
        const std::vector<float> diffuse = level(entry.diffuse, face);
        ASSERT_EQ(diffuse.size(), std::size_t{DIFFUSE_SIZE} * DIFFUSE_SIZE * 4);
        for (std::size_t i = 0; i < diffuse.size(); ++i) {
            // Every fourth value is alpha and is left out of the comparison.
            if (i % 4 != 3) {
                ASSERT_NEAR(diffuse[i], c[i % 4], 0.01f * c[i % 4]) << "diffuse face " << face << " value " << i;
            }
        }
        for (std::uint32_t mip = 0; mip < SPECULAR_LEVELS; ++mip) {
            const std::vector<float> specular = level(entry.specular, face, mip);
            // The size check confirms the level's extent: 256 * 256 * 4 = 262144 floats at mip 0,
            // and 16 * 16 * 4 = 1024 at mip 4.
            ASSERT_EQ(specular.size(), std::size_t{SPECULAR_SIZE >> mip} * (SPECULAR_SIZE >> mip) * 4);
            for (std::size_t i = 0; i < specular.size(); ++i) {
                if (i % 4 != 3) {
                    ASSERT_NEAR(specular[i], c[i % 4], 0.01f * c[i % 4]) << "specular face " << face << " mip " << mip;
                }
            }
        }
    }
}

// Has an exact answer by symmetry: a cosine lobe facing up sees only lit sky, one facing down sees
// none, and one facing the horizon has half its weight on each side. It also catches a vertically
// flipped source.
TEST_F(EnvPrefilterTest, AnUpperHemisphereGivesTheCosineLobeFractionsOnTheDiffuseCube) {
    start();
    const float radiance = 2.0f;
    // Rows above the horizon (v < 0.5) are lit.
    const PendingEnvEntry entry = post(panorama([&](std::uint32_t, std::uint32_t row) {
        // With 32 rows, rows 0 to 15 are lit.
        const float value = row < kHeight / 2 ? radiance : 0.0f;
        return Rgb{value, value, value};
    }));
    app.update();
    // +X, -X, +Y, -Y, +Z, -Z: the side faces see half the lobe lit.
    const std::array<float, 6> expected{radiance / 2, radiance / 2, radiance, 0.0f, radiance / 2, radiance / 2};
    for (std::uint32_t face = 0; face < 6; ++face) {
        const std::vector<float> diffuse = level(entry.diffuse, face);
        ASSERT_FALSE(diffuse.empty());
        // The four texels around the face centre.
        float mean = 0.0f;
        // The centre of a 16 wide face falls between texels 7 and 8. Averaging the four cancels
        // the slight tilt up or down that each one has on the side faces.
        for (const std::uint32_t y : {7u, 8u})
            for (const std::uint32_t x : {7u, 8u}) mean += texel(diffuse, DIFFUSE_SIZE, x, y)[1] / 4.0f;
        // The tolerance is relative to the lit radiance, 0.06 here, because the expected value of
        // the lower face is 0.
        EXPECT_NEAR(mean, expected[face], 0.03f * radiance) << "face " << face;
    }
}

// At roughness 0 the specular cube should show the source itself, so each texel can be compared
// with the bilinear value computed on the CPU. Since red identifies the column and green the row,
// a wrong face orientation or a swapped axis also fails.
TEST_F(EnvPrefilterTest, TheMirrorLevelCopiesThePanoramaBlendingAcrossTheSeamAndRepeatingPoleRows) {
    start();
    // Red climbs along the columns, so the first and last columns differ; green climbs down the rows.
    const Panorama ramp = [](std::uint32_t column, std::uint32_t row) {
        return Rgb{float(column + 1) / kWidth, float(row + 1) / kHeight, 0.25f};
    };
    const PendingEnvEntry entry = post(panorama(ramp));
    app.update();
    // Mismatches are counted and asserted once, as there are 6 * 256 * 256 * 3 = 1179648
    // comparisons and a systematic error would otherwise flood the output.
    std::size_t mismatches = 0;
    for (std::uint32_t face = 0; face < 6; ++face) {
        const std::vector<float> mirror = level(entry.specular, face, 0);
        ASSERT_FALSE(mirror.empty());
        for (std::uint32_t y = 0; y < SPECULAR_SIZE; ++y) {
            for (std::uint32_t x = 0; x < SPECULAR_SIZE; ++x) {
                const Rgb want = equirect_sample(ramp, texel_direction(face, x, y, SPECULAR_SIZE));
                const Rgb got = texel(mirror, SPECULAR_SIZE, x, y);
                // The comparison yields 0 or 1, which is added to the count for each channel.
                for (int k = 0; k < 3; ++k) mismatches += std::abs(got[k] - want[k]) > 2e-3f;
            }
        }
    }
    EXPECT_EQ(mismatches, 0u);
    // The seam (u = 0 or 1) runs through the middle columns of +X: a blend of the last column and the first.
    const std::vector<float> plus_x = level(entry.specular, 0, 0);
    const float first = ramp(0, 0)[0];
    const float last = ramp(kWidth - 1, 0)[0];
    // Columns 127 and 128 lie just either side of the seam.
    for (const std::uint32_t x : {SPECULAR_SIZE / 2 - 1, SPECULAR_SIZE / 2}) {
        const float seam = texel(plus_x, SPECULAR_SIZE, x, SPECULAR_SIZE / 2)[0];
        EXPECT_NEAR(seam, equirect_sample(ramp, texel_direction(0, x, SPECULAR_SIZE / 2, SPECULAR_SIZE))[0], 2e-3f);
        // Red is 1/64 in the first column and 1 in the last, so the bounds are about 0.26 and 0.75
        // and an even blend is near 0.51. Clamping at the edge instead of wrapping would give a
        // value close to one of the ends and fail.
        EXPECT_GT(seam, first + 0.25f * (last - first));
        EXPECT_LT(seam, last - 0.25f * (last - first));
    }
}

// Covers the retry path: neither the entry nor the request may be lost while the source is absent,
// and waiting must stay silent.
TEST_F(EnvPrefilterTest, AnEntryWaitsForItsSourceAndIsProcessedInTheFirstFrameItExists) {
    start();
    const vorrik_log::testing::LogCapture log("render_toolkit::env_prefilter");
    // Yields a valid id with no image behind it, like a texture that is still loading.
    const io::texture::ImageHandle source = assets<render::Image>().reserve_handle();
    const io::texture::ImageHandle diffuse = assets<render::Image>().add(io::texture::environment_placeholder(DIFFUSE_SIZE, 1, true));
    const io::texture::ImageHandle specular =
        assets<render::Image>().add(io::texture::environment_placeholder(SPECULAR_SIZE, SPECULAR_LEVELS, false));
    world().resource_mut<PendingEnvPrefilter>()->entry = PendingEnvEntry{source, diffuse, specular};
    // The entry is moved in the first of these frames; in the other two nothing is pending any
    // more, so the request has to survive on the render side.
    for (int frame = 0; frame < 3; ++frame) app.update();
    EXPECT_TRUE(extracted().entry.has_value());
    EXPECT_TRUE(extracted().modified);
    // The placeholder's zero shows that nothing has been written to the cube so far.
    EXPECT_EQ(level(diffuse, 2)[0], 0.0f);
    EXPECT_THAT(log.messages(), testing::IsEmpty());

    // The image arrives under the id already held by the waiting entry, so nothing has to be
    // posted again.
    assets<render::Image>().insert(source.id(), panorama([](std::uint32_t, std::uint32_t) { return Rgb{1.0f, 1.0f, 1.0f}; }));
    app.update();
    EXPECT_FALSE(extracted().entry.has_value());
    EXPECT_FALSE(extracted().modified);
    EXPECT_NEAR(level(diffuse, 2)[0], 1.0f, 0.01f);
    EXPECT_THAT(log.messages(), testing::ElementsAre("env_prefilter: processed entry"));
}

// The application side has a single slot, so posting twice before an update keeps the later entry.
TEST_F(EnvPrefilterTest, OfTwoEntriesPostedBeforeOneFrameOnlyTheLastIsProcessed) {
    start();
    const PendingEnvEntry first = post(panorama([](std::uint32_t, std::uint32_t) { return Rgb{1.0f, 0.0f, 0.0f}; }));
    const PendingEnvEntry last = post(panorama([](std::uint32_t, std::uint32_t) { return Rgb{0.0f, 0.0f, 4.0f}; }));
    app.update();
    // A second frame gives a queued first entry the chance to run, if there were one.
    app.update();
    // Red would be about 1 here had the first entry been processed.
    EXPECT_EQ(level(first.diffuse, 0)[0], 0.0f);
    EXPECT_NEAR(level(last.diffuse, 0)[2], 4.0f, 0.04f);
}

// Tells a cleared request apart from an empty run by counting the frames begun on the device.
TEST_F(EnvPrefilterTest, ARequestWithNoEntryIsClearedWithoutARun) {
    start();
    const vorrik_log::testing::LogCapture log("render_toolkit::env_prefilter");
    // The plug-in raises the request itself.
    ASSERT_TRUE(world().resource<EnvPrefilterModified>().is_set());
    app.update();
    EXPECT_FALSE(extracted().modified);
    world().resource<EnvPrefilterModified>().mark_modified();
    // Taken after the first update, so only the second update is measured.
    const std::uint64_t frames = context->frame_count();
    app.update();
    EXPECT_FALSE(world().resource<EnvPrefilterModified>().is_set());
    EXPECT_FALSE(extracted().modified);
    EXPECT_EQ(context->frame_count(), frames);
    EXPECT_THAT(log.messages(), testing::IsEmpty());
}

// The entry is posted once and the source is changed in place before each update, so a matching
// value proves that the run was repeated with the new texels rather than left over from the frame
// before.
TEST_F(EnvPrefilterTest, ContinuousRecordsEveryFrameAndNeverLogs) {
    // Replaces the default settings that the plug-in inserted during set-up.
    world().insert_resource(EnvPrefilterSettings{true});
    start();
    const vorrik_log::testing::LogCapture log("render_toolkit::env_prefilter");
    const PendingEnvEntry entry = post(panorama([](std::uint32_t, std::uint32_t) { return Rgb{1.0f, 1.0f, 1.0f}; }));
    for (const float value : {1.0f, 2.0f, 3.0f}) {
        *assets<render::Image>().get_mut(entry.source.id()) = panorama([&](std::uint32_t, std::uint32_t) { return Rgb{value, value, value}; });
        app.update();
        EXPECT_NEAR(level(entry.diffuse, 4)[1], value, 0.01f * value);
        EXPECT_TRUE(extracted().entry.has_value());
        EXPECT_TRUE(extracted().modified);
    }
    EXPECT_THAT(log.messages(), testing::IsEmpty());
}

// One broken pipeline has to stop the entire run, and the error has to appear once, not once per
// frame.
TEST_F(EnvPrefilterTest, APipelineThatNeverCompilesDropsTheEntryWithOneErrorNamingTheTexture) {
    // Files already in the device's library are kept: this one replaces the specular convolution.
    context->shaders().library().add("render_toolkit/env_prefilter/prefilter_specular.comp", "#version 450\nnot a shader\n");
    // The replacement has to be in the library before this call, which adds the plug-in's own
    // shaders and queues the pipelines.
    start();
    const vorrik_log::testing::LogCapture log("render_toolkit::env_prefilter");
    const PendingEnvEntry entry = post(panorama([](std::uint32_t, std::uint32_t) { return Rgb{1.0f, 1.0f, 1.0f}; }));
    app.update();
    // The second update would log again if the entry or the request had been kept.
    app.update();
    EXPECT_FALSE(extracted().entry.has_value());
    EXPECT_FALSE(extracted().modified);
    const std::vector<std::string> messages = log.messages();
    ASSERT_EQ(messages.size(), 1u);
    // The source was built in code and has no path, so the message names it by its id.
    EXPECT_THAT(messages[0], testing::HasSubstr(app::debug_string(entry.source.id().untyped().value)));
    EXPECT_THAT(messages[0], testing::HasSubstr("prefilter_specular.comp"));
    // The diffuse cube stays empty although only the specular shader was replaced.
    EXPECT_EQ(level(entry.diffuse, 0)[0], 0.0f);
}

}  // namespace
}  // namespace render_toolkit::env_prefilter
