#include "client_fixture.hpp"

#include <vorrik_render/load_model.hpp>
#include <vorrik_render/render/scene_state.hpp>
#include <vorrik_render/service/render_delegate.hpp>

#include <rararerud_hl/asset.hpp>
#include <rararerud_hl/model/file_info.hpp>
#include <vorrik_log/testing/log_capture.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace vorrik_render::testing {
namespace {

namespace tsd = tarquen_scene_descriptor;
using load_model::LoadModelResponse;
using load_model::RenderLaunchSettings;
using load_model::RenderLoadModelCmd;
using load_model::TextureDescription;

/// A model with one file path and the named dynamic textures.
rararerud_core::model::Model model_with(std::filesystem::path path, const std::vector<std::string>& dynamic) {
    rararerud_core::model::Model model = rararerud_core::model::Model::make_default();
    model.add_module(rararerud_hl::model::FileInfo{std::move(path)});
    rararerud_hl::asset::MeshModelSet meshes;
    for (const std::string& name : dynamic) {
        tsd::visual::Texture texture;
        texture.source.value = tsd::visual::TextureSource::Dynamic{};
        meshes.textures.emplace(name, texture);
    }
    // "wood" keeps the default source and so is not dynamic. It must not turn up among the texture
    // names the service receives.
    meshes.textures.emplace("wood", tsd::visual::Texture{});
    model.add_module(std::move(meshes));
    return model;
}

RenderLaunchSettings settings_for(std::size_t repeat, std::vector<std::string> dynamic = {}) {
    // The path holds "." and ".." parts so that a test can see whether launch cleans it up before
    // sending.
    RenderLaunchSettings settings{.model = model_with("robots/./arm/../arm.urdf", dynamic)};
    settings.repeat = repeat;
    return settings;
}

/// What a stand-in service saw of one load request.
struct SeenLoad {
    std::string path;
    std::size_t repeat = 0;
    // Sorted by the service, so tests can compare it with a fixed list.
    std::vector<std::string> texture_names;
    // Empty when the launch gave no scene_options.
    std::optional<std::vector<std::array<float, 3>>> offsets;
};

/// A renderer thread that answers loads with `answer`, or drops the reply
/// when `answer` is empty, and ends on a stop request.
client::ServiceMain loading_service(std::shared_ptr<std::vector<SeenLoad>> seen,
                                    std::function<LoadModelResponse()> answer) {
    // Both captures are copies, so the list stays alive for the renderer thread even if the test
    // lets go of its pointer.
    return [seen, answer](msg::ServiceChannels channels, const options::AppOptions&, const std::shared_ptr<platform::ThreadOutcome>&) {
        for (;;) {
            auto got = channels.request_rx.recv_timeout(5s);
            auto* request = std::get_if<msg::ClientRequest>(&got);
            // A timeout or a closed channel yields something other than a ClientRequest, which
            // ends the thread just as a stop request does. The 5 s limit keeps it from waiting
            // forever.
            if (request == nullptr || std::holds_alternative<msg::StopRequest>(*request)) return;
            auto* load = std::get_if<std::unique_ptr<RenderLoadModelCmd>>(request);
            if (load == nullptr) continue;
            RenderLoadModelCmd& cmd = **load;
            SeenLoad entry{cmd.settings.model.components().get<rararerud_hl::model::FileInfo>().source_path.string(),
                           cmd.settings.repeat, {}, cmd.settings.scene_options};
            for (const auto& [name, id] : cmd.texture_ids) entry.texture_names.push_back(name);
            std::sort(entry.texture_names.begin(), entry.texture_names.end());
            // The entry goes in before the reply is sent. The client waits for that reply, so a
            // test that reads the list after launch sees the entry complete.
            seen->push_back(entry);
            // With no answer function the request is destroyed at the end of this pass, and its
            // reply sender with it, which the client sees as a closed channel.
            if (answer) (void)cmd.reply.send(answer());
        }
    };
}

TEST(Launch, RefusalsLeaveTheClientUnchanged) {
    auto seen = std::make_shared<std::vector<SeenLoad>>();
    auto app = client::RenderApp::start_with(headless_options(), loading_service(seen, [] { return LoadModelResponse{}; }), quick_waits());
    // Both refusals, repeat 0 here and 3 repeats against 2 offsets below, must come before the
    // client reserves anything: no "screen" handle and no image may remain.
    EXPECT_EQ(error_of([&] { app.launch(settings_for(0, {"screen"})); }), "Unknown error:repeat must be greater than 0");
    RenderLaunchSettings mismatched = settings_for(3, {"screen"});
    mismatched.scene_options = std::vector<std::array<float, 3>>{{1, 0, 0}, {2, 0, 0}};
    EXPECT_EQ(error_of([&] { app.launch(std::move(mismatched)); }), "Unknown error:repeat and scene_options length must be same");
    EXPECT_EQ(app.get_texture_handle("screen"), nullptr);
    EXPECT_EQ(app.states().expect_mut<asset::ImageAssetSet>().len(), 0U);

    // Nothing is left in flight: the next launch goes out.
    RenderLaunchSettings offsets = settings_for(2);
    offsets.scene_options = std::vector<std::array<float, 3>>{{1, 0, 0}, {2, 0, 0}};
    app.launch(std::move(offsets));
    app.launch(settings_for(3));
    // Only the two accepted launches reached the service; the refused ones were not sent.
    ASSERT_EQ(seen->size(), 2U);
    EXPECT_EQ((*seen)[0].offsets->at(1)[0], 2.0F);
    EXPECT_EQ((*seen)[1].repeat, 3U);
    EXPECT_FALSE((*seen)[1].offsets.has_value());
    // The service gets an absolute, tidied path: in "robots/./arm/../arm.urdf" the "." drops out
    // and "arm/.." cancels, which leaves robots/arm.urdf below the current directory.
    EXPECT_EQ((*seen)[1].path, (std::filesystem::current_path() / "robots/arm.urdf").string());
}

TEST(Launch, ASecondLaunchWaitsForTheFirst) {
    auto seen = std::make_shared<std::vector<SeenLoad>>();
    auto app = client::RenderApp::start_with(headless_options(), loading_service(seen, [] { return LoadModelResponse{}; }), quick_waits());
    // launch_begin marks the launch as in flight and launch_finish, which takes over the pending
    // object, waits for its reply. Between the two another launch_begin is refused.
    client::RenderApp::PendingLaunch first = app.launch_begin(settings_for(1));
    EXPECT_EQ(error_of([&] { (void)app.launch_begin(settings_for(1)); }),
              "Unknown error:another launch is already in flight; await its completion first");
    app.launch_finish(std::move(first));
    app.launch(settings_for(1));
    // The first and the last launch arrived. The refused one in between left no request behind and
    // did not block the one after it.
    EXPECT_EQ(seen->size(), 2U);
}

TEST(Launch, TheReplySizesTheDynamicTexturesAndSkipsUnusableOnes) {
    const vorrik_log::testing::LogCapture log("vorrik_render::client");
    auto seen = std::make_shared<std::vector<SeenLoad>>();
    auto app = client::RenderApp::start_with(headless_options(), loading_service(seen, [] {
                                                 LoadModelResponse reply;
                                                 // One tile is 64 x 64 in a grid of 4 by 2, so the
                                                 // full image is 256 x 128, and with 4 channels it
                                                 // takes 256 * 128 * 4 = 131072 bytes.
                                                 reply.textures["screen"] = TextureDescription{64, 64, 4, 2, 8, 4, true, true};
                                                 // Two channels are not a valid image, so this
                                                 // texture is logged and keeps the image it had.
                                                 reply.textures["mask"] = TextureDescription{8, 8, 1, 1, 1, 2, false, false};
                                                 // The model has no dynamic texture of this name, so
                                                 // the entry has nothing to resize and is passed
                                                 // over.
                                                 reply.textures["unknown"] = TextureDescription{8, 8, 1, 1, 1, 4, false, false};
                                                 return reply;
                                             }),
                                             quick_waits());
    app.launch(settings_for(2, {"screen", "mask"}));
    EXPECT_EQ(seen->at(0).texture_names, (std::vector<std::string>{"mask", "screen"}));

    auto& images = app.states().expect_mut<asset::ImageAssetSet>();
    const asset::image::Image* screen = images.get(app.get_texture_handle("screen")->id());
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->pixels->width, 256U);
    EXPECT_EQ(screen->pixels->height, 128U);
    EXPECT_EQ(screen->pixels->bytes.size(), 131072U);
    EXPECT_EQ(screen->atlas, (asset::image::AtlasLayout{64, 64, 4, 2, 8}));
    const asset::image::Image* mask = images.get(app.get_texture_handle("mask")->id());
    // Still the 1-pixel-wide image from before the reply, since the refused description must not
    // replace it.
    EXPECT_EQ(mask->pixels->width, 1U);
    const std::vector<std::string> said = log.messages();
    EXPECT_NE(std::find(said.begin(), said.end(),
                        "Failed to create placeholder image for dynamic texture: Image must have 3 (RGB) or 4 (RGBA) channels, got 2 (mask)"),
              said.end());
    // Only the resized texture goes to the service, as an update.
    const auto statuses = images.take_statuses();
    // The creates of the first small images are no longer pending by now, so the mask, left as it
    // was, has no status and the resized screen counts as an update.
    ASSERT_EQ(statuses.size(), 1U);
    EXPECT_EQ(statuses.begin()->first, app.get_texture_handle("screen")->id());
    EXPECT_EQ(statuses.begin()->second, asset::ModifyStatus::Update);
}

TEST(Launch, AReplyThatNeverComesOrIsDroppedEndsTheWait) {
    // The empty answer makes the service drop the reply. The closed channel ends the wait with its
    // own error text, unlike the timeout tested below.
    auto dropping = client::RenderApp::start_with(headless_options(), loading_service(std::make_shared<std::vector<SeenLoad>>(), {}),
                                                  quick_waits());
    EXPECT_EQ(error_of([&] { dropping.launch(settings_for(1)); }),
              "Unknown error:Failed to load model, error: channel is empty and sending half is closed");

    platform::ClientWaits waits = service_waits();
    waits.launch = 300ms;
    // A model the service cannot spawn (it has no parts) never gets its reply.
    auto real = client::RenderApp::start_with(headless_options(), service::run_render_service, waits);
    EXPECT_EQ(error_of([&] { real.launch(settings_for(1)); }), "Unknown error:Failed to load model, error: timed out waiting on channel");
    // The second attempt times out as well instead of reporting a launch in flight, so a failed
    // wait must clear that mark.
    EXPECT_EQ(error_of([&] { real.launch(settings_for(1)); }), "Unknown error:Failed to load model, error: timed out waiting on channel");
}

/// A renderer thread that sends one exported buffer of 48 bytes after
/// `busy`, then lives on for a moment.
client::ServiceMain exporting_service(std::chrono::milliseconds busy) {
    return [busy](msg::ServiceChannels channels, const options::AppOptions&, const std::shared_ptr<platform::ThreadOutcome>&) {
        // Delays the init message, so a test can choose how long the client has to wait for it.
        std::this_thread::sleep_for(busy);
        gpu_ext::extension::ExportBuffer buffer;
        // A recognisable size, by which the tests tell that this buffer came through.
        buffer.size = 48;
        (void)channels.init_tx.send(msg::InitMessage{{buffer}});
        std::this_thread::sleep_for(50ms);
    };
}

TEST(ExportBuffers, ReadAfterLoadingOrRefusedByIndex) {
    auto off = client::RenderApp::start_with(headless_options(), busy_service(0ms), quick_waits());
    // Export is not switched on here, so loading returns without an error and leaves nothing to
    // read; even index 0 is refused with a message.
    off.load_export_buffers();
    EXPECT_EQ(std::get<std::string>(off.read_export_buffers(0)), "Could not read export buffer with index :0");

    options::AppOptions exporting = headless_options();
    exporting.export_buffers = true;
    auto on = client::RenderApp::start_with(exporting, exporting_service(0ms), quick_waits());
    on.load_export_buffers();
    EXPECT_EQ(std::get<gpu_ext::extension::ExportBuffer>(on.read_export_buffers(0)).size, 48U);
    // One buffer was sent, so index 1 is the first one past the end. The refusal is a returned
    // string and not an exception.
    EXPECT_EQ(std::get<std::string>(on.read_export_buffers(1)), "Could not read export buffer with index :1");
}

// The export message waits for a renderer that runs, however busy, within
// the launch's wait; a renderer that ended fails the wait at once, with the
// error that ended it.
TEST(ExportBuffers, TheWaitLastsWhileTheRendererRunsAndEndsWithIt) {
    options::AppOptions exporting = headless_options();
    exporting.export_buffers = true;
    platform::ClientWaits patient = quick_waits();
    // Far longer than any renderer in the cases that use it, so those waits end through the
    // message or the end of the thread and not through the time limit.
    patient.launch = 60s;
    auto slow = client::RenderApp::start_with(exporting, exporting_service(2500ms), patient);
    slow.load_export_buffers();
    EXPECT_EQ(std::get<gpu_ext::extension::ExportBuffer>(slow.read_export_buffers(0)).size, 48U);

    auto ended = client::RenderApp::start_with(exporting, busy_service(100ms), patient);
    // This renderer ends without an error and without sending buffers, so the message has no cause
    // attached.
    EXPECT_EQ(error_of([&] { ended.load_export_buffers(); }), "Unknown error:Could not get export buffer.");
    auto failed = client::RenderApp::start_with(
        exporting,
        [](msg::ServiceChannels, const options::AppOptions&, const std::shared_ptr<platform::ThreadOutcome>&) {
            std::this_thread::sleep_for(100ms);
            // The error leaves the thread function, and the client must append its text to its own
            // message.
            throw vorrik_utils::Error("no Vulkan device");
        },
        patient);
    EXPECT_EQ(error_of([&] { failed.load_export_buffers(); }),
              "Unknown error:Could not get export buffer: the render thread ended by a fatal error: no Vulkan device");

    platform::ClientWaits short_launch = quick_waits();
    // Here the limit is what ends the wait: the renderer is busy for 1 s, well past 200 ms. The
    // text is the same as for a renderer that ended quietly.
    short_launch.launch = 200ms;
    auto silent = client::RenderApp::start_with(exporting, busy_service(1s), short_launch);
    EXPECT_EQ(error_of([&] { silent.load_export_buffers(); }), "Unknown error:Could not get export buffer.");
}

TEST(SceneVisibility, GroupMaskChangesQueueOneCommandEach) {
    auto app = client::RenderApp::start_with(headless_options(), busy_service(0ms), quick_waits());
    // No sync runs in this test, so the commands stay in the queue and can be counted.
    auto& queue = app.states().expect_mut<command::CommandQueue>().commands;
    // Group n is bit n of the mask. With group 3 on, the mask is 15 (binary 1111); the same call
    // again changes nothing and queues nothing; clearing group 0 gives 14 (binary 1110) and the
    // second command.
    EXPECT_EQ(app.set_group_visibility(3, true), 15U);
    EXPECT_EQ(app.set_group_visibility(3, true), 15U);
    EXPECT_EQ(app.set_group_visibility(0, false), 14U);
    ASSERT_EQ(queue.size(), 2U);
    EXPECT_EQ(dynamic_cast<const render::SetGeomGroupVis&>(*queue[1]).mask, 14U);
    app.set_all_scenes(false);
    app.set_batch_scenes({0, 5}, true);
    // Each of the two scene calls adds one command, the batch of two scenes included: 2 + 2 = 4.
    EXPECT_EQ(queue.size(), 4U);
}

TEST(PlaceholderImage, FillsTheFullAtlasWithZeros) {
    auto made = load_model::create_placeholder_image(TextureDescription{64, 64, 4, 2, 8, 4, false, false});
    const auto& image = std::get<asset::image::Image>(made);
    // The buffer covers the whole tile grid and not a single tile: (64 * 4) * (64 * 2) * 4 =
    // 131072 bytes.
    EXPECT_EQ(image.pixels->bytes, std::vector<std::uint8_t>(131072, 0));
    EXPECT_TRUE(image.keep_in_cpu);
    // The same grid gave an atlas in the launch test, where the last two fields were true; with
    // both false the image keeps its full size but has no atlas.
    EXPECT_FALSE(image.atlas.has_value());
    // A zero width comes back as the string alternative, with the image check's own text after the
    // prefix, so the caller can log it and go on.
    EXPECT_EQ(std::get<std::string>(load_model::create_placeholder_image(TextureDescription{0, 8, 1, 1, 1, 4, false, false})),
              "Failed to create placeholder image for dynamic texture: Image dimensions must be non-zero, got 0x8");
}

}  // namespace
}  // namespace vorrik_render::testing
