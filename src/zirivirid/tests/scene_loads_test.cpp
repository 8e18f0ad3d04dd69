// A spawned scene's file loads hold drawing until they end, loaded or
// failed, or until the bound passes.

#include <zirivirid/scene/scene_loads.hpp>
#include <zirivirid/scene/spawn.hpp>

#include <render_platform/app/app.hpp>
#include <render_platform/app/asset_plugin.hpp>
#include <render_platform/app/testing/fake_clock.hpp>
#include <render_platform/app/testing/gated_reader.hpp>
#include <render_platform/render/views.hpp>
#include <render_toolkit/io/texture/mip_texture_loader.hpp>
#include <vorrik_log/testing/log_capture.hpp>

#include <gmock/gmock.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>

namespace zirivirid::scene {
namespace {

namespace rp = render_platform::app;
namespace rr = render_platform::render;
using render_platform::app::testing::GatedReader;
using std::chrono::milliseconds;


// Each test gets a fresh app over a temporary folder holding one image. The same image can be
// reached directly or through the gate source, whose reads wait until TearDown. Tests pass the
// results of load() to hold_for_scene_loads(), then run frames; track_scene_loads looks at the
// loads in PreUpdate and lifts the hold.
class SceneLoadsTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "scene-loads-XXXXXX").string();
        // mkdtemp writes the final name over the X characters in place, so it needs the string's
        // own buffer; root is taken from it afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
        // An 8-bit grey PNG of 1 x 1 texel.
        const unsigned char png[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R', 0, 0, 0, 1, 0, 0, 0, 1, 8, 0,
                                     0, 0, 0, 0x3a, 0x7e, 0x9b, 0x55, 0, 0, 0, 10, 'I', 'D', 'A', 'T', 0x78, 0x9c, 0x63, 0x60, 0, 0,
                                     0, 2, 0, 1, 0xe5, 0x27, 0xde, 0xfc, 0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xae, 0x42, 0x60, 0x82};
        // The length is passed explicitly because the image contains zero bytes. The temporary
        // stream closes at the end of the statement, so the file is complete before a load can ask
        // for it.
        std::ofstream(root / "grey.png", std::ios::binary).write(reinterpret_cast<const char*>(png), sizeof(png));
        rp::AssetPlugin assets;
        assets.file_path = root;
        app.add_plugins(std::move(assets));
        render_toolkit::io::texture::register_mip_texture_loader(app);
        // Frame time comes from the fake clock, so a test can reach the bound with advance() and
        // need not wait for it.
        app.insert_resource(rp::FrameClock{clock});
        app.add_systems(rp::PreUpdate{}, rp::system("zirivirid::scene::track_scene_loads", track_scene_loads));
        server().add_source("gate", std::make_shared<GatedReader>(root, gate.get_future().share()));
    }
    void TearDown() override {
        // Lets a read still waiting at the gate finish before the app is destroyed. A promise can
        // be set once, so a test must not open the gate itself.
        gate.set_value();
        std::filesystem::remove_all(root);
    }
    const rp::AssetServer& server() { return app.world().resource<rp::AssetServer>(); }
    // The handle is stored in the fixture so that the load keeps an owner for the whole test. The
    // path goes along as the name that a warning prints.
    SceneLoads::Pending load(const std::string& path) {
        handles.push_back(server().load<rr::Image>(rp::AssetPath::parse(path)));
        return {handles.back().id().untyped(), path};
    }
    bool on_hold() { return app.world().contains_resource<rr::DrawingOnHold>(); }
    /// Frames until `done` holds, for at most two minutes of real time.
    template <class F>
    void update_until(F done) {
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (!done() && std::chrono::steady_clock::now() < give_up) app.update();
    }

    rp::App app;
    std::filesystem::path root;
    std::shared_ptr<rp::testing::FakeClock> clock = std::make_shared<rp::testing::FakeClock>();
    std::promise<void> gate;
    std::vector<rp::Handle<rr::Image>> handles;
};

TEST_F(SceneLoadsTest, DrawingWaitsUntilEveryLoadHasLoadedOrFailed) {
    vorrik_log::testing::LogCapture log(kLogTarget);
    // missing.png is never written, so one load ends as loaded and the other as failed; both must
    // count as ended for the hold to lift.
    hold_for_scene_loads(app.world(), {load("grey.png"), load("missing.png")});
    EXPECT_TRUE(on_hold());
    update_until([&] { return !on_hold(); });
    EXPECT_FALSE(on_hold());
    EXPECT_FALSE(app.world().contains_resource<SceneLoads>());
    EXPECT_TRUE(log.messages().empty()) << ::testing::PrintToString(log.messages());
    hold_for_scene_loads(app.world(), {});
    EXPECT_FALSE(on_hold()) << "a scene without files is drawn at once";
}

TEST_F(SceneLoadsTest, ALoadThatDoesNotEndIsLeftBehindAtTheBoundWithAWarningNamingIt) {
    vorrik_log::testing::LogCapture log(kLogTarget);
    hold_for_scene_loads(app.world(), {load("grey.png"), load("gate://grey.png")});
    // Waits for the ungated image to drop out, leaving the gated one as the single pending load
    // before time is moved.
    update_until([&] { return app.world().resource<SceneLoads>().pending.size() <= 1; });
    ASSERT_EQ(app.world().resource<SceneLoads>().pending.size(), 1u);
    // One millisecond short of the bound is 19.999 s, which the progress message rounds to 20.0 s.
    // Drawing must still be on hold here.
    clock->advance(kSceneLoadsBound - milliseconds(1));
    app.update();
    EXPECT_TRUE(on_hold());
    EXPECT_THAT(log.messages(), ::testing::ElementsAre("waiting for the scene's files: 1 of 2 loaded after 20.0 s"));
    // Brings the elapsed time to exactly the bound, which is already enough to lift the hold.
    clock->advance(milliseconds(1));
    app.update();
    EXPECT_FALSE(on_hold());
    // Contains and not ElementsAre, because the earlier waiting message is still in the log.
    EXPECT_THAT(log.messages(), ::testing::Contains("the scene is drawn without 1 of its 2 files, still loading after 20 s: gate://grey.png"));
}

}  // namespace
}  // namespace zirivirid::scene
