/*
 * Tests the strict bake both with the real sampler and with fake runs that record options, write
 * chosen files or write nothing. Each test gets a scratch directory holding a small generated
 * panorama. Expected failures pass through a helper that turns the outcome into text, so whole
 * messages can be compared, including the path and the system error. Fakes that should let a bake
 * succeed must write a non-empty cube map, because the bake checks that file after each run.
 */
#include "vorrik_ibl_baker/bake.hpp"

#include "test_support/scratch_directory.hpp"
#include "test_support/ibl_fixtures.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace ibl_testing;
using gltf_ibl_sampler_sys::SampleOptions;
using vorrik_ibl_baker::bake_map_strict;
using vorrik_ibl_baker::BakeError;
using vorrik_utils::testing::ScratchDirectory;

/// The bake's error text, or "baked".
std::string failure(const std::function<void()>& bake) {
    // Standard output is captured during the bake and then dropped. Only BakeError is turned into
    // text; another exception escapes and fails the test.
    testing::internal::CaptureStdout();
    std::string text = "baked";
    try {
        bake();
    } catch (const BakeError& error) {
        text = error.what();
    }
    testing::internal::GetCapturedStdout();
    return text;
}

// Supplies a 64 by 32 panorama with one colour in its upper 16 rows and another in its lower 16.
class Bake : public ::testing::Test {
protected:
    void SetUp() override {
        writeHdrPanorama(panorama, 64, 32, [](int, int y) { return y < 16 ? Rgb{1, 0.5f, 0} : Rgb{0, 0.2f, 1}; });
    }
    // Must stay declared before the panorama path, whose initializer uses it.
    ScratchDirectory dir;
    fs::path panorama = dir / "pano.hdr";
};

// None of the three nested directories exists beforehand, so the bake has to create them all.
TEST_F(Bake, WritesFourFilesIntoANewNestedDirectory) {
    const fs::path out = dir / "a" / "b" / "c";
    vorrik_ibl_baker::BakedMaps maps;
    ASSERT_EQ(failure([&] { maps = bake_map_strict(panorama, out, 16); }), "baked");
    EXPECT_EQ(maps.diffuse, out / "diffuse.ktx2");
    EXPECT_EQ(maps.specular, out / "specular.ktx2");
    const IBLLib::ktx2::Texture specular = readKtx2(maps.specular);
    const IBLLib::ktx2::Texture diffuse = readKtx2(maps.diffuse);
    EXPECT_EQ(specular.vkFormat, 97u);
    EXPECT_EQ(diffuse.vkFormat, 97u);
    // The bake leaves the resolution at 0, and the 64 texel wide panorama then gives faces a
    // quarter as wide. Four levels halve that from 16 to 8, 4 and 2.
    EXPECT_EQ(specular.width, 16u);
    EXPECT_EQ(specular.levelCount, 4u);
    EXPECT_EQ(diffuse.levelCount, 1u);
    const Png specularLut = readPng(out / "specular_brdf_lut.png");
    const Png diffuseLut = readPng(out / "diffuse_brdf_lut.png");
    EXPECT_EQ(specularLut.width, 16);
    // A black 16 by 16 image with three channels holds 768 zero components. The specular table
    // must differ from that, while the diffuse table is expected to be entirely black.
    EXPECT_NE(std::count(specularLut.pixels.begin(), specularLut.pixels.end(), 0), 16 * 16 * 3);
    EXPECT_EQ(std::count(diffuseLut.pixels.begin(), diffuseLut.pixels.end(), 0), 16 * 16 * 3);
}

TEST_F(Bake, RunsSpecularThenDiffuseWithTheBakeOptions) {
    std::vector<SampleOptions> runs;
    // Options are copied because the references point at locals of the bake. The four bytes
    // written satisfy the size check, without which the second run would never start. No lookup
    // table is written, since the bake does not check for one.
    const auto record = [&](const SampleOptions& options) {
        runs.push_back(options);
        std::ofstream(options.output_cubemap_path) << "cube";
    };
    const fs::path out = dir / "out";
    bake_map_strict(panorama, out, 77, record);
    ASSERT_EQ(runs.size(), 2u);
    const std::pair<const char*, const char*> files[] = {{"specular.ktx2", "specular_brdf_lut.png"},
                                                         {"diffuse.ktx2", "diffuse_brdf_lut.png"}};
    for (std::size_t i = 0; i < 2; ++i) {
        const SampleOptions& run = runs[i];
        EXPECT_EQ(run.input_path, panorama);
        EXPECT_EQ(run.output_cubemap_path, out / files[i].first);
        EXPECT_EQ(run.output_lut_path, out / files[i].second);
        EXPECT_EQ(run.distribution, i == 0 ? 1u : 0u);
        EXPECT_EQ(run.target_format, 97u);
        EXPECT_EQ(run.sample_count, 77u);
        // From here on the values are ones the bake never sets, so they pin the defaults it relies
        // on.
        EXPECT_EQ(run.cubemap_resolution, 0u);
        EXPECT_EQ(run.mip_level_count, 0u);
        EXPECT_EQ(run.lod_bias, 0.0f);
        EXPECT_FALSE(run.debug_output);
        EXPECT_FALSE(run.pipeline_cache_path);
    }
}

TEST_F(Bake, IsStrictAboutTheCubeMapOfASuccessfulRun) {
    int runs = 0;
    const fs::path out = dir / "out";
    const auto empty = [&](const SampleOptions& options) {
        ++runs;
        // Opening the stream creates the file, and nothing is written, which leaves it at zero
        // bytes.
        std::ofstream(options.output_cubemap_path).flush();
    };
    EXPECT_EQ(failure([&] { bake_map_strict(panorama, out, 16, empty); }),
              "IBL bake produced an empty file: " + (out / "specular.ktx2").string());
    EXPECT_EQ(runs, 1) << "the diffuse run is not attempted";

    const auto nothing = [&](const SampleOptions&) { ++runs; };
    // A second directory is needed because the first still holds the empty specular file, which
    // would bring back the empty-file message.
    const fs::path other = dir / "other";
    EXPECT_EQ(
        failure([&] { bake_map_strict(panorama, other, 16, nothing); }),
        "IBL bake did not produce " + (other / "specular.ktx2").string() + ": No such file or directory (os error 2)");
}

TEST_F(Bake, SamplerFailuresNameTheCubeMap) {
    const fs::path out = dir / "out";
    // The output directory is made before the sampler looks at the input, so a missing panorama
    // surfaces as a failed specular run.
    EXPECT_EQ(failure([&] { bake_map_strict(dir / "missing.hdr", out, 16); }),
              "failed to bake " + (out / "specular.ktx2").string() +
                  " with glTF IBL Sampler: InputPanoramaFileNotFound: input panorama " + (dir / "missing.hdr").string() +
                  " cannot be read: No such file or directory (os error 2)");
    EXPECT_FALSE(fs::exists(out / "diffuse.ktx2"));
    // A sample count of 0 is passed on unchecked by the bake and refused by the sampler.
    EXPECT_EQ(failure([&] { bake_map_strict(panorama, out, 0); }),
              "failed to bake " + (out / "specular.ktx2").string() +
                  " with glTF IBL Sampler: InvalidArgument: invalid sample_count");
}

// The two paths are refused at different stages: the input by the sampler, whose error is wrapped
// with the cube map's name, and the output before any directory is created.
TEST_F(Bake, PathsWithNulFailBeforeAnyFileIsTouched) {
    using namespace std::string_literals;
    const fs::path out = dir / "out";
    // The string literal suffix keeps the bytes after the NUL, which a plain character pointer
    // would drop. The expected message shows the NUL as a backslash and a zero.
    EXPECT_EQ(failure([&] { bake_map_strict(dir / "pa\0no.hdr"s, out, 16); }),
              "failed to bake " + (out / "specular.ktx2").string() +
                  " with glTF IBL Sampler: path contains an interior NUL byte: " + (dir / "pa\\0no.hdr").string());
    EXPECT_EQ(
        failure([&] { bake_map_strict(panorama, dir / "ou\0t"s, 16); }),
        "failed to create IBL output directory " + (dir / "ou\\0t").string() + ": Invalid argument (os error 22)");
    EXPECT_FALSE(fs::exists(dir / "ou")) << "not the directory named by the bytes before the NUL";
}

TEST_F(Bake, OutputDirectoryThatCannotBeMade) {
    // A regular file used as a parent directory makes the creation fail.
    std::ofstream(dir / "file") << "in the way";
    EXPECT_EQ(
        failure([&] { bake_map_strict(panorama, dir / "file" / "out", 16); }),
        "failed to create IBL output directory " + (dir / "file" / "out").string() + ": Not a directory (os error 20)");
}

TEST_F(Bake, AnOutputDirectoryThatTakesNoFileIsNamedWithTheCause) {
    // Even the superuser writes no new file into /sys.
    int runs = 0;
    // The directory already exists, so creation succeeds and the write probe is what fails. The
    // run counter staying at 0 shows that the probe comes before the sampler.
    EXPECT_EQ(failure([&] { bake_map_strict(panorama, "/sys", 16, [&](const SampleOptions&) { ++runs; }); }),
              "cannot write into IBL output directory /sys: Permission denied (os error 13)");
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(failure([&] { bake_map_strict(panorama, dir / "out", 16, [](const SampleOptions& options) {
                  std::ofstream(options.output_cubemap_path) << "maps";
              }); }),
              "baked");
    // The fake writes one cube map per run, specular and diffuse, so a leftover probe would make
    // three entries.
    EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(dir / "out"), fs::directory_iterator()).size(), 2u)
        << "the probe leaves no file behind";
}

TEST_F(Bake, PathBytesThatAreNotUtf8ReachTheSamplerUnchanged) {
    // The bytes 0xff and 0xfe never occur in valid UTF-8, so a conversion to text on the way would
    // change these names.
    const fs::path out = dir / "out\xff";
    const fs::path input = dir / "pano\xfe.hdr";
    fs::copy_file(panorama, input);
    vorrik_ibl_baker::BakedMaps maps;
    ASSERT_EQ(failure([&] { maps = bake_map_strict(input, out, 4); }), "baked");
    EXPECT_EQ(maps.specular, out / "specular.ktx2");
    EXPECT_GT(fs::file_size(out / "specular.ktx2"), 0u);
    EXPECT_GT(fs::file_size(out / "diffuse_brdf_lut.png"), 0u);
    // These three bytes are U+FFFD in UTF-8, the character a lossy conversion would put in place
    // of 0xff.
    EXPECT_FALSE(fs::exists(dir / "out\xef\xbf\xbd")) << "no file under the U+FFFD spelling";
}

}  // namespace
