// The jitter, the reset, the blend rates, motion, several cameras, viewports
// and multisampling of temporal anti-aliasing on lavapipe.

#include "taa_fixture.hpp"

#include <render_platform/app/type_registry.hpp>
#include <render_platform/render/gizmos.hpp>
#include <render_platform/render/view_history.hpp>

#include <vorrik_log/testing/log_capture.hpp>
#include <vorrik_utils/error.hpp>

#include <gmock/gmock.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace render_toolkit::taa::testing {
namespace {

constexpr std::uint32_t kSize = 64;

const std::array<Eigen::Vector2f, 8> kTable = {
    Eigen::Vector2f(0.0f, 0.0f),           Eigen::Vector2f(0.0f, -1.0f / 6.0f),    Eigen::Vector2f(-0.25f, 1.0f / 6.0f),
    Eigen::Vector2f(0.25f, -7.0f / 18.0f), Eigen::Vector2f(-0.375f, -1.0f / 18.0f), Eigen::Vector2f(0.125f, 5.0f / 18.0f),
    Eigen::Vector2f(-0.125f, -5.0f / 18.0f), Eigen::Vector2f(0.375f, 1.0f / 18.0f),
};

// The confidence of the pixel (x, y) in a history texture read back.
float confidence(const gpu::ImageData& history, std::uint32_t x, std::uint32_t y) {
    return half_at(std::span<const std::byte>(history.bytes), history.width, x, y, 3);
}

TEST(TaaJitterTest, FramesRunThroughTheEightPointsAndRepeat) {
    for (std::uint64_t frame = 0; frame <= 16; ++frame) EXPECT_EQ(taa_jitter(frame), kTable[frame % 8]) << "frame " << frame;
}

TEST_F(TaaTest, TheComponentIsReflectedAndBringsItsJitterAndPrepasses) {
    const app::TypeRegistry::Read types = world().resource<app::TypeRegistry>().read();
    const app::TypeRegistration* found = types.get_with_type_path("render_toolkit::taa::TemporalAntiAliasing");
    ASSERT_NE(found, nullptr);
    EXPECT_TRUE(found->component.has_value());
    const app::Entity camera = world().spawn(TemporalAntiAliasing{});
    EXPECT_TRUE(world().has<render::TemporalJitter>(camera));
    EXPECT_TRUE(world().has<render::DepthPrepass>(camera));
    EXPECT_TRUE(world().has<render::MotionVectorPrepass>(camera));
}

TEST_F(TaaTest, APipelineDescriptorWithoutAFragmentStageCannotBeSpecialised) {
    TaaPipeline broken = world().resource<TaaPipeline>();
    broken.base.fragment.reset();
    EXPECT_THROW(broken.specialize(context->pipelines(), TaaSpecializationKey{}), vorrik_utils::Error);
    EXPECT_TRUE(broken.specialized.empty());
}

TEST_F(TaaTest, TheCamerasJitterFollowsTheFrameCountAndItsMipBiasIsMinusOne) {
    const app::Entity camera = taa_camera(hdr_target(kSize, kSize));
    for (std::uint64_t frame = 0; frame <= 8; ++frame) {
        app.update();
        EXPECT_EQ(world().get<render::TemporalJitter>(camera)->offset, kTable[frame % 8]) << "frame " << frame;
    }
    ASSERT_TRUE(world().has<render::MipBias>(camera));
    EXPECT_EQ(world().get<render::MipBias>(camera)->value, -1.0f);
}

TEST_F(TaaTest, AResetUsesTheResetVariantForOneFrameAndIsClearedOnTheCamera) {
    spawn_box(0.0f, 0.0f, 20.0f);
    const app::Entity camera = taa_camera(hdr_target(kSize, kSize));
    const TaaSpecializationKey reset{gpu::Format::rgba16_float, true, true}, ordinary{gpu::Format::rgba16_float, true, false};
    // Frame by frame: whether the camera asks for a reset before it, and the
    // confidence the history then holds everywhere (1 / 0.015 after a reset,
    // 10 more on every still frame).
    struct Frame {
        bool ask;
        float confidence;
    };
    const std::vector<Frame> frames = {{false, 66.6875f}, {false, 76.6875f}, {false, 86.6875f}, {true, 66.6875f}, {false, 76.6875f}};
    for (std::size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        if (frames[i].ask) world().get_mut<TemporalAntiAliasing>(camera)->reset = true;
        app.update();
        EXPECT_FALSE(world().get<TemporalAntiAliasing>(camera)->reset);
        const TaaView* view = taa_view(camera);
        ASSERT_NE(view, nullptr);
        const bool resetting = i == 0 || frames[i].ask;
        EXPECT_EQ(view->settings.reset, resetting);
        const auto& specialized = world().resource<TaaPipeline>().specialized;
        ASSERT_TRUE(specialized.contains(reset) && specialized.contains(ordinary));
        EXPECT_EQ(view->pipeline, specialized.at(resetting ? reset : ordinary));
        const gpu::ImageData history = written_history(camera);
        ASSERT_EQ(history.width, kSize);
        std::size_t wrong = 0;
        for (std::uint32_t y = 0; y < kSize; ++y) {
            for (std::uint32_t x = 0; x < kSize; ++x) wrong += std::abs(confidence(history, x, y) - frames[i].confidence) > 0.1f;
        }
        EXPECT_EQ(wrong, 0u) << "centre " << confidence(history, kSize / 2, kSize / 2);
    }
}

// A target of a new size gets a new history pair, which holds nothing yet:
// that frame blends nothing from it, as after a reset.
TEST_F(TaaTest, ATargetOfANewSizeStartsItsNewHistoryWithTheResetVariant) {
    spawn_box(0.0f, 0.0f, 20.0f);
    const app::Entity camera = taa_camera(hdr_target(kSize, kSize));
    for (int frame = 0; frame < 3; ++frame) app.update();
    ASSERT_FALSE(taa_view(camera)->settings.reset);

    const std::uint32_t smaller = kSize / 2;
    world().get_mut<render::Camera>(camera)->target = render::ImageTarget{hdr_target(smaller, smaller)};
    app.update();
    const TaaView* view = taa_view(camera);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->settings.reset);
    EXPECT_FALSE(world().get<TemporalAntiAliasing>(camera)->reset);
    const gpu::ImageData history = written_history(camera);
    ASSERT_EQ(history.width, smaller);
    std::size_t wrong = 0;
    for (std::uint32_t y = 0; y < smaller; ++y) {
        for (std::uint32_t x = 0; x < smaller; ++x) wrong += std::abs(confidence(history, x, y) - 66.6875f) > 0.1f;
    }
    EXPECT_EQ(wrong, 0u) << "centre " << confidence(history, smaller / 2, smaller / 2);

    // The frame after blends again.
    app.update();
    EXPECT_FALSE(taa_view(camera)->settings.reset);
}

// A frame that resets shows the current state alone, unjittered: at any
// frame count it equals a camera without TAA, and the frame after it moves
// on through the jitter's cycle.
TEST_F(TaaTest, AResetFrameIsTheUnjitteredPictureAtAnyFrameCount) {
    spawn_half_plane(Eigen::Vector2f(0.3f, -0.2f), Eigen::Vector2f(1.0f, 0.45f).normalized());
    const app::Handle<render::Image> filtered = hdr_target(kSize, kSize), reference = hdr_target(kSize, kSize);
    const app::Entity camera = taa_camera(filtered);
    plain_camera(reference);
    std::uint64_t frame = 0;
    for (; frame < 5; ++frame) app.update();
    for (const int settle : {0, 2, 1}) {
        for (int i = 0; i < settle; ++i, ++frame) app.update();
        SCOPED_TRACE("frame " + std::to_string(frame));
        ASSERT_NE(kTable[frame % 8], Eigen::Vector2f::Zero());
        world().get_mut<TemporalAntiAliasing>(camera)->reset = true;
        std::optional<render::Image> plain;
        request_screenshot(reference, plain);
        const render::Image reset = capture(filtered);
        ++frame;
        ASSERT_TRUE(plain.has_value());
        EXPECT_EQ(world().get<render::TemporalJitter>(camera)->offset, Eigen::Vector2f::Zero());
        std::size_t wrong = 0;
        for (std::uint32_t y = 0; y < kSize; ++y) {
            for (std::uint32_t x = 0; x < kSize; ++x) wrong += std::abs(half_at(reset, x, y) - half_at(*plain, x, y)) > 1e-3f;
        }
        EXPECT_EQ(wrong, 0u);
        app.update();
        EXPECT_EQ(world().get<render::TemporalJitter>(camera)->offset, kTable[frame % 8]);
        ++frame;
    }
}

TEST_F(TaaTest, AStillPixelReachesTheSmallestRateAtItsSeventhStillFrameAndAMovingOneUsesTheLargest) {
    const app::Entity box = spawn_box(-4.0f, 0.0f, 24.0f);
    const app::Entity camera = taa_camera(hdr_target(kSize, kSize));
    app.update();
    // The box's middle pixel while it moves one pixel a frame, then stands.
    const std::uint32_t x = kSize / 2 - 1, y = kSize / 2;
    std::vector<float> rates;
    for (int frame = 0; frame < 12; ++frame) {
        if (frame < 4) world().get_mut<app::Transform>(box)->translation.x() += 1.0f;
        app.update();
        const float held = confidence(written_history(camera), x, y);
        rates.push_back(std::clamp(1.0f / held, 0.015f, 0.1f));
        EXPECT_FLOAT_EQ(held, frame < 4 ? 1.0f : 1.0f + 10.0f * static_cast<float>(frame - 3)) << "frame " << frame;
    }
    for (int frame = 0; frame < 4; ++frame) EXPECT_EQ(rates[frame], 0.1f);
    // Still frames 1 to 6 blend 1/11 ... 1/61; the seventh 1/71, below the smallest rate.
    for (int still = 1; still <= 6; ++still) EXPECT_GT(rates[3 + still], 0.015f) << "still frame " << still;
    EXPECT_EQ(rates[3 + 7], 0.015f);
}

// Behind the box the neighbourhood clamp removes the old colour; on the box
// itself only the reprojected history keeps its colour up to the leading edge.
TEST_F(TaaTest, AMovingBoxLeavesNoTrailLongerThanTwoPixelsAndKeepsItsColour) {
    const app::Entity box = spawn_box(-20.25f, 0.5f, 13.0f);
    const app::Handle<render::Image> filtered = hdr_target(kSize, kSize), reference = hdr_target(kSize, kSize);
    taa_camera(filtered);
    plain_camera(reference);
    app.update();
    for (int frame = 0; frame < 16; ++frame) {
        world().get_mut<app::Transform>(box)->translation.x() += 1.0f;
        app.update();
    }
    world().get_mut<app::Transform>(box)->translation.x() += 1.0f;
    std::optional<render::Image> plain;
    request_screenshot(reference, plain);
    const render::Image taa = capture(filtered);
    ASSERT_TRUE(plain.has_value());
    // The pixels whose centres the box covers, from its trailing to its leading edge.
    const float centre = world().get<app::Transform>(box)->translation.x() + kSize / 2.0f;
    const auto first = static_cast<std::uint32_t>(std::ceil(centre - 6.5f - 0.5f));
    const auto last = static_cast<std::uint32_t>(std::floor(centre + 6.5f - 0.5f));
    const auto differs = [&](std::uint32_t x, std::uint32_t y) { return std::abs(half_at(taa, x, y) - half_at(*plain, x, y)) > 0.05f; };
    std::vector<std::uint32_t> rows;
    for (std::uint32_t y = 0; y < kSize; ++y) {
        if (half_at(*plain, (first + last) / 2, y) > 0.5f) rows.push_back(y);
    }
    ASSERT_GE(rows.size(), 12u);
    std::uint32_t longest = 0;
    std::size_t box_wrong = 0;
    for (const std::uint32_t y : rows) {
        for (std::uint32_t x = 0; x < first; ++x) {
            if (differs(x, y)) longest = std::max(longest, first - x);
        }
        // The box's corners blend with the black around them.
        if (y == rows.front() || y == rows.back()) continue;
        for (std::uint32_t x = first + 1; x <= last; ++x) box_wrong += differs(x, y);
    }
    EXPECT_LE(longest, 2u);
    EXPECT_EQ(box_wrong, 0u);
}

// The history is clipped to the current neighbourhood, so a still surface
// that changes colour leaves no ghost of the old one.
TEST_F(TaaTest, AStillSurfaceThatChangesColourShowsTheNewColourAtOnce) {
    const app::Entity plane = spawn_box(0.0f, 0.0f, 200.0f);
    const app::Handle<render::Image> image = hdr_target(kSize, kSize);
    taa_camera(image);
    for (int frame = 0; frame < 16; ++frame) app.update();
    const auto& material = world().get<render::MeshMaterial3d<render::StandardMaterial>>(plane)->material;
    assets<render::StandardMaterial>().get_mut(material)->base_color = Eigen::Vector4f(0.25f, 0.25f, 0.25f, 1.0f);
    const render::Image shot = capture(image);
    const float expected = render::testing::srgb_byte(0.25f) / 255.0f;
    const float stored = expected <= 0.04045f ? expected / 12.92f : std::pow((expected + 0.055f) / 1.055f, 2.4f);
    std::size_t wrong = 0;
    for (std::uint32_t y = 0; y < kSize; ++y) {
        for (std::uint32_t x = 0; x < kSize; ++x) wrong += std::abs(half_at(shot, x, y) - stored) > 1e-3f;
    }
    EXPECT_EQ(wrong, 0u) << "centre " << half_at(shot, kSize / 2, kSize / 2) << ", expected " << stored;
}

TEST_F(TaaTest, TwoCamerasKeepSeparateHistoriesAndTheStillOneConvergesAsAlone) {
    spawn_half_plane(Eigen::Vector2f(0.3f, -0.2f), Eigen::Vector2f(1.0f, 0.45f).normalized());
    const auto run = [&](bool with_moving) {
        const app::Handle<render::Image> image = hdr_target(kSize, kSize);
        const app::Entity still = taa_camera(image);
        const app::Entity moving = taa_camera(hdr_target(kSize, kSize));
        world().get_mut<render::Camera>(moving)->is_active = with_moving;
        for (int frame = 0; frame < 15; ++frame) {
            world().get_mut<app::Transform>(moving)->translation.x() += 0.7f;
            app.update();
            if (with_moving) {
                const TaaView *a = taa_view(still), *b = taa_view(moving);
                EXPECT_TRUE(a != nullptr && b != nullptr && a->history && b->history);
                if (a != nullptr && b != nullptr && a->history && b->history) {
                    EXPECT_NE(a->history->written.id(), b->history->written.id());
                    EXPECT_NE(a->history->read.id(), b->history->read.id());
                }
            }
        }
        const render::Image shot = capture(image);
        world().despawn(still);
        world().despawn(moving);
        return shot;
    };
    // Sixteen frames each: both runs start at the same jitter and parity.
    const render::Image together = run(true);
    const render::Image alone = run(false);
    ASSERT_FALSE(together.data.empty());
    EXPECT_EQ(together.data, alone.data);
}

TEST_F(TaaTest, ASubRectangleViewportStillFiltersTheWholeTarget) {
    spawn_box(0.0f, 0.0f, 20.0f);
    render::Camera settings;
    settings.viewport = render::Viewport{{8, 4}, {40, 32}};
    const app::Entity camera = taa_camera(hdr_target(96, 64), settings);
    app.update();
    app.update();
    const gpu::ImageData history = written_history(camera);
    ASSERT_EQ(history.width, 96u);
    ASSERT_EQ(history.height, 64u);
    // The pass wrote every texel, not only the viewport's (its clear leaves 0).
    std::size_t unwritten = 0;
    for (std::uint32_t y = 0; y < history.height; ++y) {
        for (std::uint32_t x = 0; x < history.width; ++x) unwritten += confidence(history, x, y) < 1.0f;
    }
    EXPECT_EQ(unwritten, 0u);
}

TEST_F(TaaTest, AnInactiveCameraOrOneWithoutTheComponentHasNoTaaRecords) {
    struct Case {
        std::string name;
        std::function<void(app::Entity)> stop;
    };
    const std::vector<Case> cases = {
        {"deactivated", [&](app::Entity camera) { world().get_mut<render::Camera>(camera)->is_active = false; }},
        {"component removed", [&](app::Entity camera) { world().remove<TemporalAntiAliasing>(camera); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const app::Entity camera = taa_camera(hdr_target(kSize, kSize));
        app.update();
        ASSERT_NE(taa_view(camera), nullptr);
        EXPECT_EQ(world().resource<render::ViewHistories>().size(), 1u);
        c.stop(camera);
        app.update();
        EXPECT_EQ(taa_view(camera), nullptr);
        EXPECT_EQ(world().resource<render::ViewHistories>().size(), 0u);
        world().despawn(camera);
    }
    render::Camera inactive;
    inactive.is_active = false;
    const app::Entity never = taa_camera(hdr_target(kSize, kSize), inactive);
    app.update();
    EXPECT_EQ(taa_view(never), nullptr);
    EXPECT_TRUE(world().get<TemporalAntiAliasing>(never)->reset);
}

// Gizmos carry no motion vectors: drawn over the filtered image without the
// jitter, a line shows at full strength the frame it appears, holds still
// through the jitter's cycle and stays hidden behind the scene's meshes.
TEST_F(TaaTest, AGizmoLineShowsAtFullStrengthAtOnceAndStaysSharp) {
    // A grey plane at z = 0 over the whole view, so the lines' depth test matters.
    app::Transform placed;
    placed.rotation = Eigen::Quaternionf(Eigen::AngleAxisf(1.5707963f, Eigen::Vector3f::UnitX()));
    spawn_mesh(render::Mesh::plane(200.0f), unlit(0.5f), placed);
    const app::Handle<render::Image> filtered = hdr_target(kSize, kSize), reference = hdr_target(kSize, kSize);
    taa_camera(filtered);
    plain_camera(reference);
    for (int frame = 0; frame < 12; ++frame) app.update();
    // An HDR colour with unequal channels in front of the plane, and a white line behind it.
    const Eigen::Vector4f color(3.0f, 1.5f, 0.25f, 1.0f);
    const auto draw_lines = [&] {
        auto gizmos = world().resource_mut<render::Gizmos>();
        gizmos->line(Eigen::Vector3f(-20.0f, 3.3f, 1.0f), Eigen::Vector3f(20.0f, 9.7f, 1.0f), color);
        gizmos->line(Eigen::Vector3f(-20.0f, -8.0f, -1.0f), Eigen::Vector3f(20.0f, -8.0f, -1.0f), Eigen::Vector4f::Ones());
    };
    for (int frame = 0; frame < 9; ++frame) {
        draw_lines();
        std::optional<render::Image> plain;
        request_screenshot(reference, plain);
        const render::Image taa = capture(filtered);
        ASSERT_TRUE(plain.has_value());
        std::size_t line = 0, wrong = 0;
        for (std::uint32_t y = 0; y < kSize; ++y) {
            for (std::uint32_t x = 0; x < kSize; ++x) {
                line += half_at(*plain, x, y, 0) > 0.9f * color.x();
                for (int channel = 0; channel < 3; ++channel) wrong += std::abs(half_at(taa, x, y, channel) - half_at(*plain, x, y, channel)) > 2e-3f;
                // Around the line behind the plane: only the plane's grey, as in the bottom row.
                if (y >= kSize / 2 + 4 && y <= kSize / 2 + 12) {
                    for (int channel = 0; channel < 3; ++channel) wrong += std::abs(half_at(taa, x, y, channel) - half_at(taa, x, kSize - 1, channel)) > 2e-3f;
                }
            }
        }
        EXPECT_GE(line, 40u) << "frame " << frame;
        EXPECT_EQ(wrong, 0u) << "frame " << frame;
    }
}

// A pipeline that cannot be built skips the node: the view shows its own
// frame unfiltered, neither blended nor blank.
TEST_F(TaaTest, APipelineThatFailsToBuildLeavesTheViewUnfiltered) {
    world().resource_mut<TaaPipeline>()->base.fragment->path = "render_toolkit/taa/missing.frag";
    spawn_half_plane(Eigen::Vector2f(0.3f, -0.2f), Eigen::Vector2f(1.0f, 0.45f).normalized());
    const app::Handle<render::Image> filtered = hdr_target(kSize, kSize), reference = hdr_target(kSize, kSize);
    const app::Entity camera = taa_camera(filtered);
    plain_camera(reference);
    for (int frame = 0; frame < 4; ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        std::optional<render::Image> plain;
        request_screenshot(reference, plain);
        const render::Image shot = capture(filtered);
        ASSERT_TRUE(plain.has_value());
        const TaaView* view = taa_view(camera);
        ASSERT_TRUE(view != nullptr && view->pipeline);
        EXPECT_EQ(context->pipelines().state(*view->pipeline), gpu::PipelineState::failed);
        std::size_t white = 0, blended = 0;
        for (std::uint32_t y = 0; y < kSize; ++y) {
            for (std::uint32_t x = 0; x < kSize; ++x) {
                const float v = half_at(shot, x, y);
                white += v == 1.0f;
                blended += v != 0.0f && v != 1.0f;
            }
        }
        EXPECT_EQ(blended, 0u);
        EXPECT_GT(white, kSize * kSize / 4);
        // The first frame resets, so it is unjittered: the plain camera's picture.
        if (frame == 0) {
            EXPECT_EQ(shot.data, plain->data);
        }
    }
}

TEST_F(TaaTest, MultisamplingGivesTheWarningEveryFrameAndLeavesTheJitteredImageUnfiltered) {
    vorrik_log::testing::LogCapture log("render_toolkit::taa");
    ASSERT_TRUE(log.installed());
    spawn_half_plane(Eigen::Vector2f(0.3f, -0.2f), Eigen::Vector2f(1.0f, 0.45f).normalized());
    const app::Handle<render::Image> image = hdr_target(kSize, kSize);
    const app::Entity camera = taa_camera(image);
    world().insert(camera, render::Msaa{4});
    constexpr int kFrames = 4;
    std::vector<render::Image> shots;
    for (int frame = 0; frame < kFrames; ++frame) shots.push_back(capture(image));
    EXPECT_EQ(log.messages(), std::vector<std::string>(kFrames, "Temporal anti-aliasing requires MSAA to be disabled"));
    // Every pixel is black or white: nothing was blended.
    for (const render::Image& shot : shots) {
        std::size_t blended = 0;
        for (std::uint32_t y = 0; y < kSize; ++y) {
            for (std::uint32_t x = 0; x < kSize; ++x) blended += half_at(shot, x, y) != 0.0f && half_at(shot, x, y) != 1.0f;
        }
        EXPECT_EQ(blended, 0u);
    }
    // The projection is still jittered: the edge moves between frames.
    EXPECT_NE(shots[0].data, shots[3].data);
}

}  // namespace
}  // namespace render_toolkit::taa::testing
