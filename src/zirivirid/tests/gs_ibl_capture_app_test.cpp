// The baker's capture application: the camera pose of each face, and whole
// runs through the face screenshots and the real bake of a cloud whose one
// splat is too faint to draw, so each face shows the clear colour.

#include <zirivirid/gs_ibl_baker/capture_app.hpp>
#include <zirivirid/gs_ibl_baker/run.hpp>

#include <render_platform/app/main_schedule.hpp>
#include <render_platform/render/camera.hpp>
#include <render_platform/render/view_draws.hpp>
#include <splat_render/cloud_files.hpp>
#include <test_support/scratch_directory.hpp>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <fstream>
#include <set>

namespace zirivirid::gs_ibl_baker::imp {
namespace {

namespace fs = std::filesystem;
namespace rp = render_platform::app;
namespace rr = render_platform::render;

TEST(CaptureCamera, LooksAlongEachFaceWithTheFacesRightAndUp) {
    // Three different, non-zero components, so a swapped axis, a lost sign or a pose left at the
    // origin would show.
    const Eigen::Vector3f center(1, -2, 3);
    for (std::size_t f = 0; f < 6; ++f) {
        const FaceFrame& frame = face_frames()[f];
        SCOPED_TRACE(frame.stem);
        // The face number serves as both the index into `face_frames()` and the `FaceIndex`, so
        // the two must keep the same order.
        const rp::Transform pose = compute_transform(static_cast<FaceIndex>(f), center);
        EXPECT_EQ(pose.translation, center);
        EXPECT_EQ(pose.scale, Eigen::Vector3f::Ones());
        // The camera looks along its -Z, with +X right and +Y up.
        EXPECT_TRUE((pose.rotation * -Eigen::Vector3f::UnitZ()).isApprox(frame.direction, 1e-6f));
        EXPECT_TRUE((pose.rotation * Eigen::Vector3f::UnitX()).isApprox(frame.right, 1e-6f));
        EXPECT_TRUE((pose.rotation * Eigen::Vector3f::UnitY()).isApprox(frame.up, 1e-6f));
    }
}

/// A cloud of one splat below the faintest opacity the renderer draws.
void write_faint_cloud(const fs::path& path) {
    // The arrays run in parallel, one entry per splat, except `sh`, which holds three values for
    // it. The file is written in the gcloud format, so the app loads it as it would any cloud.
    splat_render::PlanarGaussian3d cloud;
    cloud.positions = {Eigen::Vector3f(0, 0, 1)};
    cloud.rotations = {Eigen::Quaternionf::Identity()};
    cloud.scales = {Eigen::Vector3f::Constant(0.1f)};
    cloud.opacities = {0.001f};
    cloud.sh = {1, 1, 1};
    const std::vector<std::byte> bytes = splat_render::encode_gcloud(cloud);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Directory iteration has no set order, so the names go into a set to be compared. Folders are
// listed too, but not entered.
std::set<std::string> names_in(const fs::path& directory) {
    std::set<std::string> out;
    for (const auto& entry : fs::directory_iterator(directory)) out.insert(entry.path().filename().string());
    return out;
}

TEST(CaptureApp, ACameraReadiedAtOnceGetsItsSixFacesCapturedAndBaked) {
    // The same run is made without and with debug, since that flag decides which files are left at
    // the end.
    for (const bool debug : {false, true}) {
        SCOPED_TRACE(debug);
        vorrik_utils::testing::ScratchDirectory scratch;
        const fs::path cloud = scratch.path() / "cloud.gcloud";
        write_faint_cloud(cloud);
        const fs::path out = scratch.path() / "out";
        constexpr std::uint32_t kResolution = 8;
        // After the two paths come the capture centre, the face resolution, near, far and the
        // debug flag.
        std::unique_ptr<rp::App> app = build_capture_app(Settings{cloud, out, Eigen::Vector3f(0, 0, 1), kResolution, 0.01f, 1000.0f, debug});
        // Replaces the clear colour before the run starts. Pure blue is used because 0 and 1
        // become the bytes 0 and 255 whether or not sRGB encoding is applied, so the pixels can be
        // compared exactly.
        app->world().insert_resource(rr::ClearColor{Eigen::Vector4f(0, 0, 1, 1)});
        ::testing::internal::CaptureStdout();
        // Takes ownership of the app, so `app` is empty afterwards and the checks rely on the
        // output and the files alone.
        const std::optional<std::string> failure = run_capture(std::move(app));
        const std::string printed = ::testing::internal::GetCapturedStdout();
        ASSERT_FALSE(failure.has_value()) << *failure;

        // The faces in order, then the sampler's own progress and the bake's end.
        std::string captured;
        // Builds the expected lines from `face_frames()`, so the captures must be reported in that
        // order and before any other output.
        for (const FaceFrame& frame : face_frames()) {
            captured += fmt::format("captured {} to {}\n", frame.stem, (out / "capture" / (std::string(frame.stem) + ".png")).string());
        }
        EXPECT_TRUE(printed.starts_with(captured)) << printed;
        EXPECT_TRUE(printed.ends_with(fmt::format("bake complete: {} and {}\n", (out / "diffuse.ktx2").string(), (out / "specular.ktx2").string())))
            << printed;
        for (const char* map : {"diffuse.ktx2", "specular.ktx2"}) EXPECT_GT(fs::file_size(out / map), 0u) << map;
        // Without debug the capture folder and the panorama are gone once the bake ends, and only
        // the two maps remain.
        if (!debug) {
            EXPECT_EQ(names_in(out), (std::set<std::string>{"diffuse.ktx2", "specular.ktx2"}));
            continue;
        }
        EXPECT_EQ(names_in(out), (std::set<std::string>{"capture", "environment.png", "specular.ktx2", "diffuse.ktx2", "specular_brdf_lut.png",
                                                        "diffuse_brdf_lut.png"}));
        std::string unreadable;
        const std::optional<RgbImage> panorama = decode_rgb(out / "environment.png", unreadable);
        ASSERT_TRUE(panorama.has_value()) << unreadable;
        // The panorama is four faces wide and two high: 32 x 16 for faces of 8 pixels.
        EXPECT_EQ(std::pair(panorama->width, panorama->height), std::pair(4 * kResolution, 2 * kResolution));
        std::size_t not_blue = 0;
        // Steps one RGB pixel at a time, and each pixel that is not exactly (0, 0, 255) adds 1.
        // Counting them gives one failure with a total in place of one for every pixel.
        for (std::size_t i = 0; i < panorama->bytes.size(); i += 3) {
            not_blue += panorama->bytes[i] != 0 || panorama->bytes[i + 1] != 0 || panorama->bytes[i + 2] != 255;
        }
        EXPECT_EQ(not_blue, 0u) << "every face shows the clear colour";
    }
}

TEST(CaptureApp, EachFaceShowsTheSplatsItLooksAt) {
    vorrik_utils::testing::ScratchDirectory scratch;
    splat_render::PlanarGaussian3d cloud;
    // Red splats fill the +X face, blue ones the -X face.
    for (const float side : {1.0f, -1.0f}) {
        // Seven by seven positions, 49 splats a side, on a plane 2 away from the camera. A cube
        // face sees from -2 to 2 at that distance, so a grid from -3 to 3 covers it past the
        // edges, and a scale of 0.6 at a spacing of 1 makes neighbours overlap.
        for (float a = -3; a <= 3; a += 1) {
            for (float b = -3; b <= 3; b += 1) {
                cloud.positions.emplace_back(2 * side, a, b);
                cloud.rotations.push_back(Eigen::Quaternionf::Identity());
                cloud.scales.push_back(Eigen::Vector3f::Constant(0.6f));
                cloud.opacities.push_back(0.999f);
                const float red = side > 0 ? 1.0f : 0.0f;
                // Inverts colour = 0.5 + 0.2820948 * coefficient for red, green and blue. On the
                // +X side that gives about 1.77, -1.77 and -1.77, which is (1, 0, 0); on the other
                // side red and blue change places.
                cloud.sh.insert(cloud.sh.end(), {(red - 0.5f) / 0.2820948f, -0.5f / 0.2820948f, (1 - red - 0.5f) / 0.2820948f});
            }
        }
    }
    const fs::path path = scratch.path() / "cloud.gcloud";
    const std::vector<std::byte> bytes = splat_render::encode_gcloud(cloud);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    const fs::path out = scratch.path() / "out";
    // The centre is the origin, midway between the two walls. Debug is on so that the face images
    // are still there to be read after the run.
    const std::unique_ptr<rp::App> app = build_capture_app(Settings{path, out, Eigen::Vector3f::Zero(), 16, 0.01f, 1000.0f, true});
    ::testing::internal::CaptureStdout();
    // Runs the app in place and does not hand it to `run_capture`, so `CaptureState` can still be
    // read for the failure text.
    const rp::AppExit exit = app->run();
    ::testing::internal::GetCapturedStdout();
    ASSERT_TRUE(exit.is_success()) << app->world().resource<CaptureState>().failure.value_or("");
    for (const auto& [face, red] : {std::pair{"pos_x", true}, std::pair{"neg_x", false}}) {
        std::string failure;
        const std::optional<RgbImage> image = decode_rgb(out / "capture" / (std::string(face) + ".png"), failure);
        ASSERT_TRUE(image.has_value()) << failure;
        // Byte offset of the pixel at row 8, column 8 of a 16-pixel-wide RGB image: (128 + 8) * 3
        // = 408. Red is at that offset and blue 2 bytes on.
        const std::size_t centre = (8 * 16 + 8) * 3;
        // The limits leave room for splats that are not fully opaque, while a swap of the two
        // faces would still fail both checks.
        EXPECT_GT(image->bytes[centre + (red ? 0 : 2)], 200) << face;
        EXPECT_LT(image->bytes[centre + (red ? 2 : 0)], 40) << face;
    }
}

TEST(CaptureApp, EachFailureEndsTheRunWithItsTextOnStandardError) {
    enum class Renderer { Drawing, NeverReady };
    // Each case breaks one thing and leaves the rest in working order, so the failure text can be
    // traced to that cause.
    const struct {
        const char* name;
        bool cloud_exists;
        bool out_is_a_file;
        Renderer renderer;
        std::string failure;  // a prefix
    } cases[] = {
        {"a camera never readied", true, false, Renderer::NeverReady, "timed out waiting for Gaussian camera warmup"},
        {"a cloud that does not load", false, false, Renderer::Drawing, "failed to load 3DGS asset "},
        {"no capture folder", true, true, Renderer::Drawing, "failed to create capture directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vorrik_utils::testing::ScratchDirectory scratch;
        const fs::path cloud = scratch.path() / "cloud.gcloud";
        if (c.cloud_exists) write_faint_cloud(cloud);
        const fs::path out = scratch.path() / "out";
        // A plain file at the output path means no `capture` folder can be made beneath it.
        if (c.out_is_a_file) std::ofstream(out) << "in the way";
        const std::unique_ptr<rp::App> app = build_capture_app(Settings{cloud, out, Eigen::Vector3f::Zero(), 4, 0.01f, 1000.0f, false});
        // Without the splats' draw nothing readies the camera.
        if (c.renderer == Renderer::NeverReady) app->world().remove_resource<rr::ViewDraws>();
        ::testing::internal::CaptureStderr();
        // Standard error is captured around the run alone; the app stays alive for the state
        // checks below.
        const rp::AppExit exit = app->run();
        const std::string printed = ::testing::internal::GetCapturedStderr();
        EXPECT_TRUE(exit.is_error());
        const std::string failure = app->world().resource<CaptureState>().failure.value_or("<none>");
        EXPECT_TRUE(failure.starts_with(c.failure)) << failure;
        // The failure must be the last line printed, though other messages may come before it.
        EXPECT_TRUE(printed.ends_with(failure + "\n")) << printed;
        // A failed run must be marked done as well, not only one that captured its faces.
        EXPECT_TRUE(app->world().resource<CaptureState>().done);
    }
}

}  // namespace
}  // namespace zirivirid::gs_ibl_baker::imp
