// The whole effect through the renderer: a white floor beside a bright red
// wall under the sun, drawn by two cameras side by side, one with the
// effect; after the frames have settled the floor near the wall is redder
// with it, by less with distance, and gains green and blue only in the
// wall's proportion; a floor alone gains nothing; in a still view most of
// the composite changes by less than 1/255 a frame; while the pipelines
// compile the view is lit exactly as without the effect, and afterwards it
// goes on from its history. The passes run with the validation layer on.

#include "ssgi_scene_fixture.hpp"

#include <algorithm>
#include <array>
#include <vector>

namespace render_toolkit::ssgi::testing {
namespace {

constexpr std::uint32_t kWidth = kSceneWidth, kHeight = kSceneHeight;

TEST_F(SsgiSceneTest, TheFloorBesideARedWallTurnsRedLessSoFurtherAway) {
    scene();
    const app::Handle<render::Image> plain_image = camera(false);
    const app::Handle<render::Image> lit_image = camera(true);
    for (int frame = 0; frame < 40; ++frame) app.update();
    const render::Image plain = capture(plain_image);
    const render::Image lit = capture(lit_image);

    // Along a row of floor, from the wall's edge (the first red pixel) leftwards.
    const std::uint32_t row = kHeight * 3 / 4;
    std::uint32_t edge = 0;
    while (edge < kWidth && !(hdr_at(plain, edge, row).x() > 2.0f * hdr_at(plain, edge, row).y())) ++edge;
    ASSERT_GT(edge, 40u);
    ASSERT_LT(edge, kWidth - 4);
    std::array<Eigen::Vector3f, 5> rise;
    constexpr std::array<std::uint32_t, 5> kBack{3, 8, 15, 24, 36};
    for (std::size_t i = 0; i < kBack.size(); ++i) {
        Eigen::Vector3f sum = Eigen::Vector3f::Zero();
        for (std::uint32_t y = row - 1; y <= row + 1; ++y) sum += hdr_at(lit, edge - kBack[i], y) - hdr_at(plain, edge - kBack[i], y);
        rise[i] = sum / 3.0f;
    }
    EXPECT_GT(rise[0].x(), 0.0f);
    for (std::size_t i = 1; i < rise.size(); ++i) EXPECT_LT(rise[i].x(), rise[i - 1].x()) << "point " << i;
    // The wall's green and blue albedo is 0.05 of its red; the rough white
    // floor's faint reflection of itself adds a little of all three.
    for (const Eigen::Vector3f& r : rise) {
        EXPECT_LE(std::max(r.y(), r.z()), std::max(r.x(), 0.0f) * (0.05f + 0.02f) + 1e-3f) << r.transpose();
    }
}


TEST_F(SsgiSceneTest, AFloorAloneUnderTheSkyGainsNoIndirectLight) {
    scene(false);
    const app::Handle<render::Image> plain_image = camera(false);
    const app::Handle<render::Image> lit_image = camera(true);
    for (int frame = 0; frame < 16; ++frame) app.update();
    const render::Image plain = capture(plain_image);
    const render::Image lit = capture(lit_image);
    float largest = 0.0f;
    for (std::uint32_t y = kHeight / 2; y < kHeight; ++y) {
        for (std::uint32_t x = 0; x < kWidth; ++x) largest = std::max(largest, (hdr_at(lit, x, y) - hdr_at(plain, x, y)).maxCoeff());
    }
    EXPECT_LE(largest, 1e-3f);
}

TEST_F(SsgiSceneTest, InAStillViewMostOfTheCompositeChangesByLessThanOneStepOfEightBitsAFrame) {
    scene();
    camera(true);
    for (int frame = 0; frame < 64; ++frame) app.update();
    const std::vector<Eigen::Vector4f> before = composite();
    app.update();
    const std::vector<Eigen::Vector4f> after = composite();
    ASSERT_EQ(before.size(), after.size());
    // A still pixel blends half of its history each frame, so some noise of
    // the traces stays: most pixels settle, a few edge pixels keep moving.
    std::vector<float> changes;
    float lit = 0.0f;
    for (std::size_t i = 0; i < before.size(); ++i) {
        changes.push_back((after[i].head<3>() - before[i].head<3>()).cwiseAbs().maxCoeff());
        lit = std::max(lit, after[i].head<3>().maxCoeff());
    }
    std::sort(changes.begin(), changes.end());
    EXPECT_GT(lit, 0.01f);
    EXPECT_LT(changes[changes.size() / 2], 1.0f / 255.0f);
    EXPECT_LT(changes[changes.size() * 99 / 100], 8.0f / 255.0f);
}

/// The pixels whose bytes differ between two pictures of one size.
std::size_t differing_pixels(const render::Image& a, const render::Image& b) {
    std::size_t count = 0;
    for (std::size_t i = 0; i + 8 <= a.data.size(); i += 8) count += !std::equal(a.data.begin() + i, a.data.begin() + i + 8, b.data.begin() + i);
    return count;
}

/// How much redder the floor is with the effect, over the lower half of the view.
float floor_red_rise(const render::Image& plain, const render::Image& lit) {
    float rise = 0.0f;
    for (std::uint32_t y = kHeight / 2; y < kHeight; ++y) {
        for (std::uint32_t x = 0; x < kWidth; ++x) rise += hdr_at(lit, x, y).x() - hdr_at(plain, x, y).x();
    }
    return rise;
}

TEST_F(SsgiSceneTest, WhileThePipelinesCompileTheViewIsLitWithoutTheEffectAndThenGoesOnFromItsHistory) {
    scene();
    const SceneCamera plain = spawn_view(default_placement(), std::nullopt);
    const SceneCamera lit = spawn_view(default_placement(), ScreenSpaceGlobalIllumination{});
    const auto compiling = [&] { return !world().resource<ScreenSpaceGiPipelines>().ready(context->pipelines()); };
    const auto handed_over = [&] { return world().resource<deferred::DeferredLightingInputs>().ssgi.contains(lit.entity.to_bits()); };
    // The first frame finds the pipelines queued, not built.
    ASSERT_TRUE(compiling());
    const auto [plain_first, lit_first] = capture_both(plain.image, lit.image);
    EXPECT_FALSE(handed_over());
    ASSERT_EQ(lit_first.data.size(), plain_first.data.size());
    EXPECT_EQ(differing_pixels(lit_first, plain_first), 0u);

    for (int frame = 0; frame < 40; ++frame) app.update();
    const auto [plain_settled, lit_settled] = capture_both(plain.image, lit.image);
    EXPECT_TRUE(handed_over());
    const float settled = floor_red_rise(plain_settled, lit_settled);
    ASSERT_GT(settled, 1.0f);

    // The same pipelines queued anew: for a frame they compile again.
    world().insert_resource(ScreenSpaceGiPipelines(*context, world().resource<ScreenSpaceGiPipelines>().depth_pyramid_format));
    ASSERT_TRUE(compiling());
    const auto [plain_compiling, lit_compiling] = capture_both(plain.image, lit.image);
    EXPECT_FALSE(handed_over());
    EXPECT_EQ(differing_pixels(lit_compiling, plain_compiling), 0u);
    ASSERT_FALSE(compiling());
    const auto [plain_again, lit_again] = capture_both(plain.image, lit.image);
    EXPECT_TRUE(handed_over());
    EXPECT_GT(floor_red_rise(plain_again, lit_again), 0.5f * settled) << "the view started over instead of from its history";
}

}  // namespace
}  // namespace render_toolkit::ssgi::testing
