// Whole runs on the device: sizes and codes, the files written, the steps
// printed, the recorded level order, the pipeline cache, two runs at once and
// a clean report of the validation layer.

#include "gltf_ibl_sampler_sys/sampler.hpp"
#include "gltf_ibl_sampler_sys/stb_image.hpp"
#include "gltf_ibl_sampler_sys/vulkan_dispatch.hpp"
#include "vorrik_utils/interrupt.hpp"
#include "test_support/scratch_directory.hpp"
#include "test_support/ibl_fixtures.hpp"
#include "support/short_disk.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <thread>

#include <sys/stat.h>

namespace {

using namespace ibl_testing;
using IBLLib::ResultCode;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;
using vorrik_utils::testing::ScratchDirectory;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The outcome of one run: its result code together with everything it wrote to standard output
// while it ran.
struct Printed {
    ResultCode code;
    std::string out;
};

// The code is stored before the capture is read, so the text covers the whole run. GoogleTest
// allows one capture of standard output at a time, so this must not be called while another is
// open, nor from two threads at once.
Printed runPrinting(const gltf_ibl_sampler_sys::SampleOptions& options) {
    CaptureStdout();
    const ResultCode code = runCode(options);
    return {code, GetCapturedStdout()};
}

// GoogleTest builds a new fixture object for each test, so every test starts with its own
// directory holding only the panorama that SetUp writes.
class SampleRun : public ::testing::Test {
protected:
    void SetUp() override {
        // Red grows with x and green with y while blue stays at 0.5, so the image differs from
        // column to column and from row to row.
        writeHdrPanorama(panorama(), 64, 32, [](int x, int y) { return Rgb{x / 64.0f, y / 32.0f, 0.5f}; });
    }
    fs::path panorama() const { return dir / "pano.hdr"; }
    // The defaults select GGX with 16 samples. Resolution, level count and format are left as
    // runOptions sets them; a test that needs others changes the returned copy.
    gltf_ibl_sampler_sys::SampleOptions options(std::uint32_t distribution = 1, std::uint32_t samples = 16) const {
        return runOptions(panorama(), dir.path(), distribution, samples);
    }
    ScratchDirectory dir;
};

TEST_F(SampleRun, SizesAndCodes) {
    // This has the same width as the fixture panorama but a height of 1, which is too small for an
    // automatic cube side.
    writeHdrPanorama(dir / "flat.hdr", 64, 1, [](int, int) { return Rgb{1, 1, 1}; });
    // One row of input options and the expected result. For a row that must fail, the size fields
    // are zero and are not looked at.
    struct Case {
        const char* what;
        std::uint32_t distribution, resolution, mips, format;
        bool flat;
        ResultCode code;
        std::uint32_t side, levels, texelBytes;
        // The fixed part grows by 24 bytes for each level: 232 for one, 256 for two, 304 for four
        // and 424 for nine. The rest is six faces times the texel size times the texels of all
        // levels; for side 256 with nine levels that is 1 + 4 + 16 up to 65536, or 87381 texels.
        std::uintmax_t fileBytes;  // header and index, descriptor, key and value data, aligned levels
    };
    // A resolution or level count of 0 means automatic. Side 256 can be halved down to 1 in nine
    // levels, so a tenth has no size. The automatic count is one less than the full chain: side 16
    // gets four levels and ends at 2 x 2, which is why side 1 gets none and is refused.
    const Case cases[] = {
        {"automatic GGX", 1, 0, 0, 97, false, ResultCode::Success, 16, 4, 8,
         304 + 6 * 8 * (2 * 2 + 4 * 4 + 8 * 8 + 16 * 16)},
        {"panorama height 1", 1, 0, 0, 97, true, ResultCode::InvalidArgument, 0, 0, 0, 0},
        {"256 with 10 levels", 1, 256, 10, 97, false, ResultCode::InvalidArgument, 0, 0, 0, 0},
        {"256 with 9 levels", 1, 256, 9, 97, false, ResultCode::Success, 256, 9, 8, 424 + 6 * 8 * 87381},
        {"Lambertian ignores the level count", 0, 0, 3, 97, false, ResultCode::Success, 16, 1, 8,
         232 + 6 * 8 * 16 * 16},
        {"32-bit float texels", 1, 8, 2, 109, false, ResultCode::Success, 8, 2, 16, 256 + 6 * 16 * (4 * 4 + 8 * 8)},
        {"8-bit texels", 1, 8, 2, 37, false, ResultCode::Success, 8, 2, 4, 256 + 6 * 4 * (4 * 4 + 8 * 8)},
        {"32 levels", 1, 8, 32, 97, false, ResultCode::InvalidArgument, 0, 0, 0, 0},
        {"side 1 leaves no automatic level", 1, 1, 0, 97, false, ResultCode::InvalidArgument, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // The outputs of the previous row have to go first. Otherwise a failing row would find
        // them and seem to have written something, and a successful row could be checked against
        // old files.
        fs::remove(dir / "cube.ktx2");
        fs::remove(dir / "lut.png");
        auto o = runOptions(c.flat ? dir / "flat.hdr" : panorama(), dir.path(), c.distribution, 4);
        o.cubemap_resolution = c.resolution;
        o.mip_level_count = c.mips;
        o.target_format = c.format;
        const Printed run = runPrinting(o);
        // A wrong code ends the test here, because the checks below read files that exist only
        // after a run with the expected result.
        ASSERT_EQ(run.code, c.code) << c.what << "\n" << run.out;
        if (c.code != ResultCode::Success) {
            EXPECT_TRUE(contains(run.out, "Error: CubemapResolution incompatible with MipmapCount\n")) << c.what;
            EXPECT_FALSE(fs::exists(dir / "cube.ktx2")) << c.what << ": a failed run writes nothing";
            EXPECT_FALSE(fs::exists(dir / "lut.png")) << c.what;
            continue;
        }
        EXPECT_EQ(fs::file_size(dir / "cube.ktx2"), c.fileBytes) << c.what;
        const IBLLib::ktx2::Texture cube = readKtx2(dir / "cube.ktx2");
        EXPECT_EQ(cube.vkFormat, c.format) << c.what;
        EXPECT_EQ(cube.width, c.side) << c.what;
        EXPECT_EQ(cube.levelCount, c.levels) << c.what;
        // Levels are stored with the largest at index 0, so the last one has the side shifted down
        // once per further level: 16 >> 3 = 2, and face 5 then holds 2 * 2 * 8 = 32 bytes.
        const std::uint32_t last = c.side >> (c.levels - 1);
        EXPECT_EQ(cube.images[c.levels - 1][5].size(), last * last * c.texelBytes) << c.what;
        const Png lut = readPng(dir / "lut.png");
        EXPECT_EQ(lut.width, static_cast<int>(c.side)) << c.what;
        EXPECT_EQ(lut.height, static_cast<int>(c.side)) << c.what;
        EXPECT_EQ(lut.channels, 3) << c.what << ": RGB, no alpha";
    }
}

/// The push constants recorded, in recording order.
std::vector<IBLLib::FilterParameters>& pushed() {
    // The replacements in the dispatch table are plain function pointers, so their lambdas can
    // capture nothing. What they record has to live in statics like this one, which keep their
    // contents between runs until a test clears them.
    static std::vector<IBLLib::FilterParameters> values;
    return values;
}

/// The number of images created.
int& imagesCreated() {
    static int count = 0;
    return count;
}

// Wraps two entries of the table so that they record and then forward to the real function. The
// forwarding uses the global name; going through the table again would call the replacement
// without end.
void recordRun(IBLLib::DispatchOverride& seam) {
    seam.table().vkCmdPushConstants = [](VkCommandBuffer commandBuffer, VkPipelineLayout layout,
                                         VkShaderStageFlags stages, std::uint32_t offset, std::uint32_t size,
                                         const void* values) {
        // The bytes are copied now, since the pointer is only good for the duration of the call. A
        // whole FilterParameters is read whatever size says, so this relies on the block being
        // pushed in one piece.
        IBLLib::FilterParameters parameters{};
        std::memcpy(&parameters, values, sizeof parameters);
        pushed().push_back(parameters);
        ::vkCmdPushConstants(commandBuffer, layout, stages, offset, size, values);
    };
    seam.table().vkCreateImage = [](VkDevice device, const VkImageCreateInfo* info,
                                    const VkAllocationCallbacks* allocator, VkImage* image) {
        // Counts attempts, whether or not the creation succeeds.
        ++imagesCreated();
        return ::vkCreateImage(device, info, allocator, image);
    };
}

TEST_F(SampleRun, FiltersFromTheSmallestLevelToLevelZero) {
    IBLLib::DispatchOverride seam;
    recordRun(seam);
    struct Case {
        std::uint32_t mips, format;
        std::vector<std::uint32_t> levels;
        // Roughness is the level divided by the last level: with four levels, level 2 gets 2 / 3.
        // A single level has a last level of 0, and the expected value is then 0 and not the
        // result of 0 / 0.
        std::vector<float> roughness;
        int images;
    };
    const Case cases[] = {
        {0, 97, {3, 2, 1, 0}, {1.0f, 2.0f / 3.0f, 1.0f / 3.0f, 0.0f}, 6},
        {1, 109, {0}, {0.0f}, 5},  // no conversion image for 32-bit floats
    };
    for (const Case& c : cases) {
        // Both records outlive a run, so without this reset the second case would also count the
        // entries of the first.
        pushed().clear();
        imagesCreated() = 0;
        auto o = options(1, 8);
        o.mip_level_count = c.mips;
        o.target_format = c.format;
        o.lod_bias = 0.25f;
        ASSERT_EQ(runPrinting(o).code, ResultCode::Success);
        // Exactly one push is expected for each level. The check has to stop the test on a
        // mismatch, because the loop below indexes the record by level.
        ASSERT_EQ(pushed().size(), c.levels.size());
        for (std::size_t i = 0; i < c.levels.size(); ++i) {
            EXPECT_EQ(pushed()[i].currentMipLevel, c.levels[i]);
            EXPECT_FLOAT_EQ(pushed()[i].roughness, c.roughness[i]);
            // Each level is told the side of level zero, not its own: level 3 is 2 texels wide but
            // still receives 16.
            EXPECT_EQ(pushed()[i].width, 16u);
            EXPECT_EQ(pushed()[i].sampleCount, 8u);
            // 0.25 has an exact binary form, so plain equality holds here, while the thirds in the
            // roughness need a tolerance.
            EXPECT_EQ(pushed()[i].lodBias, 0.25f);
            EXPECT_EQ(pushed()[i].distribution, 1u);
        }
        EXPECT_EQ(imagesCreated(), c.images) << "panorama, two cubes, lookup table and its sums, and any converted cube";
    }
}

TEST(FilterBands, HoldAtMostTheBandBudgetOfSamplesAndAtLeastOneRow) {
    // The rows are those taken from each run of 64 rows, not from the whole level. Side 32 with
    // 8192 samples and side 256 with 1024 both cost 262144 samples per row of a face, yet give 21
    // and 5, because side 256 has four runs to share the budget. Few samples stop at the run
    // height (64) or the side (16), and large sides stop at one row even if that exceeds the
    // budget.
    const struct {
        std::uint32_t side, samples, rows;
    } cases[] = {{16, 16, 16}, {32, 8192, 21}, {256, 64, 64}, {256, 1024, 5}, {1024, 1024, 1}, {2048, 1024, 1}, {1, 1, 1}};
    for (const auto& c : cases) EXPECT_EQ(IBLLib::filterBandRows(c.side, c.samples), c.rows) << c.side << " " << c.samples;
}

/// The scissors of the filter draws, in recording order.
std::vector<VkRect2D>& scissors() {
    static std::vector<VkRect2D> rects;
    return rects;
}

TEST_F(SampleRun, EachLevelIsFilteredInBandsThatCoverItOnce) {
    // Replaces the gradient of the fixture with one colour, which the texel check at the end
    // depends on.
    writeHdrPanorama(panorama(), 64, 32, [](int, int) { return Rgb{0.5f, 0.25f, 1.0f}; });
    IBLLib::DispatchOverride seam;
    seam.table().vkCmdSetScissor = [](VkCommandBuffer commandBuffer, std::uint32_t first, std::uint32_t count, const VkRect2D* rects) {
        // One entry is added per call. The tests compare the total with the expected slices, so a
        // scissor set through this table for anything other than a filter slice would show up as
        // an extra entry.
        scissors().push_back(rects[0]);
        ::vkCmdSetScissor(commandBuffer, first, count, rects);
    };
    const struct {
        std::uint32_t side, samples, rows;
        std::vector<std::pair<std::int32_t, std::uint32_t>> slices;  // first row and height, in drawing order
    } cases[] = {
        // One run of rows: a band of 21 rows, then one of 11.
        {32, 8192, 21, {{0, 21}, {21, 11}}},
        // Two runs of 64 rows: each band takes 32 rows from both.
        {128, 682, 32, {{0, 32}, {64, 32}, {32, 32}, {96, 32}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.side);
        scissors().clear();
        auto o = options(0, c.samples);  // Lambertian: one level
        o.cubemap_resolution = c.side;
        // Checks the band height first, so that a change of the budget is reported here and not as
        // a puzzling list of wrong slices.
        ASSERT_EQ(IBLLib::filterBandRows(c.side, c.samples), c.rows);
        ASSERT_EQ(runPrinting(o).code, ResultCode::Success);
        // Equal counts are required before the loop indexes both lists. Together with the offsets
        // and heights this shows that the slices meet without gap or overlap: 0 to 21 and 21 to 32
        // make up side 32.
        ASSERT_EQ(scissors().size(), c.slices.size());
        for (std::size_t i = 0; i < c.slices.size(); ++i) {
            EXPECT_EQ(scissors()[i].offset.x, 0);
            EXPECT_EQ(scissors()[i].offset.y, c.slices[i].first);
            EXPECT_EQ(scissors()[i].extent.width, c.side);
            EXPECT_EQ(scissors()[i].extent.height, c.slices[i].second);
        }
        // A uniform sky lights every texel alike: a band left undrawn would not.
        const IBLLib::ktx2::Texture cube = readKtx2(dir / "cube.ktx2");
        // Deviating texels are counted and checked once, since side 128 has 6 * 128 * 128 = 98304
        // of them and one expectation each could flood the report.
        int unlike = 0;
        for (std::uint32_t face = 0; face < 6; ++face) {
            for (std::uint32_t y = 0; y < c.side; ++y) {
                for (std::uint32_t x = 0; x < c.side; ++x) {
                    const Rgb value = texel(cube, 0, face, x, y);
                    unlike += std::abs(value[0] - 0.5f) > 0.01f || std::abs(value[2] - 1.0f) > 0.02f;
                }
            }
        }
        EXPECT_EQ(unlike, 0);
    }
}

/// The thread's stop request, set by the first filter draw.
std::atomic<bool>& stopRequest() {
    // Static because the draw replacement, which cannot capture, must reach the same flag that the
    // test hands to InterruptScope.
    static std::atomic<bool> flag{false};
    return flag;
}

// Counts every draw that goes through the table, including the one that resamples the panorama.
int& drawsRecorded() {
    static int count = 0;
    return count;
}

TEST_F(SampleRun, AStopRequestEndsTheRunAfterTheBandInFlightWritingNothing) {
    IBLLib::DispatchOverride seam;
    seam.table().vkCmdDraw = [](VkCommandBuffer commandBuffer, std::uint32_t vertices, std::uint32_t instances, std::uint32_t first,
                                std::uint32_t firstInstance) {
        // The first draw resamples the panorama; the second is the first filter band.
        if (++drawsRecorded() == 2) stopRequest() = true;
        ::vkCmdDraw(commandBuffer, vertices, instances, first, firstInstance);
    };
    // Both statics are reset before the scope takes the flag. A flag still set from an earlier
    // repetition would stop the run before its first filter band.
    drawsRecorded() = 0;
    stopRequest() = false;
    const vorrik_utils::InterruptScope scope(stopRequest());
    CaptureStdout();
    // Left alone, this run would record at least five draws: one to resample the panorama and at
    // least one for each of the four levels. A count of two therefore shows that the request took
    // effect before the next band.
    EXPECT_THROW(gltf_ibl_sampler_sys::sample(options(1, 4096)), vorrik_utils::Interrupted);
    // The text is not needed, but the capture has to be closed, or the next one would abort the
    // test program.
    GetCapturedStdout();
    EXPECT_EQ(drawsRecorded(), 2) << "no band after the request";
    EXPECT_FALSE(fs::exists(dir / "cube.ktx2"));
    EXPECT_FALSE(fs::exists(dir / "lut.png"));
    // Looking at every entry also finds temporary files under other names, which the two checks
    // above would miss.
    for (const auto& entry : fs::directory_iterator(dir.path())) EXPECT_EQ(entry.path(), panorama()) << "no partial file";
}

TEST_F(SampleRun, PrintsItsSteps) {
    const std::pair<std::uint32_t, const char*> filters[] = {
        {0, "Filtering lambertian"}, {1, "Filtering GGX"}, {2, "Filtering Charlie"}};
    for (const auto& [distribution, line] : filters) {
        const Printed run = runPrinting(options(distribution, 4));
        ASSERT_EQ(run.code, ResultCode::Success) << run.out;
        // The steps are matched as one piece of text, which checks their order and that nothing is
        // printed between them.
        const std::string steps = std::string("Successfully loaded ") + panorama().c_str() +
                                  " 64 x 32 x 3 \nTransform panorama image to cube map\nGenerating mipmap levels\n" +
                                  line + "\n";
        EXPECT_TRUE(contains(run.out, steps)) << run.out;
        EXPECT_FALSE(contains(run.out, "not HDR"));
    }
}

TEST_F(SampleRun, EightBitPanoramasAreConvertedToLinearFloats) {
    writePngPanorama(dir / "white.png", 8, 4, {255, 128, 0});
    IBLLib::STBImage image;
    CaptureStdout();
    ASSERT_EQ(image.loadHdr((dir / "white.png").c_str()), ResultCode::Success);
    EXPECT_TRUE(contains(GetCapturedStdout(), "Warning: input file is not HDR \nInput will be converted to HDR \n"));
    ASSERT_TRUE(image.isHdr());
    EXPECT_EQ(image.getChannels(), 3);
    // Four floats are stored for each pixel, 16 bytes, although getChannels reports the three
    // channels of the file: 8 * 4 * 16 = 512 bytes.
    EXPECT_EQ(image.getByteSize(), 8u * 4u * 16u);
    const float* pixel = image.getHdrData();
    EXPECT_FLOAT_EQ(pixel[0], 1.0f);
    // Green is the telling channel. 255 and 0 become 1 and 0 under any exponent, while 128 / 255
    // raised to 2.2 gives about 0.2195. The next line repeats this as a plain number, so the test
    // does not rest on the formula alone.
    EXPECT_NEAR(pixel[1], std::pow(128.0f / 255.0f, 2.2f), 1e-6);
    EXPECT_NEAR(pixel[1], 0.2195f, 1e-4);
    EXPECT_EQ(pixel[2], 0.0f);
    EXPECT_EQ(pixel[3], 1.0f) << "alpha filled in";
    EXPECT_EQ(image.loadHdr((dir / "white.png").c_str()), ResultCode::InvalidArgument) << "already loaded";

    // The panorama has a single colour, which resampling and filtering should preserve, so one
    // texel is enough to show that the linear value reaches the cube map.
    const Printed run = runPrinting(runOptions(dir / "white.png", dir.path(), 1, 4));
    EXPECT_EQ(run.code, ResultCode::Success) << run.out;
    EXPECT_NEAR(texel(readKtx2(dir / "cube.ktx2"), 0, 4, 1, 1)[1], 0.2195f, 0.002f);
}

TEST_F(SampleRun, UnreadableAndUndecodablePanoramasNameTheFileAndWriteNothing) {
    // The signature is that of a Radiance file, so the input is recognised by its start but has no
    // header or pixels to decode.
    std::ofstream(dir / "garbage.hdr") << "#?RADIANCE\nthis is not an image";
    // A PNG cut inside its first data chunk; the codec alone names only the letters it read as the chunk type.
    writePngPanorama(dir / "whole.png", 8, 4, {255, 128, 0});
    std::vector<std::byte> png = readBytes(dir / "whole.png");
    // The PNG signature takes 8 bytes and the header chunk 25, so the next chunk begins at byte
    // 33. Cutting at 40 leaves its 4 length bytes and only 3 letters of its type.
    png.resize(40);
    std::ofstream(dir / "cut.png", std::ios::binary).write(reinterpret_cast<const char*>(png.data()), 40);
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    // A link is judged by what it points to, so this must be refused like the device itself, whose
    // data never ends.
    fs::create_symlink("/dev/zero", dir / "zero");
    fs::create_directory(dir / "folder");
    const auto notRegular = [](const fs::path& path) { return " cannot be read: `" + path.string() + "` is not a regular file"; };
    const struct {
        fs::path input;
        ResultCode code;
        std::string text;  // after "input panorama {path}"
    } cases[] = {
        {dir / "garbage.hdr", ResultCode::StbError, " cannot be decoded: unsupported format"},
        {dir / "cut.png", ResultCode::StbError, " cannot be decoded: the PNG data ends at byte 40 inside the chunk that begins at byte 33"},
        {dir / "missing.hdr", ResultCode::InputPanoramaFileNotFound, " cannot be read: No such file or directory (os error 2)"},
        // No writer holds the FIFO: a blocking open would never return.
        {dir / "pipe", ResultCode::InputPanoramaFileNotFound, notRegular(dir / "pipe")},
        {"/dev/zero", ResultCode::InputPanoramaFileNotFound, notRegular("/dev/zero")},
        {dir / "zero", ResultCode::InputPanoramaFileNotFound, notRegular(dir / "zero")},
        {dir / "folder", ResultCode::InputPanoramaFileNotFound, notRegular(dir / "folder")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        // The value call throws if a code has no name, which would fail the test. The name is the
        // prefix of the expected message.
        const std::string name = IBLLib::resultCodeName(static_cast<std::uint32_t>(c.code)).value();
        CaptureStdout();
        try {
            gltf_ibl_sampler_sys::sample(runOptions(c.input, dir.path(), 1, 4));
            ADD_FAILURE() << "sampled";
        } catch (const gltf_ibl_sampler_sys::Error& error) {
            EXPECT_EQ(error.code(), c.code);
            EXPECT_EQ(std::string(error.what()), name + ": input panorama " + c.input.string() + c.text);
        }
        // The image loader also reports the failure on standard output, in the same form for files
        // that cannot be read and files that cannot be decoded.
        EXPECT_TRUE(contains(GetCapturedStdout(), "Failed to load image " + c.input.string() + "\nSTB: "));
        EXPECT_FALSE(fs::exists(dir / "cube.ktx2"));
        EXPECT_FALSE(fs::exists(dir / "lut.png"));
    }
}

TEST_F(SampleRun, APanoramaWhoseRunsEndBeforeItsImageIsRefusedAtOnceNamingIt) {
    // The header ends in a line of NUL bytes, which the codec takes for the
    // empty line; cut short, the codec would read run counts for ever.
    const std::vector<std::byte> good = readBytes(panorama());
    const std::string text(reinterpret_cast<const char*>(good.data()), good.size());
    // Finds the newline that ends the last header line, directly followed by the one of the empty
    // line.
    const std::size_t blank = text.find("\n\n");
    ASSERT_NE(blank, std::string::npos);
    // Keeps the header up to and including that first newline, inserts 66 NUL bytes as the content
    // of the formerly empty line, and drops the last 40 bytes of the whole. The result is 26 bytes
    // longer than the original and ends inside the last of the 32 scanlines, which is number 31
    // counted from zero.
    const std::string cut = (text.substr(0, blank + 1) + std::string(66, '\0') + text.substr(blank + 1)).substr(0, text.size() + 66 - 40);
    const fs::path input = dir / "cut.hdr";
    std::ofstream(input, std::ios::binary) << cut;
    CaptureStdout();
    try {
        gltf_ibl_sampler_sys::sample(runOptions(input, dir.path(), 1, 4));
        ADD_FAILURE() << "sampled";
    } catch (const gltf_ibl_sampler_sys::Error& error) {
        EXPECT_EQ(error.code(), ResultCode::StbError);
        EXPECT_EQ(std::string(error.what()), "StbError: input panorama " + input.string() +
                                                 " cannot be decoded: the Radiance HDR data ends at byte " +
                                                 std::to_string(cut.size()) + " inside scanline 31");
    }
    GetCapturedStdout();
    EXPECT_FALSE(fs::exists(dir / "cube.ktx2"));
}

TEST_F(SampleRun, AFailedWriteKeepsThePreviousOutputs) {
    ASSERT_EQ(runPrinting(options()).code, ResultCode::Success);
    const auto goodCube = readBytes(dir / "cube.ktx2");
    const auto goodLut = readBytes(dir / "lut.png");
    // The new panorama has other colours, so outputs from it would differ from the saved ones.
    // With the old image, an overwritten file could pass for a preserved one.
    writeHdrPanorama(panorama(), 64, 32, [](int, int) { return Rgb{9, 9, 9}; });
    // A budget of 100 bytes runs out inside the cube map. The size of the whole cube map lets that
    // file through, as the new one is equally large, and leaves nothing for the lookup table.
    for (const std::size_t budget : {std::size_t{100}, goodCube.size()}) {
        const ShortDisk disk(budget);
        const Printed run = runPrinting(options());
        EXPECT_EQ(run.code, ResultCode::VulkanError) << run.out;
        EXPECT_TRUE(contains(run.out, "Failed to download Image ")) << run.out;
        EXPECT_EQ(readBytes(dir / "lut.png"), goodLut);
        // Only the small budget must leave the old cube map in place. With the larger one the cube
        // map is written before the lookup table fails, so its contents are not compared.
        if (budget == 100) {
            EXPECT_TRUE(contains(
                run.out, "Could not write ktx file\nCould not save to path " + (dir / "cube.ktx2").string() + " \n"))
                << run.out;
            EXPECT_EQ(readBytes(dir / "cube.ktx2"), goodCube) << "the previous cube map survives whole";
        }
    }
    // Counted after both failed runs, so leftovers of either would raise the number.
    std::size_t files = 0;
    for (const auto& entry : fs::directory_iterator(dir.path())) files += entry.is_regular_file();
    EXPECT_EQ(files, 3u) << "panorama, cube map and lookup table: no temporary file left";
}

TEST_F(SampleRun, PipelineCacheIsWrittenAtTheEndAndLoadedByTheNextRun) {
    auto o = options(1, 4);
    // The file does not exist yet, so the first run has to work without a cache and the second one
    // finds what the first stored.
    o.pipeline_cache_path = dir / "pipelines.bin";
    const Printed first = runPrinting(o);
    ASSERT_EQ(first.code, ResultCode::Success) << first.out;
    EXPECT_TRUE(contains(first.out, "Stored " + (dir / "pipelines.bin").string() + " [")) << first.out;
    EXPECT_FALSE(contains(first.out, "Vulkan pipeline cache loaded"));
    const Printed second = runPrinting(o);
    ASSERT_EQ(second.code, ResultCode::Success) << second.out;
    EXPECT_TRUE(contains(second.out, "Vulkan pipeline cache loaded\n")) << second.out;
}

TEST_F(SampleRun, TwoRunsOnTwoThreadsAtOnce) {
    // Both start as failures, so a thread that never stores its result cannot pass.
    ResultCode codes[2] = {ResultCode::InvalidArgument, ResultCode::InvalidArgument};
    std::vector<std::thread> threads;
    for (int i = 0; i < 2; ++i) {
        // The index is captured by value because the loop variable changes while the threads run.
        // The codes are shared by reference, but each thread writes only its own element, and they
        // are read after both joins.
        threads.emplace_back([&, i] {
            auto o = options(1, 8);
            // The runs share the input panorama but need separate output paths, or one would
            // replace the files of the other.
            o.output_cubemap_path = dir / ("cube" + std::to_string(i) + ".ktx2");
            o.output_lut_path = dir / ("lut" + std::to_string(i) + ".png");
            // runCode is used here and not runPrinting, since standard output can have only one
            // capture for the whole process.
            codes[i] = runCode(o);
        });
    }
    CaptureStdout();
    for (auto& thread : threads) thread.join();
    GetCapturedStdout();
    EXPECT_EQ(codes[0], ResultCode::Success);
    EXPECT_EQ(codes[1], ResultCode::Success);
    // Equal bytes show that the runs did not disturb each other and that the same options give the
    // same files.
    EXPECT_EQ(readBytes(dir / "cube0.ktx2"), readBytes(dir / "cube1.ktx2"));
    EXPECT_EQ(readBytes(dir / "lut0.png"), readBytes(dir / "lut1.png"));
}

TEST_F(SampleRun, DeviceLossAtSubmissionIsAVulkanError) {
    IBLLib::DispatchOverride seam;
    // Makes the table entry return the error code, so the device loss is simulated and the real
    // device stays usable for later tests.
    seam.fail<&IBLLib::VulkanDispatch::vkQueueSubmit, VK_ERROR_DEVICE_LOST>();
    const Printed run = runPrinting(options());
    EXPECT_EQ(run.code, ResultCode::VulkanError);
    EXPECT_TRUE(contains(run.out, "Prefiltering likely exceeded the TDRDelay")) << run.out;
    EXPECT_FALSE(fs::exists(dir / "cube.ktx2"));
}

TEST_F(SampleRun, AFailingVulkanCallNamesItsStepAndResult) {
    struct Case {
        // A plain function pointer is enough, as each lambda gets the seam as its argument and
        // captures nothing.
        void (*inject)(IBLLib::DispatchOverride&);
        ResultCode code;
        const char* text;
    };
    using IBLLib::VulkanDispatch;
    // The step named in a message is the first one that uses the failing call: memory is first
    // allocated for the staging buffer, the first image is the panorama and the first submission
    // is its upload. Reordering these steps changes the expected texts.
    const Case cases[] = {
        {[](IBLLib::DispatchOverride& s) { s.fail<&VulkanDispatch::vkCreateDevice, VK_ERROR_DEVICE_LOST>(); },
         ResultCode::VulkanInitializationFailed,
         "VulkanInitializationFailed: initialising Vulkan failed: VK_ERROR_DEVICE_LOST"},
        {[](IBLLib::DispatchOverride& s) {
             s.fail<&VulkanDispatch::vkAllocateMemory, VK_ERROR_OUT_OF_DEVICE_MEMORY>();
         },
         ResultCode::VulkanError,
         "VulkanError: allocating the panorama staging buffer failed: VK_ERROR_OUT_OF_DEVICE_MEMORY"},
        {[](IBLLib::DispatchOverride& s) { s.fail<&VulkanDispatch::vkCreateImage, VK_ERROR_OUT_OF_DEVICE_MEMORY>(); },
         ResultCode::VulkanError, "VulkanError: allocating the panorama image failed: VK_ERROR_OUT_OF_DEVICE_MEMORY"},
        {[](IBLLib::DispatchOverride& s) {
             s.fail<&VulkanDispatch::vkCreateGraphicsPipelines, VK_ERROR_OUT_OF_HOST_MEMORY>();
         },
         ResultCode::VulkanError, "VulkanError: creating the filter pipeline failed: VK_ERROR_OUT_OF_HOST_MEMORY"},
        {[](IBLLib::DispatchOverride& s) { s.fail<&VulkanDispatch::vkQueueSubmit, VK_ERROR_DEVICE_LOST>(); },
         ResultCode::VulkanError, "VulkanError: running the panorama upload failed: VK_ERROR_DEVICE_LOST"},
    };
    for (const Case& c : cases) {
        // A new seam for each case keeps the faults apart. An earlier one left in place could fail
        // the run before it reaches the call under test.
        IBLLib::DispatchOverride seam;
        c.inject(seam);
        CaptureStdout();
        try {
            gltf_ibl_sampler_sys::sample(options());
            ADD_FAILURE() << c.text << ": sampled";
        } catch (const gltf_ibl_sampler_sys::Error& error) {
            EXPECT_EQ(error.code(), c.code) << c.text;
            EXPECT_STREQ(error.what(), c.text);
        }
        GetCapturedStdout();
        EXPECT_FALSE(fs::exists(dir / "cube.ktx2")) << c.text;
    }
}

TEST_F(SampleRun, ValidationLayerReportsNothing) {
    auto o = options(1, 4);
    // Asks for the validation layer. Success is required even where the layer is not installed,
    // because the code is checked before the test decides to skip.
    o.debug_output = true;
    const Printed run = runPrinting(o);
    ASSERT_EQ(run.code, ResultCode::Success) << run.out;
    if (!contains(run.out, "Found support for VK_LAYER_KHRONOS_validation layer")) {
        GTEST_SKIP() << "the validation layer is not installed";
    }
    EXPECT_FALSE(contains(run.out, "Validation Error")) << run.out;
    // Validation messages carry identifiers with this prefix, so a report is found even if its
    // wording lacks the phrase checked above.
    EXPECT_FALSE(contains(run.out, "VUID-")) << run.out;
    EXPECT_TRUE(contains(run.out, "Executing 1 command buffers\n"));
}

}  // namespace
