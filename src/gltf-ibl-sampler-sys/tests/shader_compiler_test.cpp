/*
 * Compiles the sampler's GLSL sources through ShaderCompiler and inspects the SPIR-V words it
 * returns, with no Vulkan device involved. A small instruction walker reads the entry point names
 * back, which shows that the requested name made it into the module. Failing sources must print a
 * log and leave the output vector empty. The last test compares modules compiled on several
 * threads with one compiled beforehand.
 */
#include "gltf_ibl_sampler_sys/shader_compiler.hpp"

#include "gltf_ibl_sampler_sys/shader_sources.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

using namespace IBLLib;
using Stage = ShaderCompiler::Stage;

/// The names of the module's entry points (OpEntryPoint), read from the words.
std::vector<std::string> entryPoints(const std::vector<std::uint32_t>& spirv) {
    std::vector<std::string> names;
    // Instructions follow the five-word header. The high half of an instruction's first word is
    // its length in words, the low half its opcode. OpEntryPoint is 15 and keeps its name behind
    // the execution model and function id, at word 3.
    for (std::size_t at = 5; at < spirv.size();) {
        const std::uint32_t count = spirv[at] >> 16;
        if ((spirv[at] & 0xFFFF) == 15) names.emplace_back(reinterpret_cast<const char*>(&spirv[at + 3]));
        // A length of zero would never advance `at`.
        if (count == 0) break;
        at += count;
    }
    return names;
}

TEST(ShaderCompiler, CompilesEachEntryPointOfTheSamplerToSpirv10) {
    struct Case {
        const char* source;
        const char* entry;
        Stage stage;
    };
    for (const Case& c :
         {Case{fullscreenVertexSource, "main", Stage::Vertex}, Case{filterSource, "panoramaToCubeMap", Stage::Fragment},
          Case{filterSource, "filterCubeMap", Stage::Fragment}}) {
        // Filled with stale words, so a compile that appended to the vector would fail the magic
        // check.
        std::vector<std::uint32_t> spirv{1, 2, 3};
        ASSERT_TRUE(ShaderCompiler::instance().compile(c.source, c.entry, c.stage, spirv)) << c.entry;
        ASSERT_GT(spirv.size(), 5u);
        EXPECT_EQ(spirv[0], 0x07230203u) << "SPIR-V magic";
        EXPECT_EQ(spirv[1], 0x00010000u) << "SPIR-V 1.0";
        EXPECT_EQ(entryPoints(spirv), std::vector<std::string>{c.entry});
    }
}

TEST(ShaderCompiler, FailuresPrintTheLogAndReturnFalse) {
    const char* broken = "#version 450\nvoid main() { undefinedCall(); }\n";
    const char* including =
        "#version 450\n#extension GL_GOOGLE_include_directive : enable\n#include \"x.glsl\"\n"
        "void main() {}\n";
    for (const char* source : {broken, including}) {
        std::vector<std::uint32_t> spirv{1};
        testing::internal::CaptureStdout();
        EXPECT_FALSE(ShaderCompiler::instance().compile(source, "main", Stage::Fragment, spirv));
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find("ERROR"), std::string::npos) << out;
        EXPECT_TRUE(spirv.empty());
    }
    std::vector<std::uint32_t> spirv;
    // Captured just to keep the log out of the test output.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(ShaderCompiler::instance().compile(filterSource, "noSuchEntry", Stage::Fragment, spirv));
    testing::internal::GetCapturedStdout();
}

TEST(ShaderCompiler, TwoThreadsCompileAtOnce) {
    std::vector<std::uint32_t> reference;
    ASSERT_TRUE(ShaderCompiler::instance().compile(filterSource, "filterCubeMap", Stage::Fragment, reference));
    // Each thread writes its own slot, so no lock is needed; the results are read after the joins.
    std::vector<std::uint32_t> results[4];
    bool compiled[4] = {};
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([&, i] {
            compiled[i] =
                ShaderCompiler::instance().compile(filterSource, "filterCubeMap", Stage::Fragment, results[i]);
        });
    }
    for (auto& thread : threads) thread.join();
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(compiled[i]);
        EXPECT_EQ(results[i], reference) << "thread " << i;
    }
}

}  // namespace
