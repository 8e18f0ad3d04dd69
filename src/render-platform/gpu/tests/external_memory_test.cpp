/*
 * Follows device memory out of one context as a file descriptor and into another. The central rule
 * is who closes the descriptor: FdHandle does, unless ownership was marked as transferred, which
 * happens once a Vulkan import has succeeded. The round trip writes a buffer, exports it, imports
 * the memory on a second device through raw Vulkan calls and compares the words. The last test
 * covers exports that fail and return their error as a value.
 */
#include "gpu_fixture.hpp"

#include <render_platform/gpu/external_memory.hpp>
#include <render_platform/gpu/vk_low_level.hpp>

#include <gmock/gmock.h>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace render_platform::gpu {
namespace {

using testing::bytes_of;
using testing::GpuTest;
using testing::values_of;

// F_GETFD changes nothing and fails on a closed descriptor, which makes it a plain test for being
// open.
bool is_open(int fd) { return fcntl(fd, F_GETFD) != -1; }

Buffer exportable_buffer(GpuContext& context, std::uint64_t size) {
    BufferDesc desc{"exported", size, BufferUsage::storage | BufferUsage::copy_dst};
    // The flag has to be set at creation, because export_memory_fd refuses a buffer made without
    // it.
    desc.exportable = true;
    return context.create_buffer(desc);
}

TEST(FdHandle, ClosesOnceUnlessOwnershipWasTransferred) {
    // A pipe yields two real descriptors, one for each of the two ownership cases.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    { const FdHandle owned(fds[0]); }
    EXPECT_FALSE(is_open(fds[0]));
    {
        FdHandle given_away(fds[1]);
        given_away.mark_ownership_transferred();
    }
    EXPECT_TRUE(is_open(fds[1]));
    // The handle gave this descriptor up, so the test has to close it.
    close(fds[1]);
    // Closing -1 would set errno to EBADF, so an errno still at 0 shows that neither path passed
    // it on to close.
    errno = 0;
    close_fd(-1);
    { const FdHandle none(-1); }
    EXPECT_EQ(errno, 0);
}

TEST_F(GpuTest, ExportedMemoryImportedIntoAnotherContextHoldsTheSameBytes) {
    std::vector<std::uint32_t> words(1024);
    // Unsigned arithmetic wraps, and the odd multiplier gives each index a different word, so
    // shifted or repeated data would show.
    for (std::uint32_t i = 0; i < words.size(); ++i) words[i] = i * 2654435761u;
    const Buffer buffer = exportable_buffer(*context, words.size() * 4);
    context->write_buffer(buffer, 0, bytes_of(words));
    // No semaphore links the two devices, so the first has to finish the write before the second
    // one reads.
    context->poll(true);
    ASSERT_TRUE(context->read_buffer(buffer, 0, 4).ok());

    Outcome<std::shared_ptr<FdHandle>> exported = export_memory_fd(*context, buffer);
    ASSERT_TRUE(exported.ok()) << exported.error().what();
    const std::shared_ptr<FdHandle> handle = exported.value();
    ASSERT_GE(handle->raw(), 0);
    EXPECT_TRUE(is_open(handle->raw()));

    // A second device imports the descriptor and adopts buffer and memory as its own buffer.
    auto other = testing::validated_context();
    const RawVulkan raw = other->raw();
    // Vulkan wants the handle type named when the buffer is created, or imported memory may not be
    // bound to it.
    auto external = vk_struct<VkExternalMemoryBufferCreateInfo>(VK_STRUCTURE_TYPE_EXTERNAL_MEMORY_BUFFER_CREATE_INFO);
    external.handleTypes = VK_EXTERNAL_MEMORY_HANDLE_TYPE_OPAQUE_FD_BIT;
    auto info = vk_struct<VkBufferCreateInfo>(VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO);
    info.pNext = &external;
    info.size = buffer.size();
    // The transfer source bit is what allows the contents to be copied out when they are read
    // back.
    info.usage = VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT | VK_BUFFER_USAGE_STORAGE_BUFFER_BIT;
    VkBuffer imported_buffer = VK_NULL_HANDLE;
    ASSERT_EQ(vkCreateBuffer(raw.device, &info, nullptr, &imported_buffer), VK_SUCCESS);
    VkMemoryRequirements requirements;
    vkGetBufferMemoryRequirements(raw.device, imported_buffer, &requirements);
    VkPhysicalDeviceMemoryProperties memory;
    vkGetPhysicalDeviceMemoryProperties(raw.physical_device, &memory);
    auto import = vk_struct<VkImportMemoryFdInfoKHR>(VK_STRUCTURE_TYPE_IMPORT_MEMORY_FD_INFO_KHR);
    import.handleType = VK_EXTERNAL_MEMORY_HANDLE_TYPE_OPAQUE_FD_BIT;
    import.fd = handle->raw();
    auto allocate = vk_struct<VkMemoryAllocateInfo>(VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO);
    allocate.pNext = &import;
    allocate.allocationSize = requirements.size;
    // Passing 0 asks for no properties, so the first type the buffer allows is taken.
    allocate.memoryTypeIndex = *choose_memory_type(memory, requirements.memoryTypeBits, 0);
    VkDeviceMemory imported_memory = VK_NULL_HANDLE;
    // Only a successful import takes the descriptor over. On failure the assertion returns before
    // the mark below, and the handle still closes it.
    ASSERT_EQ(vkAllocateMemory(raw.device, &allocate, nullptr, &imported_memory), VK_SUCCESS);
    handle->mark_ownership_transferred();  // the import owns the descriptor now
    ASSERT_EQ(vkBindBufferMemory(raw.device, imported_buffer, imported_memory, 0), VK_SUCCESS);
    {
        // The scope ends the adopted buffer before the final poll, so complaints about its release
        // reach the messages checked below.
        const Buffer adopted = other->adopt_buffer(imported_buffer, imported_memory,
                                                   {"Raw Vulkan Buffer", buffer.size(), BufferUsage::storage});
        const auto read = other->read_buffer(adopted, 0, adopted.size());
        ASSERT_TRUE(read.ok()) << read.error().what();
        EXPECT_EQ(values_of<std::uint32_t>(read.value()), words);
    }
    other->poll(true);
    // The fixture checks only its own context, so the messages of this second one are checked
    // here.
    EXPECT_EQ(other->validation_messages(), std::vector<std::string>{});
}

TEST_F(GpuTest, ExportFailuresComeBackAsValues) {
    const Buffer plain = context->create_buffer({"plain", 256, BufferUsage::storage});
    const auto refused = export_memory_fd(*context, plain);
    ASSERT_FALSE(refused.ok());
    // The text is compared in full, including the label that tells which buffer was refused.
    EXPECT_STREQ(refused.error().what(), "buffer \"plain\" was not made exportable");

    const Buffer buffer = exportable_buffer(*context, 256);
    // The injected failure is used up by the next call of that name, so the second export of the
    // same buffer succeeds.
    context->calls().fail_next("vkGetMemoryFdKHR", VK_ERROR_TOO_MANY_OBJECTS);
    const auto failed = export_memory_fd(*context, buffer);
    ASSERT_FALSE(failed.ok());
    EXPECT_STREQ(failed.error().what(), "vkGetMemoryFdKHR failed: VK_ERROR_TOO_MANY_OBJECTS");

    const auto exported = export_memory_fd(*context, buffer);
    ASSERT_TRUE(exported.ok());
    const int fd = exported.value()->raw();
    EXPECT_TRUE(is_open(fd));
    std::shared_ptr<FdHandle> copy = exported.value();
    copy.reset();
    EXPECT_TRUE(is_open(fd));  // a copy of the record going closes nothing
}

}  // namespace
}  // namespace render_platform::gpu
