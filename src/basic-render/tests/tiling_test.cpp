/*
 * Checks how a batch camera divides its target into tiles and which world lands in which tile. The
 * first test looks at the computed grid alone; the others render segmentation images and search
 * them tile by tile. View w fills tile w, counted row by row from the top left, and each mesh's
 * transform w places it in world w. Ids in the image are tag + 1, with 0 where nothing was drawn.
 */
#include "batch_fixture.hpp"

namespace basic_render {
namespace {

using multi_view::camera::BatchedCamera;
using overrides::CameraRenderMode;
using testing::BatchTest;

// Tile sizes come from whole-number division: 1000 / 3 gives 333 with one column over, and 10 / 3
// gives 3 with one row over. Origins are multiples of that size, so the leftover lies at the right
// or bottom edge.
TEST(BatchedCamera, TilesAreEqualRowMajorFromTheTopLeftAndTheRemainderBelongsToNone) {
    struct Case {
        std::uint32_t columns, rows, width, height;
        std::pair<std::uint32_t, std::uint32_t> size;
        std::vector<multi_view::camera::TileOrigin> origins;
    };
    const Case cases[] = {
        {3, 3, 1000, 600, {333, 200}, {{0, 0}, {333, 0}, {666, 0}, {0, 200}, {333, 200}, {666, 200}, {0, 400}, {333, 400}, {666, 400}}},
        {2, 1, 64, 48, {32, 48}, {{0, 0}, {32, 0}}},
        {1, 3, 10, 10, {10, 3}, {{0, 0}, {0, 3}, {0, 6}}},
    };
    for (const Case& c : cases) {
        const BatchedCamera camera = BatchedCamera::create(c.columns, c.rows, c.width, c.height, {});
        EXPECT_EQ(camera.physical_size, c.size);
        EXPECT_EQ(camera.physical_positions, c.origins);
        EXPECT_EQ(camera.grid, std::make_pair(c.columns, c.rows));
        EXPECT_FALSE(camera.projection_override.has_value());
    }
    // A grid with no columns or no rows has no tile size, so creation throws.
    EXPECT_THROW(BatchedCamera::create(0, 3, 64, 64, {}), vorrik_utils::Error);
    EXPECT_THROW(BatchedCamera::create(3, 0, 64, 64, {}), vorrik_utils::Error);
}

// Five worlds on a 3 x 3 grid, each with its sphere elsewhere: every tile
// shows its own world's sphere where that world's camera projects it; a box
// of world 0 reaching far to the right stays inside tile 0, and the tiles
// without a world stay clear.
TEST_F(BatchTest, EachTileShowsItsOwnWorldAndNothingCrossesATileEdge) {
    constexpr std::uint32_t size = 96, tile = 32, worlds = 5;
    const app::Transform eye = app::Transform::from_xyz(0.0f, 0.0f, 4.0f);
    std::vector<app::Transform> spheres;
    // The x positions run from -0.6 to 0.6 in steps of 0.3 while y alternates, so a tile showing a
    // neighbouring world would have its sphere in the wrong place.
    for (std::uint32_t i = 0; i < worlds; ++i) spheres.push_back(app::Transform::from_xyz(-0.6f + 0.3f * i, i % 2 == 0 ? 0.25f : -0.2f, 0.0f));
    spawn_batched_mesh(mesh(rr::Mesh::uv_sphere(0.5f, 64, 32)), spheres, 0);
    // World 0 only: a long bar from the middle of its view to far outside it.
    spawn_batched_mesh(mesh(rr::Mesh::cuboid(20.0f, 0.1f, 0.1f)), {app::Transform::from_xyz(10.0f, -0.6f, 0.0f)}, 9);
    Products products;
    const app::Entity camera = spawn_batch_camera(CameraRenderMode::Segmentation, size, size, 3, 3,
                                                  std::vector<Eigen::Matrix4f>(worlds, testing::view_from_world(eye)), products);
    app.update();
    const std::vector<std::uint32_t> ids = read<std::uint32_t>(products.target);
    ASSERT_EQ(ids.size(), std::size_t{size} * size);

    const auto* extracted = world().get<multi_view::camera::ExtractedBatchCamera>(camera);
    ASSERT_NE(extracted, nullptr);
    EXPECT_EQ(extracted->count, worlds);
    // The scene count follows the 3 x 3 = 9 tiles, whereas the extracted count above follows the 5
    // views.
    EXPECT_EQ(world().resource<multi_view::types::BatchSceneCount>().value, 9u);
    for (std::uint32_t t = 0; t < 9; ++t) {
        // Tile 4, for instance, is column 1 and row 1, so it starts at pixel (32, 32).
        const std::uint32_t x0 = (t % 3) * tile, y0 = (t / 3) * tile;
        double sx = 0, sy = 0;
        std::size_t sphere = 0, bar = 0, other = 0;
        for (std::uint32_t y = y0; y < y0 + tile; ++y) {
            for (std::uint32_t x = x0; x < x0 + tile; ++x) {
                const std::uint32_t id = ids[y * size + x];
                if (id == 1) {
                    // Sums pixel centres, hence the half; divided by the count, they give the
                    // centroid of the disc in target pixels.
                    sx += x + 0.5;
                    sy += y + 0.5;
                    ++sphere;
                } else if (id == 10) {
                    ++bar;
                } else if (id != 0) {
                    ++other;
                }
            }
        }
        EXPECT_EQ(other, 0u) << "tile " << t;
        EXPECT_EQ(bar > 0, t == 0) << "tile " << t;
        // Tiles 5 to 8 have no view, and there is neither a transform nor a matrix to index for
        // them, so the loop must stop here.
        if (t >= worlds) {
            EXPECT_EQ(sphere, 0u) << "tile " << t;
            continue;
        }
        // Has to come before the centroid is computed, since it also rules out a division by zero.
        ASSERT_GT(sphere, 20u) << "tile " << t;
        // Projects the sphere's centre with the matrix extracted for this tile. After the divide
        // by w, -1 to 1 maps to the tile's 32 pixels, so 0 lands on x0 + 16. The y axis is flipped
        // because image rows run downwards.
        const Eigen::Vector4f clip = extracted->clip_from_worlds[t] * Eigen::Vector4f(spheres[t].translation.x(), spheres[t].translation.y(), 0.0f, 1.0f);
        const double px = x0 + (clip.x() / clip.w() + 1.0) * 0.5 * tile;
        const double py = y0 + (1.0 - clip.y() / clip.w()) * 0.5 * tile;
        EXPECT_NEAR(sx / sphere, px, 0.5) << "tile " << t;
        EXPECT_NEAR(sy / sphere, py, 0.5) << "tile " << t;
    }
}

// Three tiles of 333 cover columns 0 to 998 and leave 999 to none. Column 998 must therefore show
// the wall in each row (tag 2, id 3), while 999 keeps the background 0. The height divides evenly,
// 600 / 3 = 200, so no row is left over.
TEST_F(BatchTest, ATargetThatTheGridDoesNotDivideLeavesItsLastColumnUntouched) {
    constexpr std::uint32_t width = 1000, height = 600;
    const app::Transform eye = app::Transform::from_xyz(0.0f, 0.0f, 1.0f);
    // A wall that fills every view.
    app::Transform wall;
    wall.rotation = Eigen::Quaternionf::FromTwoVectors(Eigen::Vector3f::UnitY(), Eigen::Vector3f::UnitZ());
    spawn_batched_mesh(mesh(rr::Mesh::plane(50.0f)), std::vector<app::Transform>(9, wall), 2);
    Products products;
    spawn_batch_camera(CameraRenderMode::Segmentation, width, height, 3, 3, std::vector<Eigen::Matrix4f>(9, testing::view_from_world(eye)), products);
    app.update();
    const std::vector<std::uint32_t> ids = read<std::uint32_t>(products.target);
    ASSERT_EQ(ids.size(), std::size_t{width} * height);
    for (std::uint32_t y = 0; y < height; ++y) {
        ASSERT_EQ(ids[y * width + 998], 3u) << y;
        ASSERT_EQ(ids[y * width + 999], 0u) << y;
    }
}

// More views than tiles would write outside the grid: the camera is
// refused for the frame and draws nothing. Meshes with fewer transforms
// than views are drawn only in the worlds they have; transforms beyond the
// tile count are never read.
TEST_F(BatchTest, TooManyViewsAreRefusedAndShortOrLongTransformListsAreClamped) {
    constexpr std::uint32_t size = 64;
    const app::Transform eye = app::Transform::from_xyz(0.0f, 0.0f, 4.0f);
    const auto sphere = mesh(rr::Mesh::uv_sphere(0.5f, 32, 16));
    spawn_batched_mesh(sphere, std::vector<app::Transform>(9, app::Transform()), 0);   // more transforms than the 4 tiles
    spawn_batched_mesh(sphere, {app::Transform::from_xyz(1.0f, 0.0f, 0.0f)}, 5);      // world 0 only
    Products refused, drawn;
    // Five views for four tiles: this camera is refused, and the next one, drawn in the same
    // frame, must not be affected.
    spawn_batch_camera(CameraRenderMode::Segmentation, size, size, 2, 2, std::vector<Eigen::Matrix4f>(5, testing::view_from_world(eye)), refused);
    // Three views for four tiles, so tile 3 has no view even though the first mesh has a transform
    // for it.
    spawn_batch_camera(CameraRenderMode::Segmentation, size, size, 2, 2, std::vector<Eigen::Matrix4f>(3, testing::view_from_world(eye)), drawn);
    app.update();
    const std::vector<std::uint32_t> none = read<std::uint32_t>(refused.target);
    EXPECT_TRUE(std::all_of(none.begin(), none.end(), [](std::uint32_t id) { return id == 0; }));
    const std::vector<std::uint32_t> ids = read<std::uint32_t>(drawn.target);
    // Tells whether an id occurs anywhere in tile t of the 2 x 2 grid; the literal 32 is size / 2.
    const auto tile_has = [&](std::uint32_t t, std::uint32_t value) {
        const std::uint32_t x0 = (t % 2) * 32, y0 = (t / 2) * 32;
        for (std::uint32_t y = y0; y < y0 + 32; ++y) {
            for (std::uint32_t x = x0; x < x0 + 32; ++x) {
                if (ids[y * size + x] == value) return true;
            }
        }
        return false;
    };
    // Id 1 (tag 0) is expected in the three tiles with a view, and id 6 (tag 5) in tile 0 alone.
    // In world 0 the two spheres of radius 0.5 sit one unit apart, so neither hides the other.
    const bool first[] = {true, true, true, false}, second[] = {true, false, false, false};
    for (std::uint32_t t = 0; t < 4; ++t) {
        EXPECT_EQ(tile_has(t, 1), first[t]) << "tile " << t;
        EXPECT_EQ(tile_has(t, 6), second[t]) << "tile " << t;
    }
}

}  // namespace
}  // namespace basic_render
