/*
 * Checks how a system camera's render mode is switched and how its override products follow the
 * size of its target. A queued command changes the mode, the resolve key, the product images, the
 * depth usages and the status resource together, while the per-frame system keeps products in step
 * with resizes. Further tests cover the cases where a switch is refused and the reset event, which
 * touches the status alone.
 */
#include "render_utils_fixture.hpp"

#include <render_toolkit/render_utils/override_utils.hpp>

#include <basic_render/resolve.hpp>

#include <render_platform/render/camera_settings.hpp>

#include <render_toolkit/scene/despawn_all_scenes.hpp>
#include <render_toolkit/spawn/camera.hpp>

namespace render_toolkit::render_utils {
namespace {

using basic_render::overrides::CameraRenderMode;
using basic_render::overrides::types::OverridePass;
using basic_render::resolve::ViewResolveKey;
using override_utils::CameraRenderModeStatus;
using override_utils::SwitchCameraRenderModeCmd;
namespace app = render_platform::app;
namespace rr = render_platform::render;

class DisplayModeTest : public testing::RenderUtilsTest {
protected:
    void SetUp() override {
        start(false);
        app.finish();
    }
    // The camera draws into an image of the given size, which is the size its products are
    // expected to take.
    app::Entity spawn_system_camera(std::uint32_t width, std::uint32_t height) {
        rr::Camera camera;
        camera.target = rr::ImageTarget{target(width, height)};
        return world().spawn(std::move(camera), rr::Camera3d{}, spawn::camera::SystemCamera{});
    }
    // Flushing runs the command at once, so its effects can be checked without advancing a frame.
    void apply(SwitchCameraRenderModeCmd command) {
        world().commands().queue(command);
        world().flush();
    }
    // Needs the OverridePass to exist, which in these tests means an update has run since the
    // spawn. It is fetched anew for each check because commands and updates may change or move the
    // component.
    const OverridePass& pass(app::Entity camera) { return *world().get<OverridePass>(camera); }
    CameraRenderModeStatus status() { return world().resource<CameraRenderModeStatus>(); }
    // An absent product maps to nullopt, so a case can expect "no image" in the same comparison as
    // a format.
    std::optional<rr::TextureFormat> format(const std::optional<app::Handle<rr::Image>>& product) {
        if (!product) return std::nullopt;
        return image(*product)->format;
    }
};

// The first update, before any switch, already gives the camera its pass with the target's size
// and a sample count of one. The cases then run in sequence on that one camera, so each also has
// to remove what the previous one left.
TEST_F(DisplayModeTest, EachMenuChoiceSetsModeKeyProductsAndDepthUsages) {
    const app::Entity camera = spawn_system_camera(40, 24);
    app.update();
    ASSERT_NE(world().get<OverridePass>(camera), nullptr);
    EXPECT_EQ(pass(camera).size, (std::array<std::uint32_t, 2>{40, 24}));
    EXPECT_EQ(world().get<rr::Msaa>(camera)->samples, 1u);

    // One menu entry with the state it must lead to; the label only identifies the case in failure
    // output.
    struct Case {
        const char* menu;
        SwitchCameraRenderModeCmd command;
        std::optional<rr::TextureFormat> target, depth_target;
        rr::TextureUsages depth_usages;
    };
    const auto attach = rr::TextureUsages::render_attachment;
    // Segmentation fills the colour product, Depth fills the depth product and Rgb needs neither.
    // Depth alone adds texture_binding, which a depth texture needs to be read in a shader. In
    // each command the resolve key comes before the mode.
    const Case cases[] = {
        {"Segmentation Colorful", {0, CameraRenderMode::Segmentation}, rr::TextureFormat::r32_uint, std::nullopt, attach},
        {"Depth", {1, CameraRenderMode::Depth}, std::nullopt, rr::TextureFormat::r32_float, attach | rr::TextureUsages::texture_binding},
        {"Segmentation", {1, CameraRenderMode::Segmentation}, rr::TextureFormat::r32_uint, std::nullopt, attach},
        {"Default", {1, CameraRenderMode::Rgb}, std::nullopt, std::nullopt, attach},
    };
    for (const Case& c : cases) {
        apply(c.command);
        EXPECT_EQ(format(pass(camera).target), c.target) << c.menu;
        EXPECT_EQ(format(pass(camera).depth_target), c.depth_target) << c.menu;
        for (const auto* product : {&pass(camera).target, &pass(camera).depth_target}) {
            // Products a mode does not use have no image whose size could be checked.
            if (!*product) continue;
            EXPECT_EQ(image(**product)->width, 40u) << c.menu;
            EXPECT_EQ(image(**product)->height, 24u) << c.menu;
        }
        EXPECT_EQ(*world().get<CameraRenderMode>(camera), c.command.mode) << c.menu;
        EXPECT_EQ(world().get<ViewResolveKey>(camera)->value, c.command.resolve_key) << c.menu;
        EXPECT_EQ(world().get<rr::Camera3d>(camera)->depth_texture_usages, c.depth_usages) << c.menu;
        EXPECT_EQ(status(), (CameraRenderModeStatus{c.command.resolve_key, c.command.mode})) << c.menu;
        app.update();  // the override pass draws the product
    }
}

// Both choices use the same mode and differ only in the resolve key, 0 against 1, so the existing
// product must be reused; an equal id shows that no new image was made.
TEST_F(DisplayModeTest, ColorfulToPlainSegmentationKeepsTheImage) {
    const app::Entity camera = spawn_system_camera(16, 16);
    app.update();
    apply({0, CameraRenderMode::Segmentation});
    const auto first = pass(camera).target->id();
    apply({1, CameraRenderMode::Segmentation});
    EXPECT_EQ(pass(camera).target->id(), first);
    EXPECT_EQ(world().get<ViewResolveKey>(camera)->value, 1);
    EXPECT_EQ(status(), (CameraRenderModeStatus{1, CameraRenderMode::Segmentation}));
}

// Changing the target from 16 x 16 to 30 x 10 must replace the depth product, while the mode and
// key chosen earlier survive.
TEST_F(DisplayModeTest, AResizeRecreatesTheProductsAndKeepsTheMode) {
    const app::Entity camera = spawn_system_camera(16, 16);
    app.update();
    apply({1, CameraRenderMode::Depth});
    const auto before = pass(camera).depth_target->id();
    world().get_mut<rr::Camera>(camera)->target = rr::ImageTarget{target(30, 10)};
    // A sample count set from outside is put back to one by the same update.
    world().insert(camera, rr::Msaa{4});
    app.update();
    ASSERT_TRUE(pass(camera).depth_target.has_value());
    EXPECT_NE(pass(camera).depth_target->id(), before);
    // The resize recreates the product of the active mode only and does not add a colour product.
    EXPECT_FALSE(pass(camera).target.has_value());
    EXPECT_EQ(pass(camera).size, (std::array<std::uint32_t, 2>{30, 10}));
    const rr::Image* depth = image(*pass(camera).depth_target);
    EXPECT_EQ(depth->width, 30u);
    EXPECT_EQ(depth->height, 10u);
    EXPECT_EQ(depth->format, rr::TextureFormat::r32_float);
    EXPECT_EQ(*world().get<CameraRenderMode>(camera), CameraRenderMode::Depth);
    EXPECT_EQ(world().get<ViewResolveKey>(camera)->value, 1);
    EXPECT_EQ(world().get<rr::Msaa>(camera)->samples, 1u);
}

// A window camera holds no image handle itself; its size comes from the image named by the
// WindowImage resource.
TEST_F(DisplayModeTest, AWindowCameraTakesTheWindowsSizeAndKeepsItsModeThroughAResize) {
    const app::Handle<rr::Image> shown = target(40, 20);
    world().insert_resource(rr::WindowImage{shown});
    rr::Camera window_camera;
    window_camera.target = rr::WindowTarget{};
    const app::Entity camera = world().spawn(std::move(window_camera), rr::Camera3d{}, spawn::camera::SystemCamera{});
    app.update();
    apply({0, CameraRenderMode::Segmentation});
    EXPECT_EQ(status(), (CameraRenderModeStatus{0, CameraRenderMode::Segmentation}));
    ASSERT_NE(world().get<OverridePass>(camera), nullptr);
    ASSERT_TRUE(pass(camera).target.has_value());
    EXPECT_EQ(pass(camera).size, (std::array<std::uint32_t, 2>{40, 20}));
    // As the window shell does on a resize: the window's image in place at its new size.
    world().resource_mut<app::Assets<rr::Image>>()->insert(shown.id(), rr::Image::target(80, 60));
    // The image was replaced under the same id and the camera was left untouched, so the new size
    // is found only by looking at the image again. The product goes from 40 x 20 to 80 x 60.
    app.update();
    ASSERT_TRUE(pass(camera).target.has_value());
    const rr::Image* product = image(*pass(camera).target);
    EXPECT_EQ(product->width, 80u);
    EXPECT_EQ(product->height, 60u);
    EXPECT_EQ(pass(camera).size, (std::array<std::uint32_t, 2>{80, 60}));
    EXPECT_EQ(product->format, rr::TextureFormat::r32_uint);
    EXPECT_EQ(*world().get<CameraRenderMode>(camera), CameraRenderMode::Segmentation);
    EXPECT_EQ(world().get<ViewResolveKey>(camera)->value, 0);
}

// After a reset the status reads key 1 and Rgb while the camera still has key 0, Segmentation and
// its product, so the two can disagree until the next switch.
TEST_F(DisplayModeTest, ARenderWorldResetSetsOnlyTheStatus) {
    const app::Entity camera = spawn_system_camera(16, 16);
    app.update();
    apply({0, CameraRenderMode::Segmentation});
    // An event of another kind leaves the status as it was.
    world().trigger(scene::RenderWorldEvent{1});
    EXPECT_EQ(status(), (CameraRenderModeStatus{0, CameraRenderMode::Segmentation}));
    world().trigger(scene::RenderWorldEvent{0});
    EXPECT_EQ(status(), (CameraRenderModeStatus{1, CameraRenderMode::Rgb}));
    EXPECT_EQ(*world().get<CameraRenderMode>(camera), CameraRenderMode::Segmentation);
    EXPECT_EQ(world().get<ViewResolveKey>(camera)->value, 0);
    EXPECT_TRUE(pass(camera).target.has_value());
}

// The switch applies to a single camera; with none or with two it is dropped whole, and the status
// keeps its default instead of recording a mode that no camera has.
TEST_F(DisplayModeTest, WithoutExactlyOneSystemCameraNothingSwitches) {
    // No system camera, then two: nothing changes.
    apply({1, CameraRenderMode::Depth});
    EXPECT_EQ(status(), CameraRenderModeStatus{});
    spawn_system_camera(8, 8);
    spawn_system_camera(8, 8);
    apply({1, CameraRenderMode::Depth});
    EXPECT_EQ(status(), CameraRenderModeStatus{});
}

// Depth needs a product image and therefore a size, whereas Rgb has no product and can be set
// without one.
TEST_F(DisplayModeTest, ACameraWithoutATargetSizeSwitchesOnlyToRgb) {
    rr::Camera camera;
    camera.target = rr::NoTarget{};
    // Starts in Segmentation with key 0, so that both a refused and an accepted switch are visible
    // in the values.
    const app::Entity entity = world().spawn(std::move(camera), rr::Camera3d{}, spawn::camera::SystemCamera{}, CameraRenderMode::Segmentation,
                                             ViewResolveKey{0});
    apply({1, CameraRenderMode::Depth});
    // A refused switch changes neither the camera nor the status.
    EXPECT_EQ(status(), CameraRenderModeStatus{});
    EXPECT_EQ(*world().get<CameraRenderMode>(entity), CameraRenderMode::Segmentation);
    apply({1, CameraRenderMode::Rgb});
    EXPECT_EQ(*world().get<CameraRenderMode>(entity), CameraRenderMode::Rgb);
    EXPECT_EQ(world().get<ViewResolveKey>(entity)->value, 1);
    EXPECT_EQ(status(), (CameraRenderModeStatus{1, CameraRenderMode::Rgb}));
}

}  // namespace
}  // namespace render_toolkit::render_utils
