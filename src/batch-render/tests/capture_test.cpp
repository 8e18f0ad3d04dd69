/*
 * Checks the image files written by a capture event. The tests render some frames, trigger the
 * event, decode the files with libpng and compare them with the host read-back or with known ids.
 * The files are read right after the trigger, without another frame.
 */
#include "batch_world_fixture.hpp"

#include <png.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace batch_render::testing {
namespace {
namespace fs = std::filesystem;

// A default value, with zero width and no pixels, stands for a file that could not be read.
struct Png {
    std::uint32_t width = 0, height = 0;
    std::vector<std::uint16_t> values;  // 8-bit channels widened, or 16-bit grey
};

/// `format`: PNG_FORMAT_RGBA or PNG_FORMAT_LINEAR_Y (16-bit values as stored).
Png read_png(const fs::path& path, std::uint32_t format) {
    std::ifstream file(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    Png out;
    // Returning the empty value makes the callers' width assertions fail before they index into
    // the pixels.
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return out;
    image.format = format;
    out.width = image.width;
    out.height = image.height;
    if (format == PNG_FORMAT_LINEAR_Y) {
        out.values.resize(static_cast<std::size_t>(image.width) * image.height);
        // A row stride of zero tells libpng that the rows are packed without padding.
        png_image_finish_read(&image, nullptr, out.values.data(), 0, nullptr);
    } else {
        std::vector<std::uint8_t> rgba(static_cast<std::size_t>(image.width) * image.height * 4);
        png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr);
        out.values.assign(rgba.begin(), rgba.end());
    }
    return out;
}

class CaptureTest : public BatchWorldTest {
protected:
    // The directory goes first, then the base class checks the validation messages. Removing a
    // directory that was never created is not an error.
    void TearDown() override {
        fs::remove_all(directory);
        BatchWorldTest::TearDown();
    }
    // The process id keeps test processes that run at the same time out of each other's files.
    fs::path directory = fs::temp_directory_path() / ("batch_capture_" + std::to_string(::getpid()));
};

TEST_F(CaptureTest, EveryOutputIsSavedInRecordOrderAndMatchesTheReadBackTiles) {
    fs::create_directories(directory);
    const auto slab = mesh(rr::Mesh::cuboid(2, 0.2f, 2));
    const float heights[] = {0.0f, 1.0f};
    for (std::size_t w = 0; w < 2; ++w) {
        // Camera c hangs one unit lower per index and world 1's slab is one unit higher, so
        // mixed-up files or tiles show in the depths: record 0 has 4.9 and 3.9 in the middle,
        // record 1 has 3.9 and 2.9.
        for (std::size_t c = 0; c < 2; ++c) spawn_camera_copy(w, c, 8, 8, BatchRenderMode::RgbDepth, looking_down({0, 5.0f - c, 0}));
        spawn_mesh_copy(w, 0, slab, app::Transform::from_xyz(0, heights[w], 0));
    }
    frames(3);
    world().trigger(event::CaptureImagesEvent{directory});
    const char* names[] = {"screen_shot_color_0.png", "screen_shot_depth_0.png", "screen_shot_color_1.png", "screen_shot_depth_1.png"};
    std::vector<fs::file_time_type> times;
    for (const char* name : names) {
        ASSERT_TRUE(fs::exists(directory / name)) << name;
        times.push_back(fs::last_write_time(directory / name));
    }
    // Equal time stamps pass too, as on a file system with coarse times.
    EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));
    EXPECT_EQ(std::distance(fs::directory_iterator(directory), fs::directory_iterator()), 4);

    for (std::size_t record = 0; record < 2; ++record) {
        const auto& out = host().outputs[record];
        const Png color = read_png(directory / names[2 * record], PNG_FORMAT_RGBA);
        const Png depth = read_png(directory / names[2 * record + 1], PNG_FORMAT_LINEAR_Y);
        ASSERT_EQ(color.width, 16u);
        ASSERT_EQ(depth.width, 16u);
        for (std::size_t w = 0; w < 2; ++w) {
            for (std::size_t y = 0; y < 8; ++y) {
                for (std::size_t x = 0; x < 8; ++x) {
                    // The file is a grid of 2 x 2 tiles while the read-back has one block per
                    // world. Pixel (3, 2) of world 1 is at (11, 2) in the file.
                    const std::size_t px = (w % 2) * 8 + x, py = (w / 2) * 8 + y;
                    const float* pixel = out.values<float>().data() + w * out.world_stride() + (y * 8 + x) * 4;
                    for (std::size_t c = 0; c < 3; ++c) {
                        ASSERT_EQ(color.values[(py * 16 + px) * 4 + c], std::lround(pixel[c] * 255.0f)) << record << ", " << w;
                    }
                    // Depth is saved in thousandths of a unit, so 4.9 becomes 4900, and the
                    // infinite background takes the largest 16-bit value.
                    const double mm = std::isinf(pixel[3]) ? 65535.0 : std::round(pixel[3] * 1000.0);
                    ASSERT_EQ(depth.values[py * 16 + px], mm) << record << ", " << w << " (" << x << ", " << y << ")";
                }
            }
        }
    }
}

TEST_F(CaptureTest, SegmentationIdsAreSavedAsGreyLevels) {
    fs::create_directories(directory);
    spawn_camera_copy(0, 0, 8, 8, BatchRenderMode::Segmentation, looking_down({0, 5, 0}));
    spawn_mesh_copy(0, 6, mesh(rr::Mesh::cuboid(2, 0.2f, 2)), app::Transform());
    frames(3);
    world().trigger(event::CaptureImagesEvent{directory});
    const Png ids = read_png(directory / "screen_shot_color_0.png", PNG_FORMAT_LINEAR_Y);
    ASSERT_EQ(ids.width, 8u);
    // Object 6 appears as 7 at the middle of the tile, because zero is kept for the background
    // seen in the corner.
    EXPECT_EQ(ids.values[4 * 8 + 4], 7u);
    EXPECT_EQ(ids.values[0], 0u);
    EXPECT_FALSE(fs::exists(directory / "screen_shot_depth_0.png"));
}

// No frame has run and nothing was spawned, so the event finds no outputs to save.
TEST_F(CaptureTest, NothingIsWrittenWithoutOutputs) {
    fs::create_directories(directory);
    world().trigger(event::CaptureImagesEvent{directory});
    EXPECT_TRUE(fs::is_empty(directory));
}

}  // namespace
}  // namespace batch_render::testing
