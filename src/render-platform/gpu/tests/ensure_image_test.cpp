/*
 * Checks when ensure_image keeps the image in a slot and when it puts a new one there. Every case
 * asks for the same 16 by 8 rgba8 image and varies only what the slot holds beforehand. Whether
 * the image was replaced is read from its id, and the slot must match the request either way.
 */
#include "gpu_fixture.hpp"

#include <render_platform/gpu/ensure_image.hpp>

#include <cstdint>

namespace render_platform::gpu {
namespace {

using testing::GpuTest;

constexpr ImageUsage kUsage = ImageUsage::color_attachment | ImageUsage::sampled;

// What the slot holds before the call, and whether the call keeps it.
struct Case {
    const char* name;
    ImageDesc held;
    bool kept;
};

ImageDesc held(std::uint32_t width, std::uint32_t height, Format format, ImageUsage usage) {
    ImageDesc desc;
    desc.label = "held";
    desc.width = width;
    desc.height = height;
    desc.format = format;
    desc.usage = usage;
    return desc;
}

TEST_F(GpuTest, EnsureImageKeepsTheSlotOnlyWhileItsImageIsWhatIsAsked) {
    ImageDesc two_layers = held(16, 8, Format::rgba8_unorm, kUsage);
    // The kind changes along with the layer count, so this case differs from the request in both.
    two_layers.kind = ImageKind::d2_array;
    two_layers.layers = 2;
    ImageDesc two_mips = held(16, 8, Format::rgba8_unorm, kUsage);
    two_mips.mip_levels = 2;
    const Case cases[] = {
        {"the same", held(16, 8, Format::rgba8_unorm, kUsage), true},
        {"another width", held(8, 8, Format::rgba8_unorm, kUsage), false},
        {"another height", held(16, 16, Format::rgba8_unorm, kUsage), false},
        {"another format at the same size", held(16, 8, Format::rgba16_float, kUsage), false},
        {"another usage", held(16, 8, Format::rgba8_unorm, ImageUsage::sampled | ImageUsage::copy_dst), false},
        {"layers", two_layers, false},
        {"mip levels", two_mips, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image slot = context->create_image(c.held);
        // The address of the slot is the same in both outcomes, so only the id can tell a kept
        // image from a new one.
        const std::uint64_t before = slot.id();
        const Image& image = ensure_image(*context, slot, "asked", 16, 8, Format::rgba8_unorm, kUsage);
        // The returned reference is to the caller's slot itself and lives no longer than it does.
        EXPECT_EQ(&image, &slot);
        EXPECT_EQ(slot.id() == before, c.kept);
        EXPECT_EQ(slot.width(), 16u);
        EXPECT_EQ(slot.height(), 8u);
        EXPECT_EQ(slot.format(), Format::rgba8_unorm);
        EXPECT_EQ(slot.desc().usage, kUsage);
        EXPECT_EQ(slot.desc().layers, 1u);
        EXPECT_EQ(slot.desc().mip_levels, 1u);
        // A label is not part of the comparison: a kept image still carries its old one, and only
        // a new image takes the label asked for.
        EXPECT_EQ(slot.desc().label, c.kept ? "held" : "asked");
    }
}

TEST_F(GpuTest, EnsureImageFillsAnEmptySlot) {
    // A default-constructed Image is empty and tests false, and it must be filled without its
    // description being relied on.
    Image slot;
    ensure_image(*context, slot, "asked", 4, 2, Format::d32_float, ImageUsage::depth_attachment);
    ASSERT_TRUE(slot);
    EXPECT_EQ(slot.width(), 4u);
    EXPECT_EQ(slot.height(), 2u);
    EXPECT_EQ(slot.format(), Format::d32_float);
}

}  // namespace
}  // namespace render_platform::gpu
