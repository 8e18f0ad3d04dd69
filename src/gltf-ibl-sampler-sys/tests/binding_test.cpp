/*
 * Tests how sample() turns SampleOptions into the C options record and turns the reply into
 * success or a typed Error. FakeEntry stands in for the native entry function: a test sets the
 * reply with answer(), passes call() to sample(), then inspects what was captured or thrown. The
 * captured state is static and so outlives each test, which is why answer() comes before the first
 * sample() of a scenario.
 */
#include "gltf_ibl_sampler_sys/binding.hpp"

#include "gltf_ibl_sampler_sys/error_message.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace gltf_ibl_sampler_sys;

/// What the fake entry received, and what it answers.
struct FakeEntry {
    // Holds a shallow copy, so its path pointers need not stay valid once sample() returns; the
    // strings below keep the text itself.
    static inline std::optional<gltf_ibl_sampler_options> record;
    static inline std::string input, cube, lut, cache;
    static inline std::uint32_t code = 0;
    static inline const char* message = nullptr;
    static inline int calls = 0;

    static gltf_ibl_sampler_result call(const gltf_ibl_sampler_options* options) {
        ++calls;
        record = *options;
        input = options->input_path;
        cube = options->output_cubemap_path;
        lut = options->output_lut_path;
        // A null cache path is stored as an empty string, so tests that care about the difference
        // look at the pointer in record.
        cache = options->pipeline_cache_path ? options->pipeline_cache_path : "";
        // A null message stays null in the reply, which lets a test produce an error code without
        // any text.
        return {code, message ? IBLLib::copy_error_message(message) : nullptr};
    }
    // Resets the call count but leaves the captured record and strings from earlier calls in
    // place. The message pointer is kept as is, so the text must outlive the calls that follow;
    // string literals do.
    static void answer(std::uint32_t c, const char* m) {
        code = c;
        message = m;
        calls = 0;
    }
};

TEST(Binding, DefaultsOfARun) {
    const SampleOptions options("panorama.hdr");
    EXPECT_EQ(options.input_path, "panorama.hdr");
    EXPECT_EQ(options.output_cubemap_path, "outputCubeMap.ktx2");
    EXPECT_EQ(options.output_lut_path, "outputLUT.png");
    EXPECT_FALSE(options.pipeline_cache_path.has_value());
    EXPECT_EQ(options.distribution, 1u);
    EXPECT_EQ(options.target_format, 97u);
    EXPECT_EQ(options.cubemap_resolution, 0u);
    EXPECT_EQ(options.mip_level_count, 0u);
    EXPECT_EQ(options.sample_count, 1024u);
    EXPECT_EQ(options.lod_bias, 0.0f);
    EXPECT_FALSE(options.debug_output);
}

TEST(Binding, FillsTheRecordAndPassesPathBytesUnchanged) {
    SampleOptions options(fs::path("in\xff\xfe.hdr"));
    // The byte 0xc3 opens a two-byte UTF-8 sequence that "(" cannot continue, so this path is
    // invalid UTF-8, as is the input path with 0xff and 0xfe. A conversion through Unicode text
    // would alter both.
    options.output_cubemap_path = "out/\xc3(cube.ktx2";
    options.output_lut_path = "lut.png";
    options.distribution = 2;
    options.target_format = 109;
    options.cubemap_resolution = 64;
    options.mip_level_count = 3;
    options.sample_count = 32;
    options.lod_bias = 1.5f;
    options.debug_output = true;
    FakeEntry::answer(0, nullptr);
    sample(options, &FakeEntry::call);
    // Stops the test here if nothing was captured, since the optional is dereferenced below.
    ASSERT_TRUE(FakeEntry::record);
    EXPECT_EQ(FakeEntry::input, "in\xff\xfe.hdr") << "no U+FFFD replacement: the sampler opens the named file";
    EXPECT_EQ(FakeEntry::cube, "out/\xc3(cube.ktx2");
    EXPECT_EQ(FakeEntry::lut, "lut.png");
    const gltf_ibl_sampler_options& record = *FakeEntry::record;
    EXPECT_EQ(record.distribution, 2u);
    EXPECT_EQ(record.target_format, 109u);
    EXPECT_EQ(record.cubemap_resolution, 64u);
    EXPECT_EQ(record.mip_level_count, 3u);
    EXPECT_EQ(record.sample_count, 32u);
    EXPECT_EQ(record.lod_bias, 1.5f);
    EXPECT_TRUE(record.debug_output);
    EXPECT_FALSE(record.pipeline_cache_enabled);
    EXPECT_EQ(record.pipeline_cache_path, nullptr);

    options.pipeline_cache_path = "cache.bin";
    // Reuses the success reply set above; the cache path is the one option that changed, so it
    // alone must switch pipeline_cache_enabled on.
    sample(options, &FakeEntry::call);
    EXPECT_TRUE(FakeEntry::record->pipeline_cache_enabled);
    EXPECT_EQ(FakeEntry::cache, "cache.bin");
}

TEST(Binding, CodesAndMessagesBecomeTypedErrors) {
    struct Case {
        std::uint32_t code;
        const char* message;
        ResultCode kept;
        const char* text;
    };
    // Known codes keep their own ResultCode, while 12 and the largest 32-bit value fall back to
    // InvalidArgument with the message preserved. The text is the kept code's name, a colon and
    // the message, so code 6 with "gone" gives "FileNotFound: gone". The last row has no message
    // and expects the substitute text.
    const Case cases[] = {
        {1, "VulkanInitializationFailed", ResultCode::VulkanInitializationFailed,
         "VulkanInitializationFailed: VulkanInitializationFailed"},
        {2, "VulkanError", ResultCode::VulkanError, "VulkanError: VulkanError"},
        {3, "no panorama", ResultCode::InputPanoramaFileNotFound, "InputPanoramaFileNotFound: no panorama"},
        {6, "gone", ResultCode::FileNotFound, "FileNotFound: gone"},
        {7, "invalid distribution", ResultCode::InvalidArgument, "InvalidArgument: invalid distribution"},
        {8, "ktx", ResultCode::KtxError, "KtxError: ktx"},
        {9, "stb", ResultCode::StbError, "StbError: stb"},
        {12, "from the future", ResultCode::InvalidArgument, "InvalidArgument: from the future"},
        {4294967295u, "max", ResultCode::InvalidArgument, "InvalidArgument: max"},
        {5, nullptr, ResultCode::ShaderCompilationFailed,
         "ShaderCompilationFailed: native sampler returned an error without a message"},
    };
    for (const Case& c : cases) {
        FakeEntry::answer(c.code, c.message);
        try {
            sample(SampleOptions("in.hdr"), &FakeEntry::call);
            // Reached only when sample() returns normally; the loop then carries on, so one bad
            // row does not hide the others.
            ADD_FAILURE() << c.code << " succeeded";
        } catch (const Error& error) {
            EXPECT_EQ(error.kind(), Error::Kind::Sampler);
            EXPECT_EQ(error.code(), c.kept) << c.code;
            EXPECT_STREQ(error.what(), c.text);
        }
    }
}

TEST(Binding, InteriorNulFailsBeforeTheSamplerIsCalled) {
    using namespace std::string_literals;
    // The s suffix keeps the full length of the literal; built from a plain char pointer, the path
    // would end at "in" and hold no NUL.
    const fs::path bad("in\0side.hdr"s);
    // Each pass puts the bad path in one of the four path options and leaves the others valid, so
    // a check missing for one of them shows up by its index.
    for (int which = 0; which < 4; ++which) {
        SampleOptions options("in.hdr");
        if (which == 0) options.input_path = bad;
        if (which == 1) options.output_cubemap_path = bad;
        if (which == 2) options.output_lut_path = bad;
        if (which == 3) options.pipeline_cache_path = bad;
        FakeEntry::answer(0, nullptr);
        try {
            sample(options, &FakeEntry::call);
            ADD_FAILURE() << which;
        } catch (const Error& error) {
            EXPECT_EQ(error.kind(), Error::Kind::InvalidPath);
            EXPECT_EQ(error.path(), bad);
            // The expected text spells the NUL as a backslash and a zero. A raw NUL would end the
            // C string that what() returns and cut off "side.hdr".
            EXPECT_STREQ(error.what(), "path contains an interior NUL byte: in\\0side.hdr");
        }
        // The count was set to zero in this same pass, so a nonzero value means the entry was
        // reached with a bad path.
        EXPECT_EQ(FakeEntry::calls, 0);
    }
}

}  // namespace
