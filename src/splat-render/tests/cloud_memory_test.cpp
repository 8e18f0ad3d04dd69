// A cloud is sized from its header: the converter, run with its address
// space capped, refuses a cloud that cannot fit before decoding it and
// converts one that can.

#include <splat_render/cloud_files.hpp>

#include <test_support/scratch_directory.hpp>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>

namespace splat_render {
namespace {

namespace fs = std::filesystem;

/// A binary PLY of `count` splats of degree 0, every property one byte.
void write_byte_cloud(const fs::path& path, std::size_t count) {
    std::string text = fmt::format("ply\nformat binary_little_endian 1.0\nelement vertex {}\n", count);
    for (const char* name : {"x", "y", "z", "opacity", "scale_0", "scale_1", "scale_2", "rot_0", "rot_1", "rot_2", "rot_3"}) {
        text += fmt::format("property uchar {}\n", name);
    }
    text += "end_header\n";
    // Opacity 5 (a logit), scales e⁰ = 1, rotation w = 1.
    const std::string record{'\1', '\2', '\3', '\5', '\0', '\0', '\0', '\1', '\0', '\0', '\0'};
    // Binary mode and the brace-built record, which keeps its '\0' bytes, put exactly 11 bytes per
    // splat after the header. A million splats are thus an 11 MB body, far below the cap, although
    // decoded they need more than it.
    std::ofstream file(path, std::ios::binary);
    file << text;
    for (std::size_t i = 0; i < count; ++i) file << record;
}

std::string read_text(const fs::path& path) {
    std::ifstream file(path);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(CloudMemory, ACloudPastTheMemoryTheProcessCanHaveIsRefusedFromItsHeader) {
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the address sanitizer maps terabytes of shadow memory at start, which no cap on the address space "
                    "or the data segment lets the capped converter do";
#endif
    // 268,435,456 bytes. At 320 bytes per splat the first case needs 320,000,000 and is refused;
    // the second needs 32,000,000 and fits.
    constexpr std::uint64_t kCap = std::uint64_t{256} << 20;
    const struct {
        std::size_t count;
        std::string printed;  // on standard error when refused, else standard output
        bool refused;
    } cases[] = {
        {1'000'000, fmt::format("its 1000000 splats of degree 0 need about 320000000 bytes (320 per splat), more than the {} bytes of "
                                "memory this process can have",
                                kCap),
         true},
        {100'000, "100000 splats of degree 0", false},
    };
    // The printed figures rest on this size, so a change to the per-splat cost shows here as well
    // as in the message. Degree 3 adds 180 bytes: 15 more coefficients for each of 3 channels, 4
    // bytes each.
    EXPECT_EQ(splat_bytes(0), 320u);
    EXPECT_EQ(splat_bytes(3), 500u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        // A new directory per case, so that the check on the output file cannot be met by a cloud
        // left from another case.
        vorrik_utils::testing::ScratchDirectory scratch;
        const fs::path in = scratch.path() / "cloud.ply", out = scratch.path() / "cloud.gcloud";
        write_byte_cloud(in, c.count);
        // The shell caps itself, in KiB (262,144), so the test process stays uncapped. `exec` then
        // puts the converter in the shell's place, under the same cap and with its exit status
        // handed straight to `system`.
        const std::string command = fmt::format("ulimit -v {}; exec '{}' '{}' '{}' >'{}' 2>'{}'", kCap / 1024, PLY_TO_GCLOUD, in.string(),
                                                out.string(), (scratch.path() / "stdout").string(), (scratch.path() / "stderr").string());
        const int status = std::system(command.c_str());
        // WEXITSTATUS has a meaning only after a normal exit; a converter killed by a signal stops
        // the case here.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), c.refused ? 1 : 0);
        const std::string printed = read_text(scratch.path() / (c.refused ? "stderr" : "stdout"));
        EXPECT_NE(printed.find(c.printed), std::string::npos) << printed;
        if (c.refused) {
            EXPECT_TRUE(printed.starts_with(fmt::format("cannot read Gaussian cloud {}: ", in.string()))) << printed;
        }
        EXPECT_EQ(fs::exists(out), !c.refused);
    }
}

}  // namespace
}  // namespace splat_render
