/*
 * Checks the values that reach the host, or the storage buffers, after rendering and
 * linearisation. The tests place slabs, pads or spheres at known places under a camera that looks
 * down, run a few frames and compare the values with distances, ids or colours worked out by hand.
 * Distinct heights or ids per world make a swapped block visible. Later tests cover the buffers
 * themselves: reuse, rebuild, size checks and a failed build.
 */
#include "batch_world_fixture.hpp"

#include <batch_render/linearization.hpp>

#include <render_platform/render/render_assets.hpp>

#include <vorrik_log/testing/log_capture.hpp>

#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <ostream>
#include <string>

namespace batch_render::testing {
namespace {
using readback::ElementType;
using readback::HostOutput;

constexpr float kCameraHeight = 5.0f;
// A slab placed at height h has its top at h + 0.1, so the camera measures 4.9 - h.
constexpr float kSlabHalfHeight = 0.1f;

/// The pixel (column, row) of a point at height `surface` seen in a tile of
/// `width` x `height` by a camera looking down from `kCameraHeight` with the
/// default (vertical) field of view.
std::pair<std::uint32_t, std::uint32_t> pixel_of(float x, float z, float surface, std::uint32_t width, std::uint32_t height) {
    const float tan_half = std::tan(0.5f * rr::PerspectiveProjection{}.fov);
    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    // The distance is taken to the given surface and not to the ground, because in perspective a
    // higher point lands further from the middle.
    const float d = kCameraHeight - surface;
    // World +Z points towards the bottom of the image, hence the minus sign; the aspect divides x
    // alone because the field of view is vertical.
    const float ndc_x = x / d / tan_half / aspect, ndc_y = -z / d / tan_half;
    // Rows count downwards, so y is flipped. The point below the camera, x = z = 0, lands on
    // (width / 2, height / 2), and the cast truncates to a pixel index.
    return {static_cast<std::uint32_t>((0.5f + 0.5f * ndc_x) * static_cast<float>(width)),
            static_cast<std::uint32_t>((0.5f - 0.5f * ndc_y) * static_cast<float>(height))};
}

// The sRGB encoding: linear near black, a power curve above. A linear 0.8 becomes about 0.906.
float srgb(float linear) { return linear <= 0.0031308f ? 12.92f * linear : 1.055f * std::pow(linear, 1.0f / 2.4f) - 0.055f; }

class ReadbackTest : public BatchWorldTest {
protected:
    /// A 2 x 0.2 x 2 slab at height `heights[w]` in every world w that has one (NaN: none).
    void spawn_slabs(const std::vector<float>& heights, std::size_t tile, BatchRenderMode mode) {
        const auto slab = mesh(rr::Mesh::cuboid(2, 2 * kSlabHalfHeight, 2));
        for (std::size_t w = 0; w < heights.size(); ++w) {
            spawn_camera_copy(w, 0, tile, tile, mode, looking_down({0, kCameraHeight, 0}));
            // The camera is spawned before this check, so a world without a slab still counts as a
            // world and has its own tile.
            if (std::isnan(heights[w])) continue;
            spawn_mesh_copy(w, 0, slab, app::Transform::from_xyz(0, heights[w], 0));
        }
    }
    const HostOutput& output(std::size_t i = 0) {
        EXPECT_GT(host().outputs.size(), i);
        return host().outputs[i];
    }
    /// Element c of pixel (x, y) of world block w.
    template <class T>
    T at(const HostOutput& out, std::size_t w, std::size_t x, std::size_t y, std::size_t c = 0) {
        // The shape is worlds, height, width, channels. In a tile 24 wide with one channel, pixel
        // (3, 2) is element 2 * 24 + 3 = 51 of its block.
        return out.values<T>()[w * out.world_stride() + (y * out.shape[2] + x) * out.shape[3] + c];
    }
    /// Block w holds the distance from the camera to its slab's top in the
    /// middle and the background at the corners.
    void expect_slab(const HostOutput& out, std::size_t w, float height, const char* where) {
        // For a tile of 8 the samples are at 2, 4 and 5, well inside the slab, so its edges do not
        // disturb the comparison.
        const std::size_t tile = out.shape[1], mid = tile / 2;
        const float expected = kCameraHeight - height - kSlabHalfHeight;
        for (const std::size_t x : {mid - 2, mid, mid + 1}) {
            for (const std::size_t y : {mid - 2, mid, mid + 1}) {
                EXPECT_NEAR(at<float>(out, w, x, y), expected, 1e-3f) << where << ": world " << w << " (" << x << ", " << y << ")";
            }
        }
        // The slab does not reach the corner, and depth without geometry reads as infinity.
        EXPECT_TRUE(std::isinf(at<float>(out, w, 0, 0))) << where << ": world " << w;
    }
    void expect_background(const HostOutput& out, std::size_t w) {
        const auto values = out.values<float>().subspan(w * out.world_stride(), out.world_stride());
        for (const float v : values) ASSERT_TRUE(std::isinf(v)) << "world " << w;
    }
};

// Five worlds are drawn in a grid of 3 x 3, yet the host shape has five blocks: the four spare
// tiles are not passed on.
TEST_F(ReadbackTest, DepthBlockKIsWorldK) {
    const std::vector<float> heights{0.0f, 0.5f, 1.0f, 1.5f, 2.0f};
    spawn_slabs(heights, 16, BatchRenderMode::LinearUnnormalizedDepth);
    frames(3);
    const HostOutput& out = output();
    EXPECT_EQ(out.shape, (std::array<std::size_t, 4>{5, 16, 16, 1}));
    EXPECT_EQ(out.element_type, ElementType::f32);
    for (std::size_t w = 0; w < heights.size(); ++w) expect_slab(out, w, heights[w], "five worlds");
    // Equal generations show that the host copy belongs to the current build.
    EXPECT_EQ(host().generation, outputs().generation);
    EXPECT_GT(host().frame, 0u);
}

struct TileSize {
    std::uint32_t width, height;
    // GoogleTest finds this friend through the argument's type and uses it to print the parameter
    // in failure messages.
    friend void PrintTo(const TileSize& size, std::ostream* out) { *out << size.width << " x " << size.height; }
};

class TileShapeTest : public ReadbackTest, public ::testing::WithParamInterface<TileSize> {};

TEST_P(TileShapeTest, EachWorldsBlockIsItsOwnWorldInATileOfTheRequestedSize) {
    // World w holds one pad, at a place and height of its own: a block read
    // with the wrong world, row length or aspect misses it.
    const auto [width, height] = GetParam();
    constexpr std::size_t kWorlds = 4;
    const auto pad = mesh(rr::Mesh::cuboid(0.5f, 2 * kSlabHalfHeight, 0.5f));
    const auto place = [](std::size_t w) {
        const auto k = static_cast<float>(w);
        // World 0's pad is at (-0.9, 0, -0.7) and world 3's at (0.9, 0.75, 0.7), so no two pads
        // share an x position or a height.
        return Eigen::Vector3f(-0.9f + 0.6f * k, 0.25f * k, w % 2 == 0 ? -0.7f : 0.7f);
    };
    for (std::size_t w = 0; w < kWorlds; ++w) {
        spawn_camera_copy(w, 0, width, height, BatchRenderMode::LinearUnnormalizedDepth, looking_down({0, kCameraHeight, 0}));
        spawn_mesh_copy(w, 0, pad, app::Transform::from_translation(place(w)));
    }
    frames(3);
    const HostOutput& out = output();
    ASSERT_EQ(out.shape, (std::array<std::size_t, 4>{kWorlds, height, width, 1}));
    ASSERT_EQ(out.bytes.size(), kWorlds * width * height * 4);
    for (std::size_t w = 0; w < kWorlds; ++w) {
        // Each block is probed at the places of all four pads: its own must show the right depth,
        // the other three must be background. That way a block holding a neighbour's pixels fails
        // as well as an empty one.
        for (std::size_t other = 0; other < kWorlds; ++other) {
            const Eigen::Vector3f p = place(other);
            const float top = p.y() + kSlabHalfHeight;
            // The other pad's own height goes into the projection, so the probe hits the exact
            // pixel where that pad would appear.
            const auto [x, y] = pixel_of(p.x(), p.z(), top, width, height);
            const float depth = at<float>(out, w, x, y);
            if (other == w) {
                EXPECT_NEAR(depth, kCameraHeight - top, 1e-3f) << "world " << w << " at (" << x << ", " << y << ")";
            } else {
                EXPECT_TRUE(std::isinf(depth)) << "world " << w << " shows world " << other << "'s pad: " << depth;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, TileShapeTest, ::testing::Values(TileSize{128, 96}, TileSize{32, 32}, TileSize{24, 40}),
                         [](const ::testing::TestParamInfo<TileSize>& info) {
                             // Test names may hold letters, digits and underscores, so the size is
                             // written as 128x96 and not in the spaced form of PrintTo.
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

TEST_F(ReadbackTest, AMovedCopyIsDrawnWhereItIsInTheSameUpdate) {
    spawn_slabs({0.0f, 0.0f}, 8, BatchRenderMode::LinearUnnormalizedDepth);
    frames(3);
    for (auto [marker, transform] : world().query<const BatchableMesh, app::Transform>()) {
        // Writing the source transform is enough: the batched pose is refreshed from it during the
        // next update, without a rebuild.
        if (marker.world_index == 1) transform.write().translation.y() = 1.0f;
    }
    // A single frame has to move the copy, draw it and bring the result to the host. World 0 is
    // checked too, since it must not move along.
    frames(1);
    expect_slab(output(), 0, 0.0f, "after the move");
    expect_slab(output(), 1, 1.0f, "after the move");
}

TEST_F(ReadbackTest, AWorldWithoutACopyStaysBackgroundAndLeavesTheOthersInPlace) {
    // World 1 has a camera and no slab. Its block must be entirely background, and world 2 must
    // not slide into its place.
    spawn_slabs({0.5f, std::nanf(""), 1.5f}, 8, BatchRenderMode::LinearUnnormalizedDepth);
    frames(3);
    expect_slab(output(), 0, 0.5f, "missing copy");
    expect_background(output(), 1);
    expect_slab(output(), 2, 1.5f, "missing copy");
}

TEST_F(ReadbackTest, AWorldWithoutACameraCopyGetsAnEmptyView) {
    const auto slab = mesh(rr::Mesh::cuboid(2, 2 * kSlabHalfHeight, 2));
    const float heights[] = {0.5f, 1.0f, 1.5f};
    for (std::size_t w = 0; w < 3; ++w) {
        // Here world 1 has a slab and no camera, so the background checked below comes from the
        // empty view and not from a lack of geometry.
        if (w != 1) spawn_camera_copy(w, 0, 8, 8, BatchRenderMode::LinearUnnormalizedDepth, looking_down({0, kCameraHeight, 0}));
        spawn_mesh_copy(w, 0, slab, app::Transform::from_xyz(0, heights[w], 0));
    }
    frames(3);
    expect_slab(output(), 0, 0.5f, "missing camera");
    expect_background(output(), 1);
    expect_slab(output(), 2, 1.5f, "missing camera");
}

// The grid shrinks from three tiles a side to two. The slab at height 1.0 disappears and the
// worlds after it move down one block, which the list of remaining heights spells out.
TEST_F(ReadbackTest, RemovingAWorldRebuildsWithTheRemainingWorldsInOrder) {
    spawn_slabs({0.5f, 1.0f, 1.5f, 2.0f, 0.0f}, 8, BatchRenderMode::LinearUnnormalizedDepth);
    frames(3);
    world().trigger(event::RemoveOneWorldEvent{1});
    frames(3);
    EXPECT_EQ(outputs().images[0].tiles_per_side, 2u);
    EXPECT_EQ(output().shape[0], 4u);
    const std::vector<float> remaining{0.5f, 1.5f, 2.0f, 0.0f};
    for (std::size_t w = 0; w < remaining.size(); ++w) expect_slab(output(), w, remaining[w], "after removal");
}

TEST_F(ReadbackTest, SegmentationBlocksHoldTheirWorldsIdsAndTheSphereArea) {
    // World k holds only object k: a unit sphere under the camera.
    constexpr std::uint32_t kTile = 64;
    // The fine tessellation keeps the polygon outline close to a true circle, which the area check
    // below relies on.
    const auto sphere = mesh(rr::Mesh::uv_sphere(1.0f, 128, 64));
    for (std::size_t w = 0; w < 3; ++w) {
        spawn_camera_copy(w, 0, kTile, kTile, BatchRenderMode::Segmentation, looking_down({0, kCameraHeight, 0}));
        spawn_mesh_copy(w, w, sphere, app::Transform());
    }
    frames(3);
    const HostOutput& out = output();
    EXPECT_EQ(out.element_type, ElementType::u32);
    EXPECT_EQ(out.shape, (std::array<std::size_t, 4>{3, kTile, kTile, 1}));
    // The outline of a sphere seen from distance d lies at the angle asin(r / d), here asin(0.2),
    // which is wider than r / d taken through the centre. Dividing by the tangent of half the
    // field of view and scaling by half the tile gives pixels.
    const float radius_px = std::tan(std::asin(1.0f / kCameraHeight)) / std::tan(0.5f * rr::PerspectiveProjection{}.fov) * (kTile / 2.0f);
    const float area = 3.14159265f * radius_px * radius_px;
    for (std::size_t w = 0; w < 3; ++w) {
        std::size_t own = 0, other = 0;
        for (const std::uint32_t id : out.values<std::uint32_t>().subspan(w * out.world_stride(), out.world_stride())) {
            // World w shows object w, whose pixels hold w + 1. Any other non-zero id would be
            // another world's object leaking into this block.
            own += id == w + 1 ? 1 : 0;
            other += id != 0 && id != w + 1 ? 1 : 0;
        }
        EXPECT_NEAR(static_cast<float>(own), area, 0.02f * area) << "world " << w;
        EXPECT_EQ(other, 0u) << "world " << w;
    }
}

// The nth spawn of the object in each world shares the nth bundle row, so six copies make three
// batched meshes and not six. The three rows carry the same id, 1 for object 0, whichever pad a
// pixel shows.
TEST_F(ReadbackTest, EveryBundleOfAGeometryAppearsWithTheObjectsId) {
    // Object 0 is one geometry of three meshes (three material bundles).
    constexpr std::uint32_t kTile = 32;
    const auto pad = mesh(rr::Mesh::cuboid(0.6f, 0.2f, 0.6f));
    const float xs[] = {-1.2f, 0.0f, 1.2f};
    for (std::size_t w = 0; w < 2; ++w) {
        spawn_camera_copy(w, 0, kTile, kTile, BatchRenderMode::Segmentation, looking_down({0, kCameraHeight, 0}));
        for (const float x : xs) spawn_mesh_copy(w, 0, pad, app::Transform::from_xyz(x, 0, 0));
    }
    frames(3);
    EXPECT_EQ(world().resource<types::BatchedWorld>().meshes.size(), 3u);
    for (std::size_t w = 0; w < 2; ++w) {
        for (const float x : xs) {
            // The pad is 0.2 high and centred at zero, so the surface the camera sees is at 0.1.
            const auto [px, py] = pixel_of(x, 0, 0.1f, kTile, kTile);
            EXPECT_EQ(at<std::uint32_t>(output(), w, px, py), 1u) << "world " << w << ", pad at x " << x;
        }
        EXPECT_EQ(at<std::uint32_t>(output(), w, 0, 0), 0u);
    }
}

TEST_F(ReadbackTest, RgbDepthHoldsTheColourWithoutGammaConversionThenTheDepth) {
    // A batched mesh has one material: world w shows object w in its own colour.
    const std::vector<Eigen::Vector3f> colors{{0.8f, 0.2f, 0.05f}, {0.1f, 0.6f, 0.3f}};
    const float heights[] = {0.0f, 1.0f};
    const auto slab = mesh(rr::Mesh::cuboid(2, 2 * kSlabHalfHeight, 2));
    for (std::size_t w = 0; w < 2; ++w) {
        spawn_camera_copy(w, 0, 8, 8, BatchRenderMode::RgbDepth, looking_down({0, kCameraHeight, 0}));
        // Using w as the object index gives each colour a batched mesh of its own, as copies that
        // share one would also share its material.
        spawn_mesh_copy(w, w, slab, app::Transform::from_xyz(0, heights[w], 0), 0, material(colors[w]));
    }
    frames(3);
    const HostOutput& out = output();
    EXPECT_EQ(out.shape, (std::array<std::size_t, 4>{2, 8, 8, 4}));
    for (std::size_t w = 0; w < 2; ++w) {
        // The colour target has 8 bits per channel, so the values are expected in steps of 1 / 255
        // and the tolerance allows one and a half steps.
        for (std::size_t c = 0; c < 3; ++c) EXPECT_NEAR(at<float>(out, w, 4, 4, c), srgb(colors[w][c]), 1.5f / 255) << w << ", " << c;
        EXPECT_NEAR(at<float>(out, w, 4, 4, 3), kCameraHeight - heights[w] - kSlabHalfHeight, 1e-3f);
        EXPECT_TRUE(std::isinf(at<float>(out, w, 0, 0, 3)));
    }
}

TEST_F(ReadbackTest, RgbAndRgbaHoldTheColourChannelsOfTheirMode) {
    const Eigen::Vector3f color(0.3f, 0.7f, 0.15f);
    const auto slab = mesh(rr::Mesh::cuboid(2, 2 * kSlabHalfHeight, 2));
    spawn_camera_copy(0, 0, 8, 8, BatchRenderMode::Rgb, looking_down({0, kCameraHeight, 0}));
    // Both cameras belong to world 0 and have the same pose, so the two outputs must agree on
    // colour and differ in their channel count.
    spawn_camera_copy(0, 1, 8, 8, BatchRenderMode::Rgba, looking_down({0, kCameraHeight, 0}));
    spawn_mesh_copy(0, 0, slab, app::Transform(), 0, material(color));
    frames(3);
    ASSERT_EQ(host().outputs.size(), 2u);
    EXPECT_EQ(output(0).shape, (std::array<std::size_t, 4>{1, 8, 8, 3}));
    EXPECT_EQ(output(1).shape, (std::array<std::size_t, 4>{1, 8, 8, 4}));
    for (std::size_t record = 0; record < 2; ++record) {
        for (std::size_t c = 0; c < 3; ++c) EXPECT_NEAR(at<float>(output(record), 0, 4, 4, c), srgb(color[c]), 1.5f / 255) << record << ", " << c;
    }
    // The middle pixel is on the opaque slab, so its alpha is one.
    EXPECT_FLOAT_EQ(at<float>(output(1), 0, 4, 4, 3), 1.0f);
}

// Turns the host copy off and reads the GPU buffer directly. The scene does not change in between,
// so the bytes must match those kept from the earlier frames.
TEST_F(ReadbackTest, WithoutReadBackTheStorageBuffersHoldTheSameValues) {
    spawn_slabs({0.25f, 0.75f}, 8, BatchRenderMode::LinearUnnormalizedDepth);
    frames(3);
    // The bytes are copied out so that the comparison does not depend on what later frames do to
    // the host output.
    const std::vector<std::byte> host_bytes(output().bytes.begin(), output().bytes.end());
    world().insert_resource(linearization::CpuReadBack{false});
    frames(1);
    const auto& storage = world().resource<linearization::ComputeStorageBuffer>();
    ASSERT_EQ(storage.buffers.size(), 1u);
    // The buffer is sized for the whole 16 x 16 grid, 1024 bytes, while two worlds of 8 x 8 fill
    // the first 512. Those are the bytes read and compared below.
    EXPECT_EQ(storage.buffers[0].size, 16u * 16 * 4);
    auto bytes = context->read_buffer(storage.buffers[0].buffer, 0, host_bytes.size());
    ASSERT_TRUE(bytes.ok());
    EXPECT_EQ(bytes.value(), host_bytes);
    // The same generation keeps its buffers; a rebuild makes new ones.
    const std::uint64_t id = storage.buffers[0].buffer.id();
    frames(2);
    EXPECT_EQ(world().resource<linearization::ComputeStorageBuffer>().buffers[0].buffer.id(), id);
    world().trigger(event::RemoveOneWorldEvent{0});
    frames(1);
    EXPECT_NE(world().resource<linearization::ComputeStorageBuffer>().buffers[0].buffer.id(), id);
}

TEST_F(ReadbackTest, AReadBackBufferTooSmallForItsOutputIsNotWritten) {
    spawn_slabs({0.25f}, 8, BatchRenderMode::LinearUnnormalizedDepth);
    // The outputs must exist before the undersized buffer replaces the regular read-back buffers.
    frames(2);
    vorrik_log::testing::LogCapture log("batch_render");
    rr::ShaderStorageBuffer small;
    // One float short: 252 bytes where an 8 x 8 depth output needs 256. The fill value 7 serves as
    // a marker for untouched memory.
    small.data.assign(8 * 8 * 4 - 4, std::uint8_t{7});
    const auto handle = assets<rr::ShaderStorageBuffer>().add(std::move(small));
    world().insert_resource(linearization::ComputeReadbackBuffers{{handle}});
    frames(1);
    EXPECT_THAT(log.messages(), ::testing::ElementsAre(::testing::HasSubstr(
                                    "read-back buffer 0 is missing or smaller than batch output 0 (256 bytes); it is not written")));
    auto& store = world().resource_mut<rr::RenderAssets>().bypass_change_detection();
    const gpu::Buffer* buffer = store.storage_buffer(world().resource<app::Assets<rr::ShaderStorageBuffer>>(), handle.id());
    ASSERT_NE(buffer, nullptr);
    auto bytes = context->read_buffer(*buffer, 0, buffer->size());
    ASSERT_TRUE(bytes.ok());
    // Checking the whole buffer rules out a partial write of the part that would have fitted.
    for (const std::byte b : bytes.value()) ASSERT_EQ(b, std::byte{7});
}

TEST_F(ReadbackTest, AfterAFailedBuildTheLastOutputsKeepBeingLinearisedFromLiveImages) {
    spawn_slabs({0.5f, 1.0f}, 8, BatchRenderMode::LinearUnnormalizedDepth);
    frames(3);
    const std::vector<std::byte> before(output().bytes.begin(), output().bytes.end());
    // The frame number is kept because the bytes alone could not tell a fresh copy from an old
    // one.
    const std::uint64_t frame = host().frame;
    // A second logical camera with no size makes the next build fail, although the first camera
    // and the slabs are unchanged.
    spawn_camera_copy(0, 1, 0, 0, BatchRenderMode::Rgb, looking_down({0, kCameraHeight, 0}));
    frames(4);
    EXPECT_EQ(outputs().world_count, 0u);
    // The outputs are cleared, yet the frame number has advanced, so linearisation is still
    // running on the images of the last good build and gives the same bytes.
    EXPECT_GT(host().frame, frame);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), output().bytes.begin(), output().bytes.end()));
}

}  // namespace
}  // namespace batch_render::testing
