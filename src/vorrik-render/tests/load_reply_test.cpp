/*
 * Calls the delegate's scene-spawned hook by hand and checks what becomes of a waiting load. The
 * pending load and the texture map sit in the world as resources; the hook takes both, sends the
 * texture descriptions through a oneshot channel and records which render image belongs to which
 * client id. The fixture configures the delegate on the app while its members are being
 * initialized, before a test body runs.
 */
#include <vorrik_render/asset/id_asset_map.hpp>
#include <vorrik_render/load_model.hpp>
#include <vorrik_render/service/render_delegate.hpp>

#include <render_platform/app/app.hpp>
#include <render_platform/app/asset_plugin.hpp>
#include <render_platform/app/assets.hpp>
#include <render_toolkit/io/texture/loaded_textures.hpp>
#include <vorrik_log/testing/log_capture.hpp>

#include <gtest/gtest.h>

namespace vorrik_render::service {
namespace {

namespace rp = render_platform::app;
namespace ch = render_platform::app::channel;
namespace rr = render_platform::render;

/// A service delegate and the world of its application, before any spawn.
struct SpawnedScenes : ::testing::Test {
    rp::App app;
    std::unique_ptr<RenderDelegate> delegate;
    // Built after the delegate member, which it fills.
    ch::Sender<msg::ClientRequest> request_tx = make_delegate();
    rararerud::rararerud::RarareRud sim;
    // The braces make a list holding instance 0, not an empty list.
    std::vector<std::size_t> instances{0};
    std::vector<rp::Entity> scenes;

    // Runs as a member initializer, so it may touch only the app and the delegate, which are
    // declared above it. The event and init receivers end with this call; only the request sender
    // is kept.
    ch::Sender<msg::ClientRequest> make_delegate() {
        auto [request, request_rx] = ch::bounded<msg::ClientRequest>(2);
        auto [event_tx, event_rx] = ch::unbounded<msg::EventPtr>();
        auto [init_tx, init_rx] = ch::unbounded<msg::InitMessage>();
        options::AppOptions options;
        options.headless = true;
        delegate = std::make_unique<RenderDelegate>(msg::ServiceChannels{std::move(event_tx), std::move(init_tx), std::move(request_rx)},
                                                    options, std::make_shared<platform::ThreadOutcome>());
        delegate->configure_app(app);
        // A structured binding is not moved implicitly on return, hence the explicit move.
        return std::move(request);
    }
    void spawned() {
        zirivirid::app::SceneSpawnedContext context{instances, scenes, sim, app.world()};
        delegate->on_scene_spawned(context);
    }
    // Registers a load that ties the texture "screen" to the given client id. The caller holds the
    // only receiver, so dropping it plays a client that has gone.
    ch::OneshotReceiver<load_model::LoadModelResponse> pending_load(std::uint64_t screen_id) {
        auto [reply_tx, reply_rx] = ch::oneshot<load_model::LoadModelResponse>();
        app.world().resource_mut<load_model::ModelsOnLoading>()->pending.emplace(
            load_model::PendingLoad{{{"screen", screen_id}}, std::move(reply_tx)});
        return std::move(reply_rx);
    }
};

TEST_F(SpawnedScenes, TheReplyCarriesTheDynamicTexturesAndMapsTheirIds) {
    rp::Handle<rr::Image> screen = app.world().resource_mut<rp::Assets<rr::Image>>()->add(rr::Image{});
    render_toolkit::io::texture::DynamicTextureMap textures;
    textures.map["screen"] = render_toolkit::io::texture::DynamicTextureEntry{screen, 64, 64, 4, 2, 8, true, true, 4};
    textures.map["other"] = render_toolkit::io::texture::DynamicTextureEntry{screen, 8, 8};
    app.world().insert_resource(std::move(textures));
    // Only "screen" has a client id: the reply describes both textures, but the id map gains one
    // entry.
    auto reply_rx = pending_load(12);
    spawned();

    // The hook has already sent the reply when it returns, so a short timeout is enough and a
    // missing reply fails the test instead of hanging it.
    auto reply = reply_rx.recv_timeout(std::chrono::milliseconds(1));
    ASSERT_TRUE(std::holds_alternative<load_model::LoadModelResponse>(reply));
    const auto& described = std::get<load_model::LoadModelResponse>(reply).textures;
    ASSERT_EQ(described.size(), 2U);
    EXPECT_EQ(described.at("screen").columns, 4U);
    EXPECT_TRUE(described.at("screen").per_instance);
    EXPECT_EQ(app.world().resource<asset::ImageIdMap>().handles.at(12), screen);
    EXPECT_EQ(app.world().resource<asset::ImageIdMap>().handles.size(), 1U);
    // Both resources are used up, so the next spawn can't answer with the textures of this one.
    EXPECT_FALSE(app.world().contains_resource<render_toolkit::io::texture::DynamicTextureMap>());
    EXPECT_FALSE(app.world().resource<load_model::ModelsOnLoading>().pending.has_value());
}

TEST_F(SpawnedScenes, ASpawnWithoutALoadOrAGoneClientIsLogged) {
    const vorrik_log::testing::LogCapture log(kLogTarget);
    spawned();
    { auto gone = pending_load(1); }
    // The block above dropped its receiver at once, so here a load is pending but its reply can't
    // be delivered.
    spawned();
    EXPECT_EQ(log.messages(), (std::vector<std::string>{"No finished signal sender found in ModelsOnLoading",
                                                        "LoadModelResponse receiver was dropped before scene spawned"}));
}

}  // namespace
}  // namespace vorrik_render::service
