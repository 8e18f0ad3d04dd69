/*
 * Exercises commands that change a render world by applying them directly to an app's world, with
 * no service thread or client in between. Each test seeds the resources its command looks up,
 * applies the command and reads the world back at once, so the effects checked are the immediate
 * ones. The first two tests share a fixture with two scene entities, and the last one needs only
 * the slot for a loading model.
 */
#include <vorrik_render/load_model.hpp>
#include <vorrik_render/render/scene_state.hpp>

#include <zirivirid/render/render_world.hpp>

#include <render_platform/app/app.hpp>
#include <render_platform/app/visibility.hpp>
#include <render_toolkit/visual/visual_config.hpp>

#include <gtest/gtest.h>

#include <vector>

namespace vorrik_render::render {
namespace {

namespace rp = render_platform::app;
using rp::Visibility;

// The entities in `scenes` are also handed to the RenderWorld resource, in the same order, so
// index i in a command means scenes[i] here.
struct TwoScenes : ::testing::Test {
    rp::App app;
    std::vector<rp::Entity> scenes;

    TwoScenes() {
        for (int i = 0; i < 2; ++i) scenes.push_back(app.world().spawn(Visibility::Inherited));
        app.world().insert_resource(zirivirid::render::RenderWorld{std::nullopt, scenes});
    }
    std::vector<Visibility> shown() {
        return {*app.world().get<Visibility>(scenes[0]), *app.world().get<Visibility>(scenes[1])};
    }
};

TEST_F(TwoScenes, ChangeSceneStateSkipsIndicesPastTheScenes) {
    // Index 0 hides the first scene. Index 5 is past the two scenes and is skipped without an
    // error, so the second keeps its Inherited value.
    ChangeSceneStateCmd({{0, 5}}, false).apply(app.world());
    EXPECT_EQ(shown(), (std::vector<Visibility>{Visibility::Hidden, Visibility::Inherited}));
    // With no index list the command reaches both scenes.
    ChangeSceneStateCmd(std::nullopt, false).apply(app.world());
    EXPECT_EQ(shown(), (std::vector<Visibility>{Visibility::Hidden, Visibility::Hidden}));
    ChangeSceneStateCmd(std::nullopt, true).apply(app.world());
    EXPECT_EQ(shown(), (std::vector<Visibility>{Visibility::Visible, Visibility::Visible}));
}

TEST_F(TwoScenes, GroupMasksAreStoredAndNeedTheVisuals) {
    try {
        SetGeomGroupVis(0).apply(app.world());
        ADD_FAILURE() << "no error";
    } catch (const vorrik_utils::Error& error) {
        EXPECT_STREQ(error.what(), "VisualConfig not found");
    }
    // The same command succeeds once the resource is there, and a mask of 0 is stored like the
    // others.
    app.world().insert_resource(render_toolkit::visual::VisualConfig{});
    for (const std::uint32_t mask : {0U, 7U, 1U << 9}) {
        SetGeomGroupVis(mask).apply(app.world());
        EXPECT_EQ(app.world().resource<render_toolkit::visual::VisualConfig>().group_visibility_mask, mask);
    }
}

TEST(LoadModelCmd, ALaterLoadReplacesThePendingReply) {
    rp::App app;
    app.world().insert_resource(load_model::ModelsOnLoading{});
    auto [first_tx, first_rx] = rp::channel::oneshot<load_model::LoadModelResponse>();
    auto [second_tx, second_rx] = rp::channel::oneshot<load_model::LoadModelResponse>();
    load_model::RenderLoadModelCmd{load_model::RenderLaunchSettings{}, {{"screen", 4}}, std::move(first_tx)}.apply(app.world());
    load_model::RenderLoadModelCmd{load_model::RenderLaunchSettings{}, {{"screen", 9}}, std::move(second_tx)}.apply(app.world());
    // The second load replaced the pending entry that held the first sender, so this receiver
    // reports a closed channel and not a plain timeout.
    auto first = first_rx.recv_timeout(std::chrono::milliseconds(1));
    ASSERT_TRUE(std::holds_alternative<rp::channel::RecvTimeoutError>(first));
    EXPECT_STREQ(std::get<rp::channel::RecvTimeoutError>(first).what(), "channel is empty and sending half is closed");
    const auto& pending = app.world().resource<load_model::ModelsOnLoading>().pending;
    ASSERT_TRUE(pending.has_value());
    EXPECT_EQ(pending->texture_ids.at("screen"), 9U);
}

}  // namespace
}  // namespace vorrik_render::render
