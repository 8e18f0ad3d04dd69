// The baker films a room-like cloud from its centre: each cube face shows
// the wall it looks at, not the floor or ceiling beside the camera.

#include <zirivirid/gs_ibl_baker/capture_app.hpp>

#include <splat_render/cloud_files.hpp>
#include <test_support/scratch_directory.hpp>
#include <test_support/splat_room.hpp>

#include <gtest/gtest.h>

#include <fstream>

namespace zirivirid::gs_ibl_baker::imp {
namespace {

namespace fs = std::filesystem;
namespace rp = render_platform::app;

// Runs the whole capture app on an encoded cloud, then reads the written face images back from
// disk and classifies their pixels by nearest wall colour.
TEST(CaptureApp, EachFaceFromTheCentreOfARoomShowsItsWall) {
    vorrik_utils::testing::ScratchDirectory scratch;
    const fs::path path = scratch.path() / "room.gcloud";
    const std::vector<std::byte> bytes = splat_render::encode_gcloud(splat_render::testing::splat_room());
    // The temporary stream closes at the end of this statement, so the cloud is fully written
    // before the app loads it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    const fs::path out = scratch.path() / "out";
    constexpr std::uint32_t kResolution = 64;
    const std::unique_ptr<rp::App> app = build_capture_app(Settings{path, out, Eigen::Vector3f::Zero(), kResolution, 0.01f, 1000.0f, true});
    ::testing::internal::CaptureStdout();
    const rp::AppExit exit = app->run();
    ::testing::internal::GetCapturedStdout();
    // Stops here on a failed run, with the app's recorded failure as the message, since there
    // would be no images worth decoding.
    ASSERT_TRUE(exit.is_success()) << app->world().resource<CaptureState>().failure.value_or("");

    const auto walls = splat_render::testing::room_walls();
    std::array<Eigen::Vector3f, 6> colors;
    // Kept in the order of walls, so the index from nearest_color can be compared with wall
    // directly.
    for (std::size_t w = 0; w < 6; ++w) colors[w] = walls[w].color;
    for (std::size_t f = 0; f < 6; ++f) {
        const FaceFrame& frame = face_frames()[f];
        // Walls and faces may be ordered differently, so the wall is found by geometry: a centre
        // of (2, 0, 0) halves to (1, 0, 0) and matches the face looking along plus x.
        std::size_t wall = 0;
        while (!(walls[wall].centre / 2.0f).isApprox(frame.direction)) ++wall;
        std::string failure;
        const std::optional<RgbImage> image = decode_rgb(face_path(out, static_cast<FaceIndex>(f)), failure);
        ASSERT_TRUE(image.has_value()) << failure;
        // Inside a border of an eighth of the face, every pixel is its wall's.
        std::size_t others = 0;
        // With 64 pixels a side this runs from 8 to 55, which checks 48 * 48 = 2304 pixels of each
        // face.
        for (std::uint32_t y = kResolution / 8; y < kResolution * 7 / 8; ++y) {
            for (std::uint32_t x = kResolution / 8; x < kResolution * 7 / 8; ++x) {
                // Widening y first keeps the index arithmetic in std::size_t; pixel (8, 8) starts
                // at byte (8 * 64 + 8) * 3 = 1560.
                const std::uint8_t* p = image->bytes.data() + (std::size_t{y} * kResolution + x) * 3;
                others += splat_render::testing::nearest_color(colors, Eigen::Vector3f(p[0], p[1], p[2])) != wall;
            }
        }
        EXPECT_EQ(others, 0u) << frame.stem;
    }
}

}  // namespace
}  // namespace zirivirid::gs_ibl_baker::imp
