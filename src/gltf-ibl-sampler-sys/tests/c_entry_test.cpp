/*
 * Feeds the sampler's C entry point good and bad option records and compares the returned code,
 * message text and printed output. The tests spoil a copy of one valid record, so a failure points
 * at the field that was changed. Record checks come first, then failures of a whole run, then
 * exceptions thrown from a replaced Vulkan function. A result's message goes back to the library's
 * release function once it has been compared.
 */
#include "gltf_ibl_sampler_sys/c_entry.h"

#include "gltf_ibl_sampler_sys/error_message.hpp"
#include "gltf_ibl_sampler_sys/result_code.hpp"
#include "gltf_ibl_sampler_sys/vulkan_dispatch.hpp"
#include "test_support/scratch_directory.hpp"
#include "test_support/ibl_fixtures.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <stdexcept>
#include <string>

namespace {

using vorrik_utils::testing::ScratchDirectory;

// The offsets assume 8-byte pointers: three pointers fill bytes 0 to 23, six 4-byte fields fill 24
// to 47, and the two flags take 48 and 49. The last pointer needs a multiple of 8, so bytes 50 to
// 55 are padding and the record ends at 56 + 8 = 64. Callers that lay out the record themselves
// depend on these numbers, so inserting or reordering a field breaks them.
TEST(CEntry, RecordHasNaturalAlignment) {
    EXPECT_EQ(offsetof(gltf_ibl_sampler_options, input_path), 0u);
    EXPECT_EQ(offsetof(gltf_ibl_sampler_options, output_cubemap_path), 8u);
    EXPECT_EQ(offsetof(gltf_ibl_sampler_options, output_lut_path), 16u);
    EXPECT_EQ(offsetof(gltf_ibl_sampler_options, distribution), 24u);
    EXPECT_EQ(offsetof(gltf_ibl_sampler_options, cubemap_resolution), 28u);
    EXPECT_EQ(offsetof(gltf_ibl_sampler_options, mip_level_count), 32u);
    EXPECT_EQ(offsetof(gltf_ibl_sampler_options, sample_count), 36u);
    EXPECT_EQ(offsetof(gltf_ibl_sampler_options, target_format), 40u);
    EXPECT_EQ(offsetof(gltf_ibl_sampler_options, lod_bias), 44u);
    EXPECT_EQ(offsetof(gltf_ibl_sampler_options, debug_output), 48u);
    EXPECT_EQ(offsetof(gltf_ibl_sampler_options, pipeline_cache_enabled), 49u);
    EXPECT_EQ(offsetof(gltf_ibl_sampler_options, pipeline_cache_path), 56u);
    EXPECT_EQ(sizeof(gltf_ibl_sampler_options), 64u);
}

gltf_ibl_sampler_options validRecord() {
    // The empty braces zero whatever is not set below: resolution, level count and bias are 0, and
    // the pipeline cache is off with a null path.
    gltf_ibl_sampler_options record{};
    record.input_path = "in.hdr";
    record.output_cubemap_path = "out.ktx2";
    record.output_lut_path = "lut.png";
    record.distribution = 1;
    record.sample_count = 16;
    record.target_format = 97;
    return record;
}

TEST(CEntry, ChecksTheRecordInOrderBeforeRunning) {
    struct Case {
        // Captureless lambdas convert to this plain function pointer, which also fixes the type
        // behind their auto parameter.
        void (*edit)(gltf_ibl_sampler_options&);
        const char* message;
    };
    const Case cases[] = {
        {[](auto& r) { r.input_path = nullptr; }, "input_path must not be null"},
        {[](auto& r) { r.output_cubemap_path = nullptr; }, "output_cubemap_path must not be null"},
        {[](auto& r) { r.output_lut_path = nullptr; }, "output_lut_path must not be null"},
        {[](auto& r) { r.distribution = 3; }, "invalid distribution"},
        {[](auto& r) { r.target_format = 100; }, "invalid target_format"},
        {[](auto& r) { r.target_format = 0; }, "invalid target_format"},
        {[](auto& r) { r.pipeline_cache_enabled = true; }, "pipeline_cache_path must not be null when enabled"},
        {[](auto& r) { r.sample_count = 0; }, "invalid sample_count"},
        // The first failing check answers.
        {[](auto& r) { r.output_lut_path = nullptr, r.distribution = 9, r.sample_count = 0; },
         "output_lut_path must not be null"},
        {[](auto& r) { r.distribution = 3, r.target_format = 100; }, "invalid distribution"},
    };
    for (const Case& c : cases) {
        // Built afresh for each case, so that one edit cannot mask the next.
        gltf_ibl_sampler_options record = validRecord();
        c.edit(record);
        const gltf_ibl_sampler_result result = gltf_ibl_sampler_sample_safe(&record);
        EXPECT_EQ(result.code, 7u) << c.message;
        ASSERT_NE(result.error_message, nullptr);
        EXPECT_STREQ(result.error_message, c.message);
        gltf_ibl_sampler_free_error_message(result.error_message);
    }
    const gltf_ibl_sampler_result none = gltf_ibl_sampler_sample_safe(nullptr);
    EXPECT_EQ(none.code, 7u);
    EXPECT_STREQ(none.error_message, "options must not be null");
    gltf_ibl_sampler_free_error_message(none.error_message);
}

TEST(CEntry, RunFailuresCarryTheCodesName) {
    ScratchDirectory dir;
    ibl_testing::writeHdrPanorama(dir / "pano.hdr", 64, 32, [](int, int) { return ibl_testing::Rgb{1, 1, 1}; });
    // These strings own the characters: the cases and records hold bare c_str pointers, which must
    // stay valid until the loop ends.
    const std::string input = (dir / "pano.hdr").string();
    const std::string cube = (dir / "cube.ktx2").string();
    const std::string missing = (dir / "missing.hdr").string();
    // A missing panorama is reported with its path and the system's error text, whereas the
    // level-count cases return just the code's name and print their reason.
    const std::string unread = "input panorama " + missing + " cannot be read: No such file or directory (os error 2)";
    struct Case {
        const char* input;
        std::uint32_t mips;
        std::uint32_t code;
        const char* message;
    };
    // A panorama 32 rows high gives a cube side of 16, whose chain 16, 8, 4, 2, 1 has five levels,
    // so neither 32 nor the largest 32-bit count can fit.
    const Case cases[] = {
        {missing.c_str(), 0, 3, unread.c_str()},
        {input.c_str(), 32, 7, "InvalidArgument"},
        {input.c_str(), 4294967295u, 7, "InvalidArgument"},
    };
    for (const Case& c : cases) {
        gltf_ibl_sampler_options record = validRecord();
        record.input_path = c.input;
        record.output_cubemap_path = cube.c_str();
        record.mip_level_count = c.mips;
        testing::internal::CaptureStdout();
        const gltf_ibl_sampler_result result = gltf_ibl_sampler_sample_safe(&record);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(result.code, c.code) << out;
        EXPECT_STREQ(result.error_message, c.message);
        if (c.code == 7) {
            EXPECT_NE(out.find("Error: CubemapResolution incompatible with MipmapCount\n"), std::string::npos) << out;
        }
        gltf_ibl_sampler_free_error_message(result.error_message);
    }
    EXPECT_FALSE(std::filesystem::exists(cube)) << "failed runs write nothing";
}

TEST(CEntry, MessagesAreHeapCopiesExceptTheStaticAllocationFailure) {
    char* unknown = IBLLib::copy_error_message(nullptr);
    EXPECT_STREQ(unknown, "unknown glTF IBL Sampler error");
    gltf_ibl_sampler_free_error_message(unknown);
    // Freeing the static text would abort the process.
    EXPECT_STREQ(IBLLib::allocationFailureMessage(), "failed to allocate glTF IBL Sampler error message");
    // Both calls must return normally, so a caller can hand back whichever message it received
    // without telling the static text from a heap copy.
    gltf_ibl_sampler_free_error_message(IBLLib::allocationFailureMessage());
    gltf_ibl_sampler_free_error_message(nullptr);
}

TEST(CEntry, NoExceptionCrossesTheBoundary) {
    struct Case {
        void (*inject)(IBLLib::DispatchOverride&);
        const char* message;
    };
    const Case cases[] = {
        {[](IBLLib::DispatchOverride& s) {
             s.table().vkCreateInstance = [](const VkInstanceCreateInfo*, const VkAllocationCallbacks*,
                                             VkInstance*) -> VkResult { throw std::runtime_error("driver exploded"); };
         },
         "driver exploded"},
        {[](IBLLib::DispatchOverride& s) {
             // An int has no what(), so only a catch-all handler can stop it, and a fixed text
             // stands in for the description.
             s.table().vkCreateInstance = [](const VkInstanceCreateInfo*, const VkAllocationCallbacks*,
                                             VkInstance*) -> VkResult { throw 42; };
         },
         "an unknown exception was raised inside the glTF IBL Sampler"},
    };
    for (const Case& c : cases) {
        IBLLib::DispatchOverride seam;
        c.inject(seam);
        const gltf_ibl_sampler_options record = validRecord();
        // No test here creates in.hdr, yet the driver's message is expected: the instance is
        // created before the panorama is read.
        const gltf_ibl_sampler_result result = gltf_ibl_sampler_sample_safe(&record);
        EXPECT_EQ(result.code, 7u);
        EXPECT_STREQ(result.error_message, c.message);
        gltf_ibl_sampler_free_error_message(result.error_message);
    }
}

TEST(ResultCode, NamesFollowTheTable) {
    const char* names[] = {"Success",
                           "VulkanInitializationFailed",
                           "VulkanError",
                           "InputPanoramaFileNotFound",
                           "ShaderFileNotFound",
                           "ShaderCompilationFailed",
                           "FileNotFound",
                           "InvalidArgument",
                           "KtxError",
                           "StbError"};
    // Calling value() on an empty optional throws, so a code that lost its name fails here; 10 is
    // the first number past the table.
    for (std::uint32_t code = 0; code < 10; ++code) EXPECT_STREQ(IBLLib::resultCodeName(code).value(), names[code]);
    EXPECT_FALSE(IBLLib::resultCodeName(10).has_value());
    EXPECT_FALSE(IBLLib::resultCodeName(12).has_value());
}

}  // namespace
