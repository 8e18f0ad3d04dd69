/*
 * Checks what a build of the batch world produces and when it is refused. The tests spawn marked
 * copies, run a frame so that the plugin records and builds them, then read the outputs, the
 * batched entities and the captured log messages. Tests that loop over cases despawn their copies
 * and reset the recorded info, because the application lives for the whole test.
 */
#include "batch_world_fixture.hpp"

#include <batch_render/systems.hpp>

#include <basic_render/multi_view/camera.hpp>
#include <basic_render/multi_view/types.hpp>
#include <basic_render/render/segmentation.hpp>
#include <basic_render/resolve.hpp>

#include <render_platform/render/light.hpp>

#include <render_platform/app/query.hpp>

#include <vorrik_log/testing/log_capture.hpp>

#include <gmock/gmock.h>

namespace batch_render::testing {
namespace {
using basic_render::multi_view::camera::BatchedCamera;
using basic_render::multi_view::types::BatchedTransform;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// World w's cube sits at height w, while the cameras of a world share one pose. With several
// cameras, the logical camera index is the object index given to the marker.
class BuildTest : public BatchWorldTest {
protected:
    /// `worlds` copies of a unit cube (object 0) with `cameras` logical cameras each.
    void spawn_worlds(std::size_t worlds, std::size_t cameras, std::size_t width, std::size_t height,
                      BatchRenderMode mode = BatchRenderMode::Rgb) {
        const auto cube = mesh(rr::Mesh::cuboid(1, 1, 1));
        for (std::size_t w = 0; w < worlds; ++w) {
            spawn_mesh_copy(w, 0, cube, app::Transform::from_xyz(0, static_cast<float>(w), 0));
            for (std::size_t c = 0; c < cameras; ++c) spawn_camera_copy(w, c, width, height, mode, looking_down({0, 5, 0}));
        }
    }
    std::size_t batch_cameras() { return world().resource<types::BatchedWorld>().cameras.size(); }
};

// Five worlds of 16 x 24 need three tiles a side, so the image is 48 x 72 with four tiles left
// over. The view list still has five entries, one per world and not one per tile.
TEST_F(BuildTest, OutputsAreGridsOfTilesOfTheRequestedSizeWithTheWorldsInOrder) {
    const struct {
        std::size_t worlds, width, height;
        std::uint32_t tiles, output_width, output_height;
    } cases[] = {{1, 32, 32, 1, 32, 32}, {4, 640, 480, 2, 1280, 960}, {5, 16, 24, 3, 48, 72}};
    for (const auto& c : cases) {
        spawn_worlds(c.worlds, 1, c.width, c.height);
        frames(1);
        ASSERT_EQ(outputs().images.size(), 1u) << c.worlds;
        const auto& record = outputs().images[0];
        EXPECT_EQ(record.tiles_per_side, c.tiles) << c.worlds;
        EXPECT_EQ(record.width, c.output_width) << c.worlds;
        EXPECT_EQ(record.height, c.output_height) << c.worlds;
        const rr::Image* texture = assets<rr::Image>().get(record.color->id());
        ASSERT_NE(texture, nullptr) << c.worlds;
        EXPECT_EQ(texture->width, c.output_width) << c.worlds;
        EXPECT_EQ(texture->height, c.output_height) << c.worlds;
        EXPECT_EQ(outputs().world_count, c.worlds);
        const auto& batched = *world().get<BatchedCamera>(world().resource<types::BatchedWorld>().cameras[0]);
        EXPECT_EQ(batched.grid, std::make_pair(c.tiles, c.tiles));
        EXPECT_EQ(batched.physical_size, std::make_pair(static_cast<std::uint32_t>(c.width), static_cast<std::uint32_t>(c.height)));
        EXPECT_EQ(batched.view_from_worlds.size(), c.worlds);
        // The projection is fitted to the requested size, which is the tile's.
        rr::Projection fitted;
        // A default projection updated to the tile size has the same aspect as the batched one.
        // Since the grid is square, the whole image would have that aspect as well; the size of a
        // single tile is checked separately through physical_size.
        fitted.update(static_cast<float>(c.width), static_cast<float>(c.height));
        EXPECT_TRUE(batched.projection_override->isApprox(fitted.matrix())) << c.worlds;
        for (auto [e, marker] : world().query<app::Entity, const BatchableMesh>()) world().despawn(e);
        for (auto [e, marker] : world().query<app::Entity, const BatchableCamera>()) world().despawn(e);
        // Recorded mesh slots would still look taken after the despawn, and record_entity would
        // then open a second bundle row for object 0 in the next case. A fresh value also brings
        // the world count back down to zero.
        world().resource_mut<types::BatchWorldInfo>().write() = types::BatchWorldInfo{};
    }
}

// Covers one world with three logical cameras. The single announcement carries the number of
// outputs, and the images come in the order of the cameras' object indices.
TEST_F(BuildTest, ModesGiveTheirImagesAndEveryBuildAnnouncesItself) {
    std::vector<std::size_t> announced;
    app.add_observer(app::observer("test::announced", [&announced](app::Trigger<event::BatchWorldEvent> t) {
        EXPECT_EQ(t.event().kind, 0u);
        announced.push_back(t.event().output_count);
    }));
    const auto cube = mesh(rr::Mesh::cuboid(1, 1, 1));
    spawn_mesh_copy(0, 0, cube, app::Transform());
    const BatchRenderMode modes[] = {BatchRenderMode::RgbDepth, BatchRenderMode::LinearUnnormalizedDepth, BatchRenderMode::Segmentation};
    for (std::size_t c = 0; c < 3; ++c) spawn_camera_copy(0, c, 8, 8, modes[c], looking_down({0, 5, 0}));
    frames(1);
    EXPECT_THAT(announced, ElementsAre(3u));
    const auto& images = outputs().images;
    ASSERT_EQ(images.size(), 3u);
    const auto format = [&](const auto& handle) { return assets<rr::Image>().get(handle->id())->format; };
    // The combined mode keeps colour and depth in two separate images, although channel_count
    // gives four for it.
    EXPECT_EQ(format(images[0].color), rr::TextureFormat::rgba8_unorm);
    EXPECT_EQ(format(images[0].depth), rr::TextureFormat::r32_float);
    EXPECT_FALSE(images[1].color.has_value());
    EXPECT_EQ(format(images[1].depth), rr::TextureFormat::r32_float);
    // Segmentation has its ids in the colour slot, in an integer format, so ids are not rounded or
    // blended as colours would be.
    EXPECT_EQ(format(images[2].color), rr::TextureFormat::r32_uint);
    EXPECT_FALSE(images[2].depth.has_value());
    // Later frames do not rebuild.
    const std::uint32_t generation = outputs().generation;
    frames(2);
    EXPECT_EQ(outputs().generation, generation);
    EXPECT_THAT(announced, ElementsAre(3u));
}

// Camera 1's marker asks for 16 x 16 segmentation, but its copy has no camera component, so the
// marker's size and mode are not used. The output is still made, with mode Rgb and a width of 64,
// which keeps camera 1 at index 1 of the outputs.
TEST_F(BuildTest, ALogicalCameraWithoutAUsableCopyGetsTheDefaults) {
    spawn_worlds(1, 1, 16, 16, BatchRenderMode::LinearUnnormalizedDepth);
    // Logical camera 1's only copy lacks a `Camera`.
    world().spawn(looking_down({0, 5, 0}), BatchableCamera{0, 1, 16, 16, BatchRenderMode::Segmentation});
    frames(1);
    ASSERT_EQ(outputs().images.size(), 2u);
    EXPECT_EQ(outputs().images[0].mode, BatchRenderMode::LinearUnnormalizedDepth);
    EXPECT_EQ(outputs().images[1].mode, BatchRenderMode::Rgb);
    EXPECT_EQ(outputs().images[1].width, 64u);
    const auto& batched = *world().get<BatchedCamera>(world().resource<types::BatchedWorld>().cameras[1]);
    // The one world has no usable camera copy, so its view is the zero matrix and nothing is
    // projected into the tile.
    EXPECT_EQ(batched.view_from_worlds, std::vector<Eigen::Matrix4f>{Eigen::Matrix4f::Zero()});
    EXPECT_TRUE(batched.projection_override->isApprox(rr::Projection{}.matrix()));
}

// Each tile's world layers are its camera copy's (layer 0 without any, none
// for a world without a copy), and follow the copies when they change.
TEST_F(BuildTest, EachWorldsLayersAreItsCameraCopysAndFollowIt) {
    const auto cube = mesh(rr::Mesh::cuboid(1, 1, 1));
    std::vector<app::Entity> copies;
    for (std::size_t w = 0; w < 3; ++w) {
        spawn_mesh_copy(w, 0, cube, app::Transform());
        // World 1 gets no camera copy, which leaves copies[0] for world 0 and copies[1] for world
        // 2.
        if (w != 1) copies.push_back(spawn_camera_copy(w, 0, 8, 8, BatchRenderMode::Rgb, looking_down({0, 5, 0})));
    }
    world().insert(copies[1], app::RenderLayers::layer(16).with(40));
    frames(1);
    const app::Entity camera = world().resource<types::BatchedWorld>().cameras.at(0);
    EXPECT_THAT(world().get<BatchedCamera>(camera)->world_layers,
                ElementsAre(app::RenderLayers(), app::RenderLayers::none(), app::RenderLayers::layer(16).with(40)));
    // This change comes after the build. It reaches the batched camera through the per-frame copy
    // of layers, and the same batched entity is read again below, so it must have survived the
    // second frame.
    world().insert(copies[0], app::RenderLayers::layer(8));
    frames(1);
    EXPECT_EQ(world().get<BatchedCamera>(camera)->world_layers.at(0), app::RenderLayers::layer(8));
}

// Eight copies over two worlds make four per world and are refused. Seven are accepted although
// world 0 then holds four of them, so the limit does not apply to the fullest world.
TEST_F(BuildTest, TooManyCamerasPerWorldAreRefused) {
    const struct {
        std::size_t cameras_over_two_worlds;
        bool built;
    } cases[] = {{8, false}, {7, true}, {6, true}};
    for (const auto& c : cases) {
        // The capture lives for one case, so a refusal logged by the first case is not seen by the
        // next.
        vorrik_log::testing::LogCapture log("batch_render");
        const auto cube = mesh(rr::Mesh::cuboid(1, 1, 1));
        for (std::size_t w = 0; w < 2; ++w) spawn_mesh_copy(w, 0, cube, app::Transform());
        for (std::size_t i = 0; i < c.cameras_over_two_worlds; ++i) {
            // Copies alternate between the worlds: i = 6 goes to world 0 as object 3, and with
            // seven copies world 1 has no object 3.
            spawn_camera_copy(i % 2, i / 2, 8, 8, BatchRenderMode::Rgb, looking_down({0, 5, 0}));
        }
        frames(1);
        EXPECT_EQ(outputs().world_count, c.built ? 2u : 0u) << c.cameras_over_two_worlds;
        // Rounding up counts the logical camera that only one world has: seven copies give four
        // batched cameras, six give three.
        EXPECT_EQ(batch_cameras(), c.built ? (c.cameras_over_two_worlds + 1) / 2 : 0u);
        if (!c.built) {
            EXPECT_THAT(log.messages(), ElementsAre(HasSubstr(
                                            "Too many scene cameras : 4 in one model (Valid count : 4). Failed to enable batch render mode.")));
        }
        for (auto [e, marker] : world().query<app::Entity, const BatchableMesh>()) world().despawn(e);
        for (auto [e, marker] : world().query<app::Entity, const BatchableCamera>()) world().despawn(e);
        world().resource_mut<types::BatchWorldInfo>().write() = types::BatchWorldInfo{};
    }
}

// Starts from a working build, because the point is that a refusal also removes the outputs and
// batched cameras that were there before.
TEST_F(BuildTest, ZeroSizedCamerasAndEmptyWorldCountsAreRefusedAndClearTheOutputs) {
    spawn_worlds(2, 1, 8, 8);
    frames(1);
    ASSERT_EQ(outputs().world_count, 2u);
    {
        vorrik_log::testing::LogCapture log("batch_render");
        // A single zero dimension is enough for the refusal, and it takes camera 0 down with it
        // even though that camera is valid.
        spawn_camera_copy(0, 1, 0, 8, BatchRenderMode::Rgb, looking_down({0, 5, 0}));
        frames(1);
        EXPECT_THAT(log.messages(), ElementsAre(HasSubstr("Batch camera 1 has a zero-sized output (0 x 8)")));
        EXPECT_EQ(outputs().world_count, 0u);
        EXPECT_TRUE(outputs().images.empty());
        EXPECT_EQ(batch_cameras(), 0u);
    }
    {
        vorrik_log::testing::LogCapture log("batch_render");
        auto& info = world().resource_mut<types::BatchWorldInfo>().write();
        info.world_count = 0;
        // Writing the count directly bypasses record_entity and remove_world, so the flag that
        // asks for a new build has to be set by hand. The three cameras in the message are the two
        // from spawn_worlds and the zero-sized one.
        info.dirty = true;
        frames(1);
        EXPECT_THAT(log.messages(), ElementsAre(HasSubstr("3 scene cameras but world count 0. Failed to enable batch render mode.")));
        EXPECT_EQ(outputs().world_count, 0u);
        EXPECT_EQ(batch_cameras(), 0u);
    }
}

TEST_F(BuildTest, BadRemovalsAreRefusedAndChangeNothing) {
    spawn_worlds(2, 1, 8, 8);
    frames(1);
    const std::uint32_t generation = outputs().generation;
    vorrik_log::testing::LogCapture log("batch_render");
    // With two worlds the valid indices are 0 and 1, so 2 is the first one out of range.
    world().trigger(event::RemoveOneWorldEvent{2});
    frames(1);
    EXPECT_THAT(log.messages(), ElementsAre(HasSubstr("Cannot remove batch world 2: the batch world has 2 worlds")));
    EXPECT_EQ(info().world_count, 2u);
    EXPECT_EQ(outputs().generation, generation);
    // Index 0 is removed twice with success because world 1 becomes world 0 after the first
    // removal. The third trigger finds no worlds left. No frame runs before the log is read, so
    // the events are handled as they are triggered.
    world().trigger(event::RemoveOneWorldEvent{0});
    world().trigger(event::RemoveOneWorldEvent{0});
    world().trigger(event::RemoveOneWorldEvent{0});
    EXPECT_EQ(log.messages().size(), 2u);
    EXPECT_THAT(log.messages().back(), HasSubstr("Cannot remove batch world 0: the batch world has 0 worlds"));
}

TEST_F(BuildTest, RemovalRenumbersTheRemainingCopies) {
    spawn_worlds(3, 1, 8, 8);
    frames(1);
    // The entity is remembered before the removal so that the shift can be followed by identity
    // and not by position alone.
    const app::Entity third = info().meshes[0].worlds[2];
    world().trigger(event::RemoveOneWorldEvent{1});
    frames(1);
    EXPECT_EQ(outputs().world_count, 2u);
    // Two worlds still need a grid of two: the root of 2 truncates to 1, and one tile is too few.
    EXPECT_EQ(outputs().images[0].tiles_per_side, 2u);
    EXPECT_EQ(info().meshes[0].worlds.size(), 2u);
    EXPECT_EQ(info().meshes[0].worlds[1], third);
    // The marker on the entity has to follow the table, otherwise the copy would still claim to
    // belong to world 2.
    EXPECT_EQ(world().get<BatchableMesh>(third)->world_index, 1u);
}

TEST_F(BuildTest, GroupsOutsideTheMaskAndOtherMaterialsAreNotBatched) {
    const auto cube = mesh(rr::Mesh::cuboid(1, 1, 1));
    spawn_camera_copy(0, 0, 8, 8, BatchRenderMode::Rgb, looking_down({0, 5, 0}));
    // The default mask takes the system camera's groups 0 to 2, not the
    // collision group 3; bits count modulo 32.
    spawn_mesh_copy(0, 0, cube, app::Transform(), 3);
    // Group 34 counts as group 2 and is taken, while 35 below counts as group 3 and is left out.
    spawn_mesh_copy(0, 1, cube, app::Transform(), 34);
    spawn_mesh_copy(0, 2, cube, app::Transform(), 2);
    spawn_mesh_copy(0, 4, cube, app::Transform(), 35);
    // This copy is in an accepted group but has no material component, so it is left out for that
    // reason alone.
    world().spawn(rr::Mesh3d{cube}, app::Transform(), BatchableMesh{0, 3, 0});
    frames(1);
    const auto& meshes = world().resource<types::BatchedWorld>().meshes;
    std::vector<std::size_t> objects;
    for (const auto& m : meshes) objects.push_back(m.object_index);
    EXPECT_THAT(objects, ElementsAre(1u, 2u));
    for (const auto& m : meshes) {
        // The tag holds the plain object index. Segmentation pixels hold that index plus one,
        // which leaves zero for the background.
        EXPECT_EQ(world().get<basic_render::render::segmentation::SegmentationTag>(m.entity)->id, m.object_index);
        // The batched entity's own transform is a fixed far-away point; the poses of the copies
        // are in BatchedTransform.
        EXPECT_EQ(world().get<app::Transform>(m.entity)->translation, Eigen::Vector3f(10000, 10000, 10000));
        // Batch images are drawn without shadows.
        EXPECT_TRUE(world().has<rr::NotShadowCaster>(m.entity));
        EXPECT_TRUE(world().has<rr::NotShadowReceiver>(m.entity));
    }
}

TEST_F(BuildTest, AMaskSetByTheUserChoosesTheGroups) {
    // Bit 3 alone is set, so group 3 is taken and group 0, which the default mask accepts, is
    // dropped.
    world().resource_mut<types::BatchRenderSetting>().write().group_mask = 0b1000;
    const auto cube = mesh(rr::Mesh::cuboid(1, 1, 1));
    spawn_camera_copy(0, 0, 8, 8, BatchRenderMode::Rgb, looking_down({0, 5, 0}));
    spawn_mesh_copy(0, 0, cube, app::Transform(), 0);
    spawn_mesh_copy(0, 1, cube, app::Transform(), 3);
    frames(1);
    const auto& meshes = world().resource<types::BatchedWorld>().meshes;
    ASSERT_EQ(meshes.size(), 1u);
    EXPECT_EQ(meshes[0].object_index, 1u);
}

// Sharing is counted between logical cameras, not between copies. Camera 2 has two copies with the
// same target, one per world, and still presents; cameras 0 and 1 share an image and both lose
// their target.
TEST_F(BuildTest, CamerasSharingATargetStopPresentingOthersPresent) {
    vorrik_log::testing::LogCapture log("batch_render");
    const auto shared = assets<rr::Image>().add(rr::Image::target(8, 8));
    const auto own = assets<rr::Image>().add(rr::Image::target(8, 8));
    for (std::size_t w = 0; w < 2; ++w) {
        spawn_camera_copy(w, 0, 8, 8, BatchRenderMode::Rgb, looking_down({0, 5, 0}), rr::ImageTarget{shared});
        spawn_camera_copy(w, 1, 8, 8, BatchRenderMode::Rgb, looking_down({0, 5, 0}), rr::ImageTarget{shared});
        spawn_camera_copy(w, 2, 8, 8, BatchRenderMode::Rgb, looking_down({0, 5, 0}), rr::ImageTarget{own});
    }
    frames(1);
    EXPECT_THAT(log.messages(), ElementsAre(HasSubstr("Multiple logical batch cameras (2) target image")));
    const auto& cameras = world().resource<types::BatchedWorld>().cameras;
    ASSERT_EQ(cameras.size(), 3u);
    for (std::size_t c = 0; c < 3; ++c) {
        const bool presents = c == 2;
        const auto& target = world().get<rr::Camera>(cameras[c])->target;
        EXPECT_EQ(std::holds_alternative<rr::ImageTarget>(target), presents) << c;
        EXPECT_EQ(world().has<basic_render::resolve::ViewResolveKey>(cameras[c]), presents) << c;
        // The order rises with the camera index from 90, whether or not the camera presents.
        EXPECT_EQ(world().get<rr::Camera>(cameras[c])->order, 90 + static_cast<int>(c));
    }
}

// Spawning valid copies afterwards would normally cause a build. Running two more frames without
// one shows that the shutdown holds for new copies as well as for the existing ones.
TEST_F(BuildTest, ShutDownIsFinal) {
    spawn_worlds(2, 1, 8, 8);
    frames(1);
    world().trigger(event::ShutDownBatchRenderEvent{});
    frames(1);
    EXPECT_EQ(outputs().world_count, 0u);
    EXPECT_TRUE(outputs().images.empty());
    EXPECT_EQ(batch_cameras(), 0u);
    EXPECT_TRUE(info().shut_down);
    spawn_worlds(2, 1, 8, 8);
    frames(2);
    EXPECT_EQ(batch_cameras(), 0u);
    EXPECT_EQ(outputs().world_count, 0u);
}

}  // namespace
}  // namespace batch_render::testing
