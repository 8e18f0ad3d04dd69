// The baker's work after the capture, fed six face images: the panorama,
// the bake hand-off and the clean-up of only what the run wrote.

#include <zirivirid/gs_ibl_baker/capture.hpp>

#include <test_support/scratch_directory.hpp>

#include <fmt/format.h>
#include <vorrik_utils/interrupt.hpp>

#include <gtest/gtest.h>

#include <atomic>

#include <fstream>
#include <set>

namespace zirivirid::gs_ibl_baker::imp {
namespace {

namespace fs = std::filesystem;

/// Face f filled with the colour (10 f + 1, 10 f + 2, 10 f + 3).
std::array<RgbImage, 6> flat_faces(std::uint32_t resolution) {
    std::array<RgbImage, 6> faces;
    // The largest value is 53, for face 5, so the casts to a byte lose nothing. Since each face
    // has its own red value, the tests can name the face behind a pixel from its first byte alone:
    // 41 is 10 * 4 + 1, face 4.
    for (std::uint8_t f = 0; f < 6; ++f) {
        faces[f] = {resolution, resolution, {}};
        for (std::uint32_t i = 0; i < resolution * resolution; ++i) {
            faces[f].bytes.insert(faces[f].bytes.end(), {static_cast<std::uint8_t>(10 * f + 1), static_cast<std::uint8_t>(10 * f + 2),
                                                         static_cast<std::uint8_t>(10 * f + 3)});
        }
    }
    return faces;
}

// The smallest cube gives a panorama 4 pixels wide and 2 high, with no pixel of the four side
// faces in it.
TEST(Panorama, ResolutionOneCopiesTheZFacesIntoItsTwoRows) {
    const RgbImage panorama = assemble_panorama(flat_faces(1), 1);
    ASSERT_EQ(panorama.width, 4u);
    ASSERT_EQ(panorama.height, 2u);
    for (std::uint32_t c = 0; c < 4; ++c) {
        // Three bytes make a pixel and rows follow each other, so the lower row starts at pixel 4.
        // For c = 1 the lower red byte is at (4 + 1) * 3 = 15 and its blue byte at 17; checking
        // both catches swapped channels.
        EXPECT_EQ(panorama.bytes[c * 3], 41) << c;           // pos_z on top
        EXPECT_EQ(panorama.bytes[(4 + c) * 3], 51) << c;     // neg_z below
        EXPECT_EQ(panorama.bytes[(4 + c) * 3 + 2], 53) << c;
    }
}

// At resolution 8 the panorama is 32 by 16. Row 8 is the first below the middle, and columns 8, 16
// and 24 stand at a quarter, a half and three quarters of the width.
TEST(Panorama, TheMiddleLooksDownMinusYAndThreeQuartersAlongPlusX) {
    const RgbImage panorama = assemble_panorama(flat_faces(8), 8);
    const auto at = [&](std::uint32_t c, std::uint32_t r) { return panorama.bytes[(r * panorama.width + c) * 3]; };
    EXPECT_EQ(at(16, 8), 31);  // neg_y
    EXPECT_EQ(at(24, 8), 1);   // pos_x
    EXPECT_EQ(at(8, 8), 11);   // neg_x
    // The first and the last column meet when the panorama wraps around, so both have to show the
    // same face.
    EXPECT_EQ(at(0, 8), 21);   // pos_y at the edges
    EXPECT_EQ(at(31, 8), 21);
}

// The largest absolute component picks the axis and its sign picks the face. In (-1, 1, 1) all
// three tie, so x wins and its minus sign gives NegativeX; in (0.5, -1, 1) only y and z tie, so y
// wins. The last case is all zeros: x wins the tie, and its -0.0 has to count as positive.
TEST(Panorama, TiesGoToXThenYAndSignZeroIsPositive) {
    struct Case {
        Eigen::Vector3f d;
        FaceIndex face;
    };
    const Case cases[] = {
        {{1, 1, 0}, FaceIndex::PositiveX},  {{-1, 1, 1}, FaceIndex::NegativeX}, {{0.5f, -1, 1}, FaceIndex::NegativeY},
        {{0, 1, 1}, FaceIndex::PositiveY},  {{0, 0, -1}, FaceIndex::NegativeZ}, {{0.2f, 0.1f, 0.3f}, FaceIndex::PositiveZ},
        {{-0.0f, 0, 0}, FaceIndex::PositiveX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.d.transpose());
        EXPECT_EQ(face_for(c.d), c.face);
    }
}

// Lists one level only, and a link appears under its own name. Directory order is unspecified, so
// a set makes the comparisons independent of it.
std::set<std::string> names_in(const fs::path& directory) {
    std::set<std::string> out;
    for (const auto& entry : fs::directory_iterator(directory)) out.insert(entry.path().filename().string());
    return out;
}

// The temporary stream is closed at the end of the statement, so the file is complete before the
// next step. The parent directory must exist already, since a stream does not create it.
void touch(const fs::path& path) { std::ofstream(path) << "planted"; }

/// Writes the bake's four files, as the IBL baker does.
Bake fake_bake() {
    return [](const fs::path& panorama, const fs::path& out) {
        // Fixes the order of the stages: the panorama has to be on disk before the bake is called.
        EXPECT_TRUE(fs::exists(panorama));
        for (const char* name : {"specular.ktx2", "diffuse.ktx2", "specular_brdf_lut.png", "diffuse_brdf_lut.png"}) touch(out / name);
        // Diffuse comes first and specular second, the order in which the completion message
        // prints them. The two lookup tables are written but not returned.
        return std::pair{out / "diffuse.ktx2", out / "specular.ktx2"};
    };
}

class BakeFaces : public ::testing::Test {
protected:
    vorrik_utils::testing::ScratchDirectory scratch;
    // Declared after scratch because its initialiser reads scratch. Only the path is made here;
    // tests that do not create the directory rely on bake_faces to do so.
    fs::path out = scratch.path() / "out";
};

TEST_F(BakeFaces, WithoutDebugOnlyTheCubeMapsRemainOfWhatTheRunWrote) {
    fs::create_directories(out);
    fs::create_directories(scratch.path() / "elsewhere");
    touch(scratch.path() / "elsewhere" / "keep.txt");
    // These files and the link below are there before the run, so a clean-up that emptied the
    // whole directory would fail the test.
    for (const char* planted : {"mjcf_ibl_snippet.xml", ".pipeline.cache", "notes.txt"}) touch(out / planted);
    // Removing through this link would delete keep.txt outside the output directory, which the
    // last check would notice.
    fs::create_directory_symlink(scratch.path() / "elsewhere", out / "link");

    ::testing::internal::CaptureStdout();
    // An empty optional means success; a failed run returns its message instead.
    EXPECT_EQ(bake_faces(out, flat_faces(2), false, fake_bake()), std::nullopt);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              fmt::format("bake complete: {} and {}\n", (out / "diffuse.ktx2").string(), (out / "specular.ktx2").string()));
    // Gone are the capture directory, environment.png and both lookup tables, all made by this
    // run.
    EXPECT_EQ(names_in(out), (std::set<std::string>{"specular.ktx2", "diffuse.ktx2", "mjcf_ibl_snippet.xml", ".pipeline.cache", "notes.txt", "link"}));
    EXPECT_TRUE(fs::exists(scratch.path() / "elsewhere" / "keep.txt"));
}

TEST_F(BakeFaces, ACaptureDirectoryTheRunDidNotMakeKeepsWhatItHeld) {
    // A planted link in place of the capture directory: the faces go
    // through it and are removed, the link and its other files stay.
    fs::create_directories(out);
    fs::create_directories(scratch.path() / "faces");
    touch(scratch.path() / "faces" / "mine.txt");
    touch(scratch.path() / "faces" / "pos_x.png");  // stale, removed before the capture
    fs::create_directory_symlink(scratch.path() / "faces", out / "capture");
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(bake_faces(out, flat_faces(2), false, fake_bake()), std::nullopt);
    ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(fs::is_symlink(out / "capture"));
    // All six face files are gone, pos_x.png among them although a file of that name was planted.
    // Only the name the capture does not use is left.
    EXPECT_EQ(names_in(scratch.path() / "faces"), std::set<std::string>{"mine.txt"});
}

TEST_F(BakeFaces, WithDebugEveryIntermediateFileStays) {
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(bake_faces(out, flat_faces(2), true, fake_bake()), std::nullopt);
    ::testing::internal::GetCapturedStdout();
    // Same input as the run without debug, yet the capture directory, the panorama and the lookup
    // tables survive.
    EXPECT_EQ(names_in(out), (std::set<std::string>{"capture", "environment.png", "specular.ktx2", "diffuse.ktx2", "specular_brdf_lut.png",
                                                    "diffuse_brdf_lut.png"}));
    EXPECT_EQ(names_in(out / "capture"), (std::set<std::string>{"pos_x.png", "neg_x.png", "pos_y.png", "neg_y.png", "pos_z.png", "neg_z.png"}));
}

TEST_F(BakeFaces, AnInterruptedBakeRemovesTheFacesAndThePanoramaItWrote) {
    // Declared before the scope built from it, so it is destroyed after that scope.
    const std::atomic<bool> stop{true};
    const vorrik_utils::InterruptScope scope(stop);
    const Bake stopped = [](const fs::path&, const fs::path&) -> std::pair<fs::path, fs::path> { throw vorrik_utils::Interrupted(); };
    ::testing::internal::CaptureStderr();
    // The bake throws without a text of its own; the message is the stage prefix followed by the
    // interruption's wording.
    EXPECT_EQ(bake_faces(out, flat_faces(2), false, stopped), std::optional<std::string>("bake stage failed: load interrupted"));
    ::testing::internal::GetCapturedStderr();
    // The output directory itself must remain, empty, because iterating a missing directory
    // throws.
    EXPECT_EQ(names_in(out), std::set<std::string>{});
}

// Unlike an interruption, an ordinary exception leaves the panorama and all six faces in place,
// even with debug off.
TEST_F(BakeFaces, AFailedBakeIsReportedAndCleansNothing) {
    const Bake failing = [](const fs::path&, const fs::path&) -> std::pair<fs::path, fs::path> { throw std::runtime_error("no device"); };
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(bake_faces(out, flat_faces(2), false, failing), std::optional<std::string>("bake stage failed: no device"));
    // The text goes to stderr with a newline and is also returned without one.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "bake stage failed: no device\n");
    EXPECT_TRUE(fs::exists(out / "environment.png"));
    EXPECT_EQ(names_in(out / "capture").size(), 6u);
}

}  // namespace
}  // namespace zirivirid::gs_ibl_baker::imp
