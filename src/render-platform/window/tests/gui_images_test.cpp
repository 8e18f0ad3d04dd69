/*
 * Checks how `GuiImages` pairs render images with the texture ids that ImGui draws with, first on
 * its own and then through a real window. The first two tests need no window: they register asset
 * ids, look them up both ways and feed removal events through a world. The drawing test runs the
 * window and GUI plug-ins on an X server, where a system paints one image at a fixed place and the
 * test reads the root window's pixels. `ShownImage` is the switch between test and system:
 * emptying it stops the painting.
 */
#include "window_fixture.hpp"

#include <render_platform/window/gui_images.hpp>
#include <render_platform/window/gui_plugin.hpp>
#include <render_platform/window/window_plugin.hpp>

#include <render_platform/render/camera.hpp>
#include <render_platform/render/image.hpp>
#include <render_platform/render/render_device.hpp>

#include <render_platform/app/app.hpp>
#include <render_platform/app/assets.hpp>
#include <render_platform/app/event.hpp>
#include <render_platform/app/transform.hpp>
#include <render_platform/app/visibility.hpp>

#include <imgui.h>

#include <array>
#include <cstdint>

namespace render_platform::window::testing {
namespace {

using Rgb = std::array<std::uint8_t, 3>;
using ImageId = app::AssetId<render::Image>;

Rgb rgb(const std::uint8_t* p) { return {p[0], p[1], p[2]}; }

// Asking again for a registered image returns the same id, and `size` counts two entries after
// three requests. The atlas id has to stay apart from both, or an image would be drawn with the
// atlas's texture.
TEST(GuiImages, AnImageKeepsItsIdAndTwoImagesHaveTwo) {
    app::Assets<render::Image> store;
    const ImageId first = store.add(render::Image{}).id();
    const ImageId second = store.add(render::Image{}).id();
    GuiImages images;
    const std::uint64_t a = images.texture_id(first);
    EXPECT_EQ(images.texture_id(first), a);
    const std::uint64_t b = images.texture_id(second);
    EXPECT_NE(a, b);
    EXPECT_NE(a, GuiImages::kAtlasId);
    EXPECT_NE(b, GuiImages::kAtlasId);
    EXPECT_EQ(images.image(b), second);
    EXPECT_EQ(images.find(first), a);
    EXPECT_EQ(images.size(), 2u);
}

TEST(GuiImages, OnlyARemovedImageLeavesAndItsIdIsNotReused) {
    app::World world;
    app::Assets<render::Image> store;
    const ImageId kept = store.add(render::Image{}).id();
    const ImageId removed = store.add(render::Image{}).id();
    const ImageId modified = store.add(render::Image{}).id();
    GuiImages images;
    // Kept, because after the removal the lookup by texture id has to fail as well as the lookup
    // by image.
    const std::uint64_t removed_id = images.texture_id(removed);
    images.texture_id(kept);
    images.texture_id(modified);
    using Event = app::AssetEvent<render::Image>;
    // The event resource has to be in the world before `apply_events` reads from it; no app or
    // plug-in sets it up here.
    auto& events = world.init_resource<app::Events<Event>>();
    // A modified image stays registered: a change of its pixels must not change the id that panels
    // draw with.
    events.send(Event{Event::Modified{modified}});
    events.send(Event{Event::Removed{removed}});
    images.apply_events(world);
    EXPECT_EQ(images.find(removed), std::nullopt);
    EXPECT_EQ(images.image(removed_id), std::nullopt);
    EXPECT_TRUE(images.find(kept).has_value());
    EXPECT_TRUE(images.find(modified).has_value());
    // Events already read are not read again; a new registration gets a new id.
    images.apply_events(world);
    EXPECT_TRUE(images.find(kept).has_value());
    EXPECT_NE(images.texture_id(removed), removed_id);
}

constexpr std::uint32_t kWidth = 96;
constexpr std::uint32_t kHeight = 64;
// The image covers x from 16 to 56 and y from 8 to 48, which leaves scene pixels to sample on
// every side of the 96 x 64 window.
constexpr float kImageX = 16, kImageY = 8, kImageSize = 40;
const Rgb kLeftColour{230, 30, 20};
const Rgb kRightColour{20, 200, 60};

// What the panel system paints each frame; empty means that it paints and registers nothing.
struct ShownImage {
    std::optional<ImageId> image;
};

class GuiImageDrawTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        app.add_plugins(app::TransformPlugin(), app::VisibilityPlugin());
        WindowPlugin plugin;
        plugin.window.width = kWidth;
        plugin.window.height = kHeight;
        plugin.context.validation = true;
        app.add_plugins(std::move(plugin), GuiPlugin());
        app::World& world = app.world();
        // Full blue reaches the screen as 0, 0, 255, which neither texel colour can be mistaken
        // for. The camera sees no mesh, so the scene is this colour throughout.
        world.resource_mut<render::ClearColor>()->color = render::Color(0.0f, 0.0f, 1.0f, 1.0f);
        render::Camera camera;
        camera.target = render::WindowTarget{};
        world.spawn(std::move(camera), render::Camera3d{}, app::Transform::from_xyz(0, 0, 3));
        // Two texels: the left one red, the right one green (sRGB).
        std::vector<std::uint8_t> pixels{kLeftColour[0], kLeftColour[1], kLeftColour[2], 255,
                                         kRightColour[0], kRightColour[1], kRightColour[2], 255};
        handle = world.resource_mut<app::Assets<render::Image>>()->add(
            render::Image::from_pixels(2, 1, render::TextureFormat::rgba8_unorm_srgb, std::move(pixels)));
        world.insert_resource(ShownImage{handle.id()});
        app.add_systems(app::Update{}, app::system("test::image_panel", [](app::World& world) {
                            const std::optional<ImageId> image = world.resource<ShownImage>().image;
                            if (!image) return;
                            // Asked for in every frame: the first request registers the image,
                            // later ones return the same id. This also means that an image still
                            // shown after its removal would be registered again.
                            const std::uint64_t id = world.resource_mut<GuiImages>()->texture_id(*image);
                            ImDrawList* painter = ImGui::GetBackgroundDrawList();
                            // ImGui hands the texture id through as an opaque value, so the
                            // integer is cast to its type and is not an address to read from.
                            painter->AddImage(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(id)),
                                              ImVec2(kImageX, kImageY),
                                              ImVec2(kImageX + kImageSize, kImageY + kImageSize));
                        }));
    }
    void TearDown() override {
        // Work still under way is polled to its end first, so that its validation messages are in
        // the list when it is compared.
        const auto& context = app.world().resource<render::RenderDevice>().context;
        context->poll(true);
        EXPECT_EQ(context->validation_messages(), std::vector<std::string>{});
    }

    // Runs whole frames until `done` accepts the screen, 200 at most. The last capture is returned
    // either way, so a condition that did not come true shows up in the caller's pixel checks.
    test_support::x11::RootCapture frames_until(const std::function<bool(const test_support::x11::RootCapture&)>& done) {
        test_support::x11::RootCapture screen;
        for (int attempt = 0; attempt < 200; ++attempt) {
            sync_server();
            app.update();
            screen = x11->capture(0, 0, kWidth, kHeight);
            if (done(screen)) break;
        }
        return screen;
    }

    app::App app;
    app::Handle<render::Image> handle;
};

TEST_F(GuiImageDrawTest, AnImageIsDrawnWhereThePanelPutsItAndItsEntryGoesWithIt) {
    const auto screen = frames_until([](const auto& shot) {
        return rgb(shot.pixel(kImageX + 2, kImageY + 2)) == kLeftColour;
    });
    // Nearest texels at the quarter points; the scene shows around the image.
    EXPECT_EQ(rgb(screen.pixel(kImageX + 5, kImageY + 20)), kLeftColour);
    // The texels meet at x = 36, half of 40 past the left edge at 16. The sample above lies at x =
    // 21 and this one at x = 51, both well clear of that border.
    EXPECT_EQ(rgb(screen.pixel(kImageX + kImageSize - 5, kImageY + 20)), kRightColour);
    // Two pixels outside the left edge, and below two pixels under the bottom edge at y = 48: a
    // shifted or enlarged image would cover one of them.
    EXPECT_EQ(rgb(screen.pixel(kImageX - 2, kImageY + 20)), (Rgb{0, 0, 255}));
    EXPECT_EQ(rgb(screen.pixel(kImageX + 20, kImageY + kImageSize + 2)), (Rgb{0, 0, 255}));

    // The panel has to stop first: with the image still shown, the next frame's `texture_id` call
    // would register it again and the count would not stay at zero.
    app.world().resource_mut<ShownImage>()->image.reset();
    app.world().resource_mut<app::Assets<render::Image>>()->remove(handle.id());
    handle = {};
    // Waits on the number of entries and ignores the pixels; the scene's blue is checked
    // afterwards where the left texel was.
    const auto cleared = frames_until([&](const auto&) { return app.world().resource<GuiImages>().size() == 0; });
    EXPECT_EQ(app.world().resource<GuiImages>().size(), 0u);
    EXPECT_EQ(rgb(cleared.pixel(kImageX + 5, kImageY + 20)), (Rgb{0, 0, 255}));
}

}  // namespace
}  // namespace render_platform::window::testing
