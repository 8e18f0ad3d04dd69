#pragma once

// The sampler's private Vulkan 1.0 context: instance, device, one queue, a
// command pool, a descriptor pool and a pipeline cache. Every object made
// through it is recorded in one of its lists, and shutdown() destroys all of
// them once, in a fixed order, whatever happened before.

#include <vulkan/vulkan.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace IBLLib {

/// The code of a failed precondition of the helper itself (no device, an
/// object it does not track, a bad size).
inline constexpr VkResult helperPreconditionFailed = VK_RESULT_MAX_ENUM;

class vkHelper {
public:
    struct Buffer {
        VkBufferCreateInfo info{};
        VkBuffer buffer = VK_NULL_HANDLE;
        VkDeviceMemory memory = VK_NULL_HANDLE;
    };
    struct Image {
        VkImageCreateInfo info{};
        VkImage image = VK_NULL_HANDLE;
        VkDeviceMemory memory = VK_NULL_HANDLE;
        std::vector<VkImageView> views;
    };

    vkHelper() = default;
    ~vkHelper();
    vkHelper(const vkHelper&) = delete;
    vkHelper& operator=(const vkHelper&) = delete;

    /// Makes the instance, device, queue, pools and pipeline cache; on failure
    /// what was made so far stays owned until shutdown.
    VkResult initialize(std::uint32_t physicalDeviceIndex, std::uint32_t descriptorPoolSizeFactor, bool debugOutput,
                        std::optional<std::string> pipelineCachePath);
    /// Stores the pipeline cache when a path was given and destroys every
    /// object; a second call finds nothing left to do.
    void shutdown();

    VkResult createCommandBuffer(VkCommandBuffer& outCommandBuffer,
                                 VkCommandBufferLevel level = VK_COMMAND_BUFFER_LEVEL_PRIMARY) const;
    void destroyCommandBuffer(VkCommandBuffer commandBuffer) const;
    VkResult beginCommandBuffer(VkCommandBuffer commandBuffer, VkCommandBufferUsageFlags flags = 0) const;
    VkResult endCommandBuffer(VkCommandBuffer commandBuffer) const;
    /// Submits, then waits for the fence and for the queue to become idle.
    VkResult executeCommandBuffer(VkCommandBuffer commandBuffer) const;
    VkResult executeCommandBuffers(const std::vector<VkCommandBuffer>& commandBuffers) const;

    VkResult createBufferAndAllocate(VkBuffer& outBuffer, VkDeviceSize byteSize, VkBufferUsageFlags usage,
                                     VkMemoryPropertyFlags memoryFlags = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT |
                                                                         VK_MEMORY_PROPERTY_HOST_COHERENT_BIT,
                                     VkSharingMode sharingMode = VK_SHARING_MODE_EXCLUSIVE,
                                     VkBufferCreateFlags flags = 0);
    VkResult writeBufferData(VkBuffer buffer, const void* data, std::size_t size) const;
    VkResult readBufferData(VkBuffer buffer, void* destination, std::size_t size, std::size_t offset = 0) const;
    /// Destroys a tracked buffer and its memory; an untracked handle is ignored.
    void destroyBuffer(VkBuffer buffer);

    VkResult createImage2DAndAllocate(VkImage& outImage, std::uint32_t width, std::uint32_t height, VkFormat format,
                                      VkImageUsageFlags usage, std::uint32_t levels = 1, std::uint32_t layers = 1,
                                      VkImageTiling tiling = VK_IMAGE_TILING_OPTIMAL,
                                      VkMemoryPropertyFlags memoryFlags = VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT,
                                      VkSharingMode sharingMode = VK_SHARING_MODE_EXCLUSIVE,
                                      VkImageCreateFlags flags = 0);
    /// Format 0 (undefined) takes the image's own format.
    VkResult createImageView(VkImageView& outView, VkImage image,
                             VkImageSubresourceRange range = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1},
                             VkFormat format = VK_FORMAT_UNDEFINED, VkImageViewType viewType = VK_IMAGE_VIEW_TYPE_2D,
                             VkComponentMapping swizzle = {});
    /// The creation record of a tracked image, or null.
    const VkImageCreateInfo* getCreateInfo(VkImage image) const;

    VkResult createSampler(VkSampler& outSampler, VkSamplerCreateInfo info);
    /// Linear filtering, mirrored repeat, no anisotropy or comparison, level
    /// of detail 0 to 1 (callers set the maximum).
    static void fillSamplerCreateInfo(VkSamplerCreateInfo& info);
    std::optional<std::uint32_t> getMemoryTypeIndex(const VkMemoryRequirements& requirements,
                                                    VkMemoryPropertyFlags properties) const;

    VkResult loadShaderModule(VkShaderModule& outModule, const std::uint32_t* spirv, std::size_t sizeInBytes);
    VkResult createDecriptorSetLayout(VkDescriptorSetLayout& outLayout, const VkDescriptorSetLayoutCreateInfo& info);
    /// Sets are owned by the descriptor pool and not tracked.
    VkResult createDescriptorSet(VkDescriptorSet& outSet, VkDescriptorSetLayout layout) const;
    void updateDescriptorSets(const std::vector<VkWriteDescriptorSet>& writes,
                              const std::vector<VkCopyDescriptorSet>& copies = {}) const;
    VkResult createPipelineLayout(VkPipelineLayout& outLayout, VkDescriptorSetLayout setLayout,
                                  const std::vector<VkPushConstantRange>& pushConstantRanges = {});
    VkResult createPipeline(VkPipeline& outPipeline, const VkGraphicsPipelineCreateInfo& info);
    VkResult createRenderPass(VkRenderPass& outRenderPass, const VkRenderPassCreateInfo& info);
    VkResult createFramebuffer(VkFramebuffer& outFramebuffer, VkRenderPass renderPass, std::uint32_t width,
                               std::uint32_t height, const std::vector<VkImageView>& views, std::uint32_t layers = 1);

    void imageBarrier(VkCommandBuffer commandBuffer, VkImage image, VkImageLayout oldLayout, VkImageLayout newLayout,
                      VkPipelineStageFlags srcStage, VkAccessFlags srcAccess, VkPipelineStageFlags dstStage,
                      VkAccessFlags dstAccess,
                      VkImageSubresourceRange range = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1}) const;
    /// Level 0 of every layer over the image's extent, tightly packed from
    /// buffer offset 0; an untracked image records nothing.
    void copyBufferToBasicImage2D(VkCommandBuffer commandBuffer, VkBuffer buffer, VkImage image) const;
    void copyImage2DToBuffer(VkCommandBuffer commandBuffer, VkImage image, VkBuffer buffer,
                             const VkBufferImageCopy& region) const;
    void beginRenderPass(VkCommandBuffer commandBuffer, VkRenderPass renderPass, VkFramebuffer framebuffer,
                         const VkRect2D& area, const std::vector<VkClearValue>& clearValues,
                         VkSubpassContents contents) const;
    void bindDescriptorSet(VkCommandBuffer commandBuffer, VkPipelineLayout layout, VkDescriptorSet set,
                           VkPipelineBindPoint bindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS, std::uint32_t firstSet = 0,
                           const std::vector<std::uint32_t>& dynamicOffsets = {}) const;

    VkDevice device() const { return m_device; }
    VkPhysicalDevice physicalDevice() const { return m_physicalDevice; }
    std::uint32_t queueFamilyIndex() const { return m_queueFamilyIndex; }

private:
    bool trackedBuffer(VkBuffer buffer, const Buffer*& found) const;
    VkResult allocateMemory(const VkMemoryRequirements& requirements, VkMemoryPropertyFlags memoryFlags,
                            VkDeviceMemory& memory, const char* allocateMessage);
    void storePipelineCache() const;
    void announce(const char* line) const;

    VkInstance m_instance = VK_NULL_HANDLE;
    VkPhysicalDevice m_physicalDevice = VK_NULL_HANDLE;
    VkPhysicalDeviceFeatures m_features{};
    VkPhysicalDeviceMemoryProperties m_memoryProperties{};
    VkDevice m_device = VK_NULL_HANDLE;
    VkQueue m_queue = VK_NULL_HANDLE;
    std::uint32_t m_queueFamilyIndex = 0;
    VkCommandPool m_commandPool = VK_NULL_HANDLE;
    VkDescriptorPool m_descriptorPool = VK_NULL_HANDLE;
    VkPipelineCache m_pipelineCache = VK_NULL_HANDLE;
    std::optional<std::string> m_pipelineCachePath;
    std::vector<VkShaderModule> m_shaderModules;
    std::vector<VkDescriptorSetLayout> m_descriptorSetLayouts;
    std::vector<VkPipelineLayout> m_pipelineLayouts;
    std::vector<VkPipeline> m_pipelines;
    std::vector<VkRenderPass> m_renderPasses;
    std::vector<VkFramebuffer> m_framebuffers;
    std::vector<Buffer> m_buffers;
    std::vector<Image> m_images;
    std::vector<VkSampler> m_samplers;
    bool m_debugOutput = false;
};

}  // namespace IBLLib
