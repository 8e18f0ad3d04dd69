#include "gltf_ibl_sampler_sys/vk_low_level.hpp"

#include <gtest/gtest.h>

namespace {

using namespace IBLLib;

VkPhysicalDeviceMemoryProperties memoryTypes(std::initializer_list<VkMemoryPropertyFlags> flags) {
    VkPhysicalDeviceMemoryProperties memory{};
    for (VkMemoryPropertyFlags f : flags) memory.memoryTypes[memory.memoryTypeCount++].propertyFlags = f;
    return memory;
}

TEST(MemoryType, FirstAllowedTypeWithEveryWantedProperty) {
    constexpr VkMemoryPropertyFlags local = VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT;
    constexpr VkMemoryPropertyFlags visible = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT;
    constexpr VkMemoryPropertyFlags coherent = VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
    constexpr VkMemoryPropertyFlags cached = VK_MEMORY_PROPERTY_HOST_CACHED_BIT;
    // A discrete GPU's usual order: device memory, then host memory that is
    // visible but not coherent, then coherent host memory.
    const auto gpu = memoryTypes({local, visible | cached, visible | coherent, local | visible | coherent});
    struct Case {
        std::uint32_t typeBits;
        VkMemoryPropertyFlags wanted;
        std::optional<std::uint32_t> chosen;
    };
    const Case cases[] = {
        {0b1111, local, 0},
        {0b1111, visible | coherent, 2},  // not type 1: without coherence a staging read could be stale
        {0b1011, visible | coherent, 3},  // type 2 not allowed by the resource
        {0b0111, local | visible, std::nullopt},
        {0b0000, local, std::nullopt},
        {0b1111, 0, 0},
        {~0u, visible | cached, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(chooseMemoryType(gpu, c.typeBits, c.wanted), c.chosen) << c.typeBits;
    EXPECT_EQ(chooseMemoryType(memoryTypes({}), ~0u, local), std::nullopt);
}

TEST(SpirvBlob, WholeWordsOnly) {
    for (std::size_t size : {0u, 4u, 20u, 1024u}) EXPECT_TRUE(isSpirvBlobSize(size)) << size;
    for (std::size_t size : {1u, 6u, 1023u}) EXPECT_FALSE(isSpirvBlobSize(size)) << size;
}

}  // namespace
