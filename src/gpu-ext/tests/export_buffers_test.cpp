/*
 * Exercises the export from memory type choice to descriptor closing, mostly on the context and
 * raw access that the fixture supplies. Failures are provoked by replacing entries of the function
 * table with fakes that consult one global plan and otherwise forward to the real functions.
 * Descriptors are checked by asking whether they are still open, and log capture shows which
 * messages each path wrote.
 */
#include "export_fixture.hpp"

#include <gpu_ext/extension/errors.hpp>
#include <gpu_ext/extension/handle.hpp>
#include <gpu_ext/extension/plugin.hpp>
#include <gpu_ext/platform/platform_impl.hpp>

#include <render_platform/gpu/frame.hpp>

#include <vorrik_log/testing/log_capture.hpp>

#include <numeric>

namespace gpu_ext {
namespace {

namespace gpu = render_platform::gpu;
using extension::DataShape;
using extension::ElementType;
using extension::ExportBufferDesc;
using extension::ExportError;
using testing::ExportTest;
using testing::is_open;

// Needs no device: the property table is filled by hand, with type 0 host-visible only, type 1
// device-local, and type 2 both.
TEST(ExportMemoryType, TheLowestDeviceLocalTypeTheRequirementsAllow) {
    VkPhysicalDeviceMemoryProperties memory{};
    memory.memoryTypeCount = 3;
    memory.memoryTypes[0].propertyFlags = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT;
    memory.memoryTypes[1].propertyFlags = VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT;
    memory.memoryTypes[2].propertyFlags = VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT | VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT;
    struct Case {
        std::uint32_t bits;
        std::optional<std::uint32_t> chosen;
    };
    // 0b111 allows all three types, yet type 0 is not device-local, so 1 wins. 0b001 leaves just
    // that type and 0 leaves none, so both give nothing.
    for (const Case& c : {Case{0b110, 1}, Case{0b100, 2}, Case{0b111, 1}, Case{0b001, std::nullopt}, Case{0, std::nullopt}})
        EXPECT_EQ(extension::handle::export_memory_type(memory, c.bits), c.chosen) << c.bits;
    // Entries beyond the count must be ignored, even though their flags are still set from above.
    memory.memoryTypeCount = 0;
    EXPECT_EQ(extension::handle::export_memory_type(memory, 0b110), std::nullopt);
}

// Covers the successful path with two requests that differ in size, shape and element type, so
// swapped or shared entries would show.
TEST_F(ExportTest, EachRequestBecomesAnOpenDescriptorWithItsSizeAndNhwcShape) {
    // 1,001 bytes: the allocation is rounded up, the recorded size is not.
    const std::vector<ExportBufferDesc> requests = {{8u * 48 * 64 * 4 * 4, 8, 64, 48, 4, ElementType::f32},
                                                    {1001, 1, 7, 11, 1, ElementType::u32}};
    auto built = extension::export_buffers(*context, raw, requests);
    ASSERT_TRUE(built.has_value());
    const auto buffers = built->data.get_all_buffers();
    ASSERT_EQ(buffers.size(), 2u);
    ASSERT_EQ(built->gpu.buffers.size(), 2u);
    // Requests name width before height, the shape has height first: width 64 and height 48 turn
    // into 48, 64.
    const std::array<std::uint32_t, 4> shapes[] = {{8, 48, 64, 4}, {1, 11, 7, 1}};
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_TRUE(is_open(static_cast<int>(buffers[i].handle->raw_handle()))) << i;
        EXPECT_EQ(buffers[i].size, requests[i].size);
        EXPECT_EQ(buffers[i].shape, (DataShape{DataShape::Layout::Nhwc, shapes[i]}));
        EXPECT_EQ(buffers[i].platform, extension::Platform::Linux);
        EXPECT_EQ(buffers[i].element, requests[i].element);
        // The adopted GPU buffer must report the requested size too, 1,001 for the second request.
        EXPECT_EQ(built->gpu.buffers[i].size(), requests[i].size);
        // Every copy shares the one handle.
        EXPECT_EQ(buffers[i].handle, built->data.buffers[i].handle);
    }
    // Each request has its own allocation and so its own descriptor.
    EXPECT_NE(buffers[0].handle->raw_handle(), buffers[1].handle->raw_handle());
}

// The validation layer (checked at tear-down) refuses a copy into a buffer
// made without the copy-destination usage.
TEST_F(ExportTest, AnExportedBufferTakesACopyOnTheGpu) {
    // 1 x 4 x 4 x 4 values of four bytes make the 256 bytes.
    const std::vector<ExportBufferDesc> requests = {{256, 1, 4, 4, 4, ElementType::f32}};
    auto built = extension::export_buffers(*context, raw, requests);
    ASSERT_TRUE(built.has_value());
    // 64 values of four bytes fill the 256 bytes of the source exactly.
    std::vector<std::uint32_t> values(64);
    std::iota(values.begin(), values.end(), 7u);
    const gpu::Buffer source = context->create_buffer({"source", 256, gpu::BufferUsage::storage | gpu::BufferUsage::copy_src});
    context->write_buffer(source, 0, std::as_bytes(std::span(values)));
    gpu::Frame frame = context->begin_frame();
    frame.add_pass("copy", [&](gpu::CommandRecorder& commands) { commands.copy_buffer(source, 0, built->gpu.buffers[0], 0, 256); });
    context->submit(frame);
    // Waits for the submitted copy, so it has finished before the buffers go out of scope.
    EXPECT_TRUE(context->poll(true));
}

// An empty request list counts as success; the error appears only when the buffers are asked for.
TEST_F(ExportTest, NoRequestsExportNothingAndTheListIsEmpty) {
    auto built = extension::export_buffers(*context, raw, {});
    ASSERT_TRUE(built.has_value());
    try {
        (void)built->data.get_all_buffers();
        ADD_FAILURE() << "an empty export gave buffers";
    } catch (const ExportError& error) {
        EXPECT_EQ(error.kind(), ExportError::Kind::Empty);
        EXPECT_STREQ(error.what(), "Empty");
    }
}

// Fakes over the real functions: one call of a kind fails at a given ordinal,
// the descriptors handed out and the releases are counted.
struct Plan {
    enum class Call { none, create, requirements, allocate, bind, get_fd };
    Call fail = Call::none;
    // Counted from 1: with 3, the third call of the chosen kind fails.
    int at = 0;
    int calls = 0;
    int destroyed = 0;
    int freed = 0;
    // Descriptors from successful calls, kept as plain numbers so that they can be tested after
    // their owners are gone.
    std::vector<int> fds;
    // The real table the fakes forward to; it must be set before any of them is called.
    extension::vulkan_access::DeviceFunctions real;
};
// Global because the fakes are plain Vulkan function pointers and cannot carry state of their own.
Plan plan;

// The counter advances only for the chosen kind, because the comparison before it short-circuits.
// With at = 3, calls one and two compare 1 and 2 to 3 and pass, the third matches, and later ones
// pass again.
bool fails_now(Plan::Call call) { return plan.fail == call && ++plan.calls == plan.at; }

VKAPI_ATTR VkResult VKAPI_CALL fake_create(VkDevice d, const VkBufferCreateInfo* i, const VkAllocationCallbacks* a, VkBuffer* b) {
    return fails_now(Plan::Call::create) ? VK_ERROR_OUT_OF_DEVICE_MEMORY : plan.real.create_buffer(d, i, a, b);
}
VKAPI_ATTR void VKAPI_CALL fake_requirements(VkDevice d, VkBuffer b, VkMemoryRequirements* r) {
    plan.real.get_buffer_memory_requirements(d, b, r);
    // This Vulkan call returns no result, so failure is imitated by an empty type mask, for which
    // no memory type qualifies.
    if (fails_now(Plan::Call::requirements)) r->memoryTypeBits = 0;
}
VKAPI_ATTR VkResult VKAPI_CALL fake_allocate(VkDevice d, const VkMemoryAllocateInfo* i, const VkAllocationCallbacks* a, VkDeviceMemory* m) {
    return fails_now(Plan::Call::allocate) ? VK_ERROR_OUT_OF_DEVICE_MEMORY : plan.real.allocate_memory(d, i, a, m);
}
VKAPI_ATTR VkResult VKAPI_CALL fake_bind(VkDevice d, VkBuffer b, VkDeviceMemory m, VkDeviceSize o) {
    return fails_now(Plan::Call::bind) ? VK_ERROR_OUT_OF_DEVICE_MEMORY : plan.real.bind_buffer_memory(d, b, m, o);
}
VKAPI_ATTR VkResult VKAPI_CALL fake_get_fd(VkDevice d, const VkMemoryGetFdInfoKHR* i, int* fd) {
    // Returns before the descriptor is recorded, so the list holds only ones that were really
    // handed out.
    if (fails_now(Plan::Call::get_fd)) return VK_ERROR_TOO_MANY_OBJECTS;
    const VkResult result = plan.real.get_memory_fd(d, i, fd);
    plan.fds.push_back(*fd);
    return result;
}
VKAPI_ATTR void VKAPI_CALL fake_destroy(VkDevice d, VkBuffer b, const VkAllocationCallbacks* a) {
    ++plan.destroyed;
    plan.real.destroy_buffer(d, b, a);
}
VKAPI_ATTR void VKAPI_CALL fake_free(VkDevice d, VkDeviceMemory m, const VkAllocationCallbacks* a) {
    ++plan.freed;
    plan.real.free_memory(d, m, a);
}

// Walks through every step that can fail. Each case states the expected messages and how many of
// the failing request's objects exist by then: none when creation fails, the buffer alone until
// allocation succeeds, and both from binding onwards.
TEST_F(ExportTest, AFailedThirdRequestOfFourExportsNothingAndClosesTheFirstTwo) {
    struct Case {
        Plan::Call fail;
        std::vector<std::string> logged;
        int destroyed, freed;  // the failing request's own objects
    };
    const Case cases[] = {
        {Plan::Call::create, {"vulkan buffer creation failed : VulkanBufferCreate(VK_ERROR_OUT_OF_DEVICE_MEMORY)"}, 0, 0},
        {Plan::Call::requirements, {"No suitable memory type"}, 1, 0},
        {Plan::Call::allocate,
         {"vulkan export memory creation failed : VK_ERROR_OUT_OF_DEVICE_MEMORY, with alloc info : VkMemoryAllocateInfo",
          "alloc_device_memory error : ExportMemCreationFailed"},
         1, 0},
        {Plan::Call::bind, {"vulkan bind buffer memory failed : VK_ERROR_OUT_OF_DEVICE_MEMORY"}, 1, 1},
        {Plan::Call::get_fd,
         {"vulkan get_memory_fd failed : VK_ERROR_TOO_MANY_OBJECTS, with handle_info : VkMemoryGetFdInfoKHR",
          "export_handle error : GetFdHandleFailed"},
         1, 1},
    };
    // Four requests, so that one remains after the failing third and must not be started.
    const std::vector<ExportBufferDesc> requests(4, ExportBufferDesc{1024, 1, 8, 8, 4, ElementType::f32});
    for (const Case& c : cases) {
        // Reset for each case: fail at the third call, counters at zero, no descriptors, and the
        // real table taken from the fixture.
        plan = Plan{c.fail, 3, 0, 0, 0, {}, raw.device};
        auto faked = raw;
        faked.device.create_buffer = fake_create;
        faked.device.get_buffer_memory_requirements = fake_requirements;
        faked.device.allocate_memory = fake_allocate;
        faked.device.bind_buffer_memory = fake_bind;
        faked.device.get_memory_fd = fake_get_fd;
        faked.device.destroy_buffer = fake_destroy;
        faked.device.free_memory = fake_free;
        const vorrik_log::testing::LogCapture log("gpu_ext");
        EXPECT_FALSE(extension::export_buffers(*context, faked, requests).has_value());
        // Requests one and two got descriptors; the third never does, whichever step fails.
        ASSERT_EQ(plan.fds.size(), 2u);
        for (const int fd : plan.fds) EXPECT_FALSE(is_open(fd)) << fd;
        // Only releases through the faked table are counted. The two adopted buffers belong to the
        // GPU layer by then and do not show up here.
        EXPECT_EQ(plan.destroyed, c.destroyed);
        EXPECT_EQ(plan.freed, c.freed);
        const auto messages = log.messages();
        // One more than the case lists, for the closing message that the export logs after any
        // failure.
        ASSERT_EQ(messages.size(), c.logged.size() + 1);
        // rfind with position 0 tests for a prefix, so the sizes and handle values that follow in
        // some messages need not be known.
        for (std::size_t i = 0; i < c.logged.size(); ++i) EXPECT_EQ(messages[i].rfind(c.logged[i], 0), 0u) << messages[i];
        EXPECT_EQ(messages.back(), "Error in [build_export_gpu_resources]: cannot export buffer.");
    }
}

// Uses a pipe in place of exported memory, since the handle treats any descriptor alike and no
// device is needed.
TEST(BufferHandle, ClosedExactlyOnceWhenTheLastCopyGoesUnlessTransferred) {
    for (const bool transferred : {false, true}) {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const vorrik_log::testing::LogCapture log("gpu_ext");
        extension::ExportData data;
        data.add_buffer(fds[0], {64, 1, 4, 4, 1, ElementType::f32});
        {
            // The copy shares the handle, so clearing the original list leaves one reference and
            // the descriptor stays open until this scope ends.
            const auto copy = data.get_all_buffers();
            if (transferred) copy[0].handle->mark_ownership_transferred();
            data.buffers.clear();
            EXPECT_TRUE(is_open(fds[0]));
        }
        // Open afterwards only if ownership was marked transferred, although the mark was set
        // through the copy.
        EXPECT_EQ(is_open(fds[0]), transferred);
        EXPECT_EQ(log.messages(), std::vector<std::string>{});  // no second close of a closed descriptor
        // Nobody else closes a transferred descriptor here, so the test plays the importer.
        if (transferred) ::close(fds[0]);
        ::close(fds[1]);
    }
}

// Covers both routes, the destructor and the direct call. An attempted close of a negative value
// would fail and leave a message, so an empty log shows that none was made.
TEST(BufferHandle, ANegativeHandleIsNeverClosed) {
    const vorrik_log::testing::LogCapture log("gpu_ext");
    { extension::BufferHandle handle(-1); }
    platform::platform_impl::close_handle(-5);
    EXPECT_EQ(log.messages(), std::vector<std::string>{});
}

}  // namespace
}  // namespace gpu_ext
