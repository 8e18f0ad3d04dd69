/*
 * Checks how world, group and stride turn into render layer numbers, first through the pure
 * functions and then through the update that writes them onto camera entities. A group's layer is
 * world * stride + group, and a scene camera also sees the same layer shifted by world count *
 * stride, its companion bank. The update takes its groups from the low bits of a mask and its
 * world count from the scene roots present. CameraRig builds the world for those update tests.
 */
#include <render_toolkit/render_layers_utils.hpp>
#include <render_toolkit/scene/scene_meta.hpp>
#include <render_toolkit/spawn/camera.hpp>

#include <render_platform/app/world.hpp>

#include <vorrik_log/testing/log_capture.hpp>

#include <gtest/gtest.h>

#include <cstddef>
#include <set>
#include <string>
#include <vector>

namespace render_toolkit::render_layers_utils {
namespace {

using render_platform::app::Entity;
using render_platform::app::RenderLayers;
using render_platform::app::World;
using spawn::camera::SceneCamera;
using spawn::camera::SystemCamera;
using spawn::camera::WorldId;

// Turns the layers into a set, so comparisons ignore the order in which they are listed.
std::set<std::size_t> set_of(const RenderLayers& layers) {
    const std::vector<std::size_t> list = layers.layers();
    return {list.begin(), list.end()};
}

// Worked cases of the layer formula. Scene camera 1 of 2 with stride 8 and groups 0 and 2 sees 8
// and 10, plus both shifted by 2 * 8: 24 and 26. A system camera sees the groups in all worlds,
// but the companion bank of world 0 alone: with three worlds that adds 24 and 26.
TEST(RenderLayers, LayerSetsOfMeshesAndCameras) {
    const std::vector<std::size_t> ground_and_visual{0, 2};
    const std::vector<std::size_t> none{};
    struct Case {
        const char* what;
        RenderLayers layers;
        std::set<std::size_t> expected;
    };
    const Case cases[] = {
        {"mesh of world 2, group 3", render_layers_for_mesh(2, 3), {19}},
        {"mesh of world 0, group 7", render_layers_for_mesh(0, 7), {7}},
        {"system default, no worlds", default_system_render_layers(0, 8), {}},
        {"system default, one world", default_system_render_layers(1, 8), {0, 1, 2, 8, 9, 10}},
        {"system default, three worlds", default_system_render_layers(3, 8), {0, 1, 2, 24, 25, 26, 8, 9, 10, 16, 17, 18}},
        {"system default, stride 4", default_system_render_layers(2, 4), {0, 1, 2, 8, 9, 10, 4, 5, 6}},
        {"scene camera of world 1 of 2", calculate_scence_camera_render_layers(ground_and_visual, 1, 2, 8), {8, 24, 10, 26}},
        {"scene camera of world 0 of 3", calculate_scence_camera_render_layers(ground_and_visual, 0, 3, 8), {0, 24, 2, 26}},
        {"scene camera, no groups", calculate_scence_camera_render_layers(none, 1, 2, 8), {}},
        {"system camera of 3 worlds", calculate_system_camera_render_layers(ground_and_visual, 3, 8), {0, 24, 2, 26, 8, 10, 16, 18}},
        {"system camera, no worlds", calculate_system_camera_render_layers(ground_and_visual, 0, 8), {}},
        {"system camera, no groups", calculate_system_camera_render_layers(none, 3, 8), {}},
        // Layer numbers past one machine word: world 1000's companion bank.
        {"scene camera of world 1000 of 1024", calculate_scence_camera_render_layers(ground_and_visual, 1000, 1024, 8),
         {8000, 8002, 16192, 16194}},
    };
    for (const Case& c : cases) EXPECT_EQ(set_of(c.layers), c.expected) << c.what;
}

// Bits at or above the group count are ignored: 0xffffff05 with 8 groups leaves bits 0 and 2. A
// count wider than the mask is allowed and adds no groups.
TEST(RenderLayers, VisibleGroupsComeFromTheLowBitsOfTheMask) {
    EXPECT_EQ(visible_groups(0b101, 8), (std::vector<std::size_t>{0, 2}));
    EXPECT_EQ(visible_groups(0xffffff05u, 8), (std::vector<std::size_t>{0, 2}));
    EXPECT_EQ(visible_groups(0b1111, 3), (std::vector<std::size_t>{0, 1, 2}));
    EXPECT_EQ(visible_groups(0, 8), (std::vector<std::size_t>{}));
    EXPECT_EQ(visible_groups(0x80000000u, 64), (std::vector<std::size_t>{31}));
}

/// Two scene roots, a scene camera in each world and `system_cameras` system cameras.
struct CameraRig {
    explicit CameraRig(int system_cameras) {
        // The two roots make the world count 2, so the companion bank starts at layer 16 for a
        // stride of 8.
        world.spawn(scene::SceneMeta{});
        world.spawn(scene::SceneMeta{});
        scene0 = world.spawn(SceneCamera{}, WorldId{0});
        scene1 = world.spawn(SceneCamera{}, WorldId{1});
        // Layer 63 is in none of the expected results, so finding it afterwards proves that the
        // camera was not updated.
        for (int i = 0; i < system_cameras; ++i) systems.push_back(world.spawn(SystemCamera{}, RenderLayers::layer(63)));
        // Has layers but no camera marker, so an update must pass it by.
        bystander = world.spawn(RenderLayers::layer(5));
    }
    // Dereferences the component without a check, so the entity must already have RenderLayers.
    std::set<std::size_t> layers_of(Entity e) { return set_of(*world.get<RenderLayers>(e)); }

    World world;
    Entity scene0, scene1, bystander;
    std::vector<Entity> systems;
};

TEST(RenderLayers, UpdatingCamerasFollowsTheMaskAndTheSceneCount) {
    const std::set<std::size_t> world0{0, 16, 2, 18};
    const std::set<std::size_t> world1{8, 24, 10, 26};
    for (int system_cameras : {0, 1, 2}) {
        CameraRig rig(system_cameras);
        // Mask 0x105 sets bits 0, 2 and 8; with 8 groups bit 8 falls away, leaving groups 0 and 2.
        update_cameras_render_layers(rig.world, 0x105, 8);
        EXPECT_EQ(rig.layers_of(rig.scene0), world0) << system_cameras;
        EXPECT_EQ(rig.layers_of(rig.scene1), world1) << system_cameras;
        for (Entity system : rig.systems) {
            // A system camera is updated only when it is the sole one; with two, both keep layer
            // 63.
            const std::set<std::size_t> expected = system_cameras == 1 ? std::set<std::size_t>{0, 16, 2, 18, 8, 10}
                                                                       : std::set<std::size_t>{63};
            EXPECT_EQ(rig.layers_of(system), expected) << system_cameras;
        }
        EXPECT_EQ(rig.layers_of(rig.bystander), (std::set<std::size_t>{5}));
    }
}

TEST(RenderLayers, SceneCameraWithoutWorldIdIsLoggedAndKeepsItsLayers) {
    vorrik_log::testing::LogCapture capture("render_toolkit::render_layers_utils");
    CameraRig rig(1);
    // Has the scene camera marker but no world id, so its layers cannot be computed.
    const Entity lost = rig.world.spawn(SceneCamera{}, RenderLayers::layer(40));
    update_cameras_render_layers(rig.world, 0b1, 8);
    EXPECT_EQ(rig.layers_of(lost), (std::set<std::size_t>{40}));
    // The faulty camera does not stop the others: mask 1 leaves group 0, so world 1 gets 8 and its
    // companion 8 + 16 = 24.
    EXPECT_EQ(rig.layers_of(rig.scene1), (std::set<std::size_t>{8, 24}));
    EXPECT_EQ(rig.layers_of(rig.systems.front()), (std::set<std::size_t>{0, 16, 8}));
    if (capture.installed()) {
        // Compared as a whole string, so the message's spelling must match the logged one exactly.
        EXPECT_EQ(capture.messages(), (std::vector<std::string>{"scence camera without world id"}));
    }
}

}  // namespace
}  // namespace render_toolkit::render_layers_utils
