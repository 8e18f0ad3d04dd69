/*
 * Tests where resource memory comes from and when it goes back. The free list is checked alone;
 * the rest work through a context and compare memory_stats before and after. Released resources
 * stay allocated until the frames using them are done, so the tests call poll(true) before
 * expecting the old numbers. Uploads are checked by reading them back, including ones that wrap
 * the staging ring or do not fit it. Failures are injected by call name, and must surface as
 * exceptions from creation and as values from read-back.
 */
#include "gpu_fixture.hpp"

#include <render_platform/gpu/free_list.hpp>
#include <test_support/heap_counter.hpp>

#include <gmock/gmock.h>

#include <thread>

namespace render_platform::gpu {
namespace {

using testing::bytes_of;
using testing::GpuTest;

TEST(FreeList, AlignsSplitsAndMergesRanges) {
    FreeList list(1024);
    EXPECT_EQ(list.allocate(100, 1), 0u);
    EXPECT_EQ(list.allocate(100, 256), 256u);  // the gap 100..256 stays free
    EXPECT_EQ(list.allocate(150, 4), 100u);    // and is used by what fits it
    // A request that does not fit returns nullopt instead of throwing, and leaves the list as it
    // was.
    EXPECT_EQ(list.allocate(1024, 1), std::nullopt);
    // Only the sizes asked for count as used, 100 + 100 + 150; the space skipped for alignment is
    // still free.
    EXPECT_EQ(list.free_bytes(), 1024u - 350u);
    list.release(256, 100);
    list.release(0, 100);
    // Free at this point are 0..100 and 250..1024. Releasing 100..250 touches both neighbours, so
    // it has to merge on both sides.
    list.release(100, 150);
    EXPECT_TRUE(list.unused());
    EXPECT_EQ(list.range_count(), 1u);  // merged back into one range
    EXPECT_EQ(list.allocate(1024, 1), 0u);
}

// Gives an image a real pass that uses it. The frame is submitted but not waited for, so the
// caller gets an image that may still be in use by the GPU.
Image clear_target(GpuContext& context) {
    const Image image = context.create_image({"target", 64, 64, 1, 1, Format::rgba8_unorm, ImageKind::d2,
                                              ImageUsage::color_attachment | ImageUsage::copy_src});
    Frame frame = context.begin_frame();
    frame.add_pass("clear", [&](CommandRecorder& r) {
        const ColorAttachment colours[] = {{image.view(), VkClearColorValue{{1, 0, 0, 1}}}};
        r.begin_rendering({colours});
        r.end_rendering();
    });
    context.submit(frame);
    return image;
}

TEST_F(GpuTest, ReleasingATargetWhileItsPassIsInFlightReturnsItsMemoryAfterTheFrame) {
    const MemoryStats before = context->memory_stats();
    std::uint64_t value = 0;
    {
        const Image image = clear_target(*context);
        // The number of the latest submission, compared again after the release.
        value = context->submitted_value();
        EXPECT_GT(context->memory_stats().used_bytes, before.used_bytes);
    }
    // Released with its frame possibly still running: the memory stays until the frame is done.
    EXPECT_GT(context->memory_stats().used_bytes, before.used_bytes);
    // An unchanged value shows that releasing the image submitted nothing by itself.
    EXPECT_EQ(value, context->submitted_value());
    // A full wait finishes the frame, after which the memory must be back without any further
    // call.
    context->poll(true);
    EXPECT_EQ(context->memory_stats().used_bytes, before.used_bytes);
}

TEST_F(GpuTest, CreateReleaseCyclesKeepMemoryFlat) {
    const std::vector<std::uint32_t> words(256, 7u);
    MemoryStats after_warm_up;
    for (int cycle = 0; cycle < 1000; ++cycle) {
        {
            const Image image = clear_target(*context);
            const Buffer buffer = context->create_buffer({"cycle", 1024, BufferUsage::storage});
            context->write_buffer(buffer, 0, bytes_of(words));
        }
        // Does not wait, so the memory of several cycles may be pending at once, as in a running
        // program.
        context->poll(false);
        // The baseline is taken after ten cycles, when the memory blocks that the loop needs have
        // been allocated.
        if (cycle == 9) after_warm_up = context->memory_stats();
    }
    context->poll(true);
    const MemoryStats end = context->memory_stats();
    // Blocks are kept for reuse, so device memory is compared with the warm state and not with the
    // empty start.
    EXPECT_EQ(end.device_bytes, after_warm_up.device_bytes);
    EXPECT_EQ(end.blocks, after_warm_up.blocks);
    // Not an equality, because the baseline may still include resources waiting for their frame,
    // while the end comes after a full wait.
    EXPECT_LE(end.used_bytes, after_warm_up.used_bytes);
}

TEST_F(GpuTest, ResourcesReleasedOnAnotherThreadWaitForTheFrame) {
    const MemoryStats before = context->memory_stats();
    std::vector<Image> images;
    for (int i = 0; i < 20; ++i) images.push_back(clear_target(*context));
    // The images are moved into the thread's closure, so their last handles go away over there.
    // Joining first makes sure that all releases have happened before the poll.
    std::thread([moved = std::move(images)]() mutable { moved.clear(); }).join();
    context->poll(true);
    EXPECT_EQ(context->memory_stats().used_bytes, before.used_bytes);
}

TEST(ResourceLifetime, AResourceMayOutliveItsContext) {
    Buffer survivor;
    Image image;
    {
        auto context = testing::validated_context();
        survivor = context->create_buffer({"survivor", 256, BufferUsage::storage});
        image = clear_target(*context);
    }
    // The size is still readable although the context is gone.
    EXPECT_EQ(survivor.size(), 256u);
    // Dropping the handles now must not touch the device, which was destroyed along with the
    // context.
    survivor = Buffer();
    image = Image();
}

TEST_F(GpuTest, LargeAndExportableBuffersGetMemoryOfTheirOwn) {
    const MemoryStats before = context->memory_stats();
    const Buffer small = context->create_buffer({"small", 4096, BufferUsage::uniform});
    // Exactly the threshold already counts as large, so the limit is inclusive.
    const Buffer large = context->create_buffer({"large", MemoryAllocator::dedicated_threshold, BufferUsage::storage});
    BufferDesc exportable{"exportable", 4096, BufferUsage::storage | BufferUsage::copy_dst};
    exportable.exportable = true;
    const Buffer exported = context->create_buffer(exportable);
    // Two more: the large buffer for its size and the exportable one in spite of its 4096 bytes.
    // The small buffer adds none.
    EXPECT_EQ(context->memory_stats().dedicated, before.dedicated + 2);
    EXPECT_NE(small.memory(), large.memory());
    EXPECT_NE(exported.memory(), small.memory());
}

TEST_F(GpuTest, UploadsReachBuffersAndImagesInOrder) {
    std::vector<std::uint32_t> first(300), second(300);
    for (std::uint32_t i = 0; i < 300; ++i) {
        first[i] = i;
        second[i] = 1000 + i;
    }
    const Buffer buffer = context->create_buffer({"data", 1200, BufferUsage::storage});
    context->write_buffer(buffer, 0, bytes_of(first));
    // Byte 400 is word 100, so these 100 words replace words 100 to 199 of the first write and the
    // rest must survive.
    context->write_buffer(buffer, 400, std::as_bytes(std::span(second).subspan(0, 100)));
    const auto read = context->read_buffer(buffer, 0, 1200);
    ASSERT_TRUE(read.ok()) << read.error().what();
    std::vector<std::uint32_t> expected = first;
    std::copy(second.begin(), second.begin() + 100, expected.begin() + 100);
    EXPECT_EQ(testing::values_of<std::uint32_t>(read.value()), expected);

    // Each face of a cube and a BC3 image come back as written.
    const Image cube = context->create_image({"cube", 8, 8, 6, 1, Format::rgba8_unorm, ImageKind::cube,
                                              ImageUsage::sampled | ImageUsage::copy_dst});
    for (std::uint32_t face = 0; face < 6; ++face) {
        // Each face gets a value of its own, 1, 11 and so on up to 51, so faces in the wrong order
        // would show.
        std::vector<std::uint8_t> texels(8 * 8 * 4, static_cast<std::uint8_t>(10 * face + 1));
        context->write_image(cube, face, bytes_of(texels));
    }
    for (std::uint32_t face = 0; face < 6; ++face) {
        const Outcome<ImageData> data = context->read_image(cube, face);
        ASSERT_TRUE(data.ok()) << data.error().what();
        EXPECT_THAT(data.value().bytes, ::testing::Each(std::byte(10 * face + 1))) << face;
    }
    const Image compressed = context->create_image({"bc3", 8, 8, 1, 1, Format::bc3_unorm, ImageKind::d2,
                                                    ImageUsage::sampled | ImageUsage::copy_dst});
    // BC3 stores each 4 by 4 block in 16 bytes, and 8 by 8 texels make four blocks.
    std::vector<std::uint8_t> blocks(4 * 16);
    for (std::size_t i = 0; i < blocks.size(); ++i) blocks[i] = static_cast<std::uint8_t>(i * 3);
    context->write_image(compressed, 0, bytes_of(blocks));
    const Outcome<ImageData> data = context->read_image(compressed);
    ASSERT_TRUE(data.ok()) << data.error().what();
    EXPECT_EQ(data.value().bytes, std::vector<std::byte>(reinterpret_cast<std::byte*>(blocks.data()),
                                                         reinterpret_cast<std::byte*>(blocks.data()) + blocks.size()));
}

TEST_F(GpuTest, TheStagingRingWrapsAndLargeUploadsGetTheirOwnStaging) {
    // Three 7 MiB uploads wrap the 16 MiB ring; a 20 MiB one does not fit it at all.
    for (const std::size_t words : {std::size_t{7} << 18, std::size_t{7} << 18, std::size_t{7} << 18, std::size_t{5} << 20}) {
        std::vector<std::uint32_t> values(words);
        for (std::size_t i = 0; i < words; ++i) values[i] = static_cast<std::uint32_t>(i * 31 + words);
        // The buffer lives for one round, so later rounds may get memory that is still waiting on
        // earlier work.
        const Buffer buffer = context->create_buffer({"upload", words * 4, BufferUsage::storage});
        context->write_buffer(buffer, 0, bytes_of(values));
        const auto read = context->read_buffer(buffer, 0, words * 4);
        ASSERT_TRUE(read.ok()) << read.error().what();
        EXPECT_TRUE(testing::values_of<std::uint32_t>(read.value()) == values) << words;
    }
    // A mip level other than the first takes its own extent.
    const Image mipped = context->create_image({"mipped", 8, 8, 1, 2, Format::rgba8_unorm, ImageKind::d2,
                                                ImageUsage::sampled});
    // Level 1 of an 8 by 8 image is 4 by 4, hence 16 texels of 4 bytes.
    context->write_image(mipped, 0, bytes_of(std::vector<std::uint32_t>(16, 5u)), 1);
    // 64 texels would fit level 0, but the size is checked against the level that is written, so
    // this throws.
    EXPECT_THROW(context->write_image(mipped, 0, bytes_of(std::vector<std::uint32_t>(64, 5u)), 1), GpuError);
    // The image has levels 0 and 1 only, so level 2 is refused.
    EXPECT_THROW(context->write_image(mipped, 0, bytes_of(std::vector<std::uint32_t>(1, 5u)), 2), GpuError);
}

TEST(GpuHeap, ManyStagedWritesAFrameTakeNoHeapOnceWarm) {
    // Without the validation layer, whose bookkeeping takes heap of its own.
    ContextOptions options;
    options.label = "test";
    const std::unique_ptr<GpuContext> context = GpuContext::create(options);
    // Eight 256 KiB writes a frame wrap the 16 MiB ring every eighth frame;
    // a full wait every fourth frame bounds the frames in flight.
    const std::vector<std::uint32_t> words(std::size_t{1} << 16, 3u);
    // Room for all eight writes of a frame, 2 MiB, so that each goes to a range of its own.
    const Buffer target = context->create_buffer({"target", 8 * words.size() * 4, BufferUsage::storage});
    const auto frames = [&](int count) {
        for (int i = 0; i < count; ++i) {
            Frame frame = context->begin_frame();
            for (std::uint64_t write = 0; write < 8; ++write) context->write_buffer(target, write * words.size() * 4, bytes_of(words));
            context->submit(frame);
            context->poll(i % 4 == 3);
        }
        context->poll(true);
    };
    // 64 frames take the ring round eight times, so containers that grow on demand have reached
    // their size before counting starts.
    frames(64);
    const std::size_t held = vorrik_utils::testing::heap::reset_peak();
    frames(256);
    // The peak is compared, not the final level, so memory taken and given back within a frame
    // would be noticed too.
    EXPECT_EQ(vorrik_utils::testing::heap::peak(), held);
}

TEST_F(GpuTest, BadResourceRequestsAreRefusedWithTheirName) {
    EXPECT_THROW(context->create_buffer({"empty", 0, BufferUsage::storage}), GpuError);
    try {
        // The faces of a cube must be square, and 8 by 4 is not.
        context->create_image({"cube", 8, 4, 6, 1, Format::rgba8_unorm, ImageKind::cube, ImageUsage::sampled});
        ADD_FAILURE();
    } catch (const GpuError& error) {
        EXPECT_THAT(error.what(), ::testing::HasSubstr("image \"cube\""));
    }
    EXPECT_THROW(context->create_image({"bc3 target", 8, 8, 1, 1, Format::bc3_unorm, ImageKind::d2,
                                        ImageUsage::color_attachment}),
                 GpuError);
    // The image has one layer, so layer 3 does not exist. Read-back reports this in its Outcome,
    // whereas the creation calls above throw.
    const Outcome<ImageData> missing_layer = context->read_image(clear_target(*context), 3);
    ASSERT_FALSE(missing_layer.ok());
    EXPECT_THAT(missing_layer.error().what(), ::testing::HasSubstr("layer 3"));
}

TEST_F(GpuTest, AFailedAllocationIsAnErrorNamingTheCallAndLeavesNothingBehind) {
    const MemoryStats before = context->memory_stats();
    // No memory really runs out; the next call of this name just yields the given result.
    context->calls().fail_next("vkAllocateMemory", VK_ERROR_OUT_OF_DEVICE_MEMORY);
    try {
        // A buffer of this size needs its own vkAllocateMemory call. A small one could be placed
        // in an existing block and would never meet the failure.
        context->create_buffer({"large", MemoryAllocator::dedicated_threshold, BufferUsage::storage});
        ADD_FAILURE() << "no error";
    } catch (const VulkanError& error) {
        EXPECT_STREQ(error.what(), "vkAllocateMemory failed: VK_ERROR_OUT_OF_DEVICE_MEMORY");
        EXPECT_EQ(error.result(), VK_ERROR_OUT_OF_DEVICE_MEMORY);
    }
    context->poll(true);
    // Nothing may stay booked for the failed request, neither device memory nor used bytes.
    EXPECT_EQ(context->memory_stats().device_bytes, before.device_bytes);
    EXPECT_EQ(context->memory_stats().used_bytes, before.used_bytes);
    // The failure was used up above, so the same request now goes through and shows that the
    // context still works.
    EXPECT_TRUE(context->create_buffer({"large", MemoryAllocator::dedicated_threshold, BufferUsage::storage}));
}

TEST_F(GpuTest, ALostDeviceAtSubmissionComesBackFromReadBackAsAValue) {
    const Image image = clear_target(*context);
    // Finishes the clear first, so that the injected failure meets the submission made by the
    // read-back.
    context->poll(true);
    context->calls().fail_next("vkQueueSubmit2", VK_ERROR_DEVICE_LOST);
    const Outcome<ImageData> read = context->read_image(image);
    ASSERT_FALSE(read.ok());
    EXPECT_STREQ(read.error().what(), "vkQueueSubmit2 failed: VK_ERROR_DEVICE_LOST");
    // The context goes by the result code alone: the driver is fine, yet the device now counts as
    // lost.
    EXPECT_TRUE(context->device_lost());
}

}  // namespace
}  // namespace render_platform::gpu
