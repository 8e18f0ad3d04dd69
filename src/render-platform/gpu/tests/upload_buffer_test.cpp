/*
 * Checks which buffer an upload leaves behind when one Buffer variable is reused for data of
 * changing length, reading the bytes back through its mapped memory.
 */
#include "gpu_fixture.hpp"

#include <render_platform/gpu/upload_buffer.hpp>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace render_platform::gpu {
namespace {

using testing::GpuTest;

std::vector<std::byte> bytes(std::size_t count, std::uint8_t value) { return std::vector<std::byte>(count, std::byte{value}); }

// Uploads in a row into one buffer: its size after each, and whether the
// upload kept the buffer it found.
TEST_F(GpuTest, UploadBufferGrowsByDoublingAndKeepsABufferThatHoldsTheBytes) {
    struct Case {
        std::size_t bytes;
        std::uint64_t size;
        bool kept;
    };
    // The order matters, as each case starts from the buffer of the one before. 4097 bytes no
    // longer fit 4096 and double it to 8192; 20000 needs two doublings, to 32768; 10 bytes then
    // keep that size, so buffers don't shrink.
    const Case cases[] = {
        {100, 4096, false}, {4096, 4096, true}, {4097, 8192, false}, {20000, 32768, false}, {10, 32768, true},
    };
    Buffer buffer;
    std::uint8_t value = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        const std::uint64_t before = buffer ? buffer.id() : 0;
        const std::vector<std::byte> written = bytes(c.bytes, value);
        upload_buffer(*context, buffer, written, BufferUsage::storage, "uploaded");
        ASSERT_TRUE(buffer);
        EXPECT_EQ(buffer.size(), c.size);
        EXPECT_EQ(buffer.id() == before, c.kept);
        EXPECT_EQ(buffer.desc().location, MemoryLocation::upload);
        EXPECT_EQ(std::vector<std::byte>(buffer.mapped().begin(), buffer.mapped().begin() + static_cast<std::ptrdiff_t>(c.bytes)), written);
        // A new fill value for each upload keeps bytes left from an earlier one from passing as
        // the new ones.
        ++value;
    }
}

TEST_F(GpuTest, UploadBufferOfNoBytesMakesNoBuffer) {
    Buffer buffer;
    upload_buffer(*context, buffer, {}, BufferUsage::uniform, "uploaded");
    EXPECT_FALSE(buffer);
}

}  // namespace
}  // namespace render_platform::gpu
