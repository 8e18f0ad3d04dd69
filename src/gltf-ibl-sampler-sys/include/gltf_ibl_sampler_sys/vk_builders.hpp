#pragma once

// Builders of the create-info structures the sampler needs, with fixed
// defaults. Each keeps the structures it points at, so it stays in place
// (no copy or move) while its create info is in use.

#include <vulkan/vulkan.h>

#include <cstdint>
#include <vector>

namespace IBLLib {

class vkHelper;

class DescriptorSetInfo {
public:
    DescriptorSetInfo() = default;
    DescriptorSetInfo(const DescriptorSetInfo&) = delete;
    DescriptorSetInfo& operator=(const DescriptorSetInfo&) = delete;

    /// Binding number ~0u means this binding's position in the list.
    void addBinding(VkDescriptorType type, std::uint32_t count, VkShaderStageFlags stages, std::uint32_t binding = ~0u,
                    const VkSampler* immutableSamplers = nullptr);
    void addCombinedImageSampler(VkSampler sampler, VkImageView view, VkImageLayout layout, std::uint32_t binding = ~0u,
                                 VkShaderStageFlags stages = VK_SHADER_STAGE_FRAGMENT_BIT);
    /// Makes the set layout and one set and prepares one write per binding;
    /// the caller passes getWrites() to vkHelper::updateDescriptorSets.
    VkResult create(vkHelper& helper, VkDescriptorSetLayout& outLayout, VkDescriptorSet& outSet);

    const std::vector<VkDescriptorSetLayoutBinding>& getBindings() const { return m_bindings; }
    const std::vector<VkWriteDescriptorSet>& getWrites() const { return m_writes; }

private:
    std::vector<VkDescriptorSetLayoutBinding> m_bindings;
    std::vector<VkDescriptorImageInfo> m_imageInfos;
    std::vector<VkWriteDescriptorSet> m_writes;
    VkDescriptorSetLayout m_layout = VK_NULL_HANDLE;
    VkDescriptorSet m_set = VK_NULL_HANDLE;
    VkDescriptorSetLayoutCreateInfo m_layoutInfo{};
};

/// A full-screen graphics pipeline: no vertex input, triangle list, no
/// culling, no depth or stencil, one viewport and scissor.
class GraphicsPipelineDesc {
public:
    GraphicsPipelineDesc();
    GraphicsPipelineDesc(const GraphicsPipelineDesc&) = delete;
    GraphicsPipelineDesc& operator=(const GraphicsPipelineDesc&) = delete;

    /// A null module is ignored.
    void addShaderStage(VkShaderModule module, VkShaderStageFlagBits stage, const char* entryPoint = "main",
                        const VkSpecializationInfo* specialization = nullptr);
    void addColorBlendAttachment(const VkPipelineColorBlendAttachmentState& state, std::uint32_t count = 1);
    void setRenderPass(VkRenderPass renderPass, std::uint32_t subpass = 0);
    void setPipelineLayout(VkPipelineLayout layout);
    void setViewportExtent(std::uint32_t width, std::uint32_t height);
    /// One more state set while recording instead of fixed in the pipeline.
    void addDynamicState(VkDynamicState state);
    const VkGraphicsPipelineCreateInfo& getInfo();

private:
    VkGraphicsPipelineCreateInfo m_info{};
    std::vector<VkPipelineShaderStageCreateInfo> m_stages;
    VkPipelineVertexInputStateCreateInfo m_vertexInput{};
    VkPipelineInputAssemblyStateCreateInfo m_inputAssembly{};
    VkViewport m_viewport{};
    VkRect2D m_scissor{};
    VkPipelineViewportStateCreateInfo m_viewportState{};
    VkPipelineRasterizationStateCreateInfo m_rasterization{};
    VkPipelineMultisampleStateCreateInfo m_multisample{};
    VkPipelineDepthStencilStateCreateInfo m_depthStencil{};
    std::vector<VkPipelineColorBlendAttachmentState> m_blendAttachments;
    VkPipelineColorBlendStateCreateInfo m_colorBlend{};
    std::vector<VkDynamicState> m_dynamicStates;
    VkPipelineDynamicStateCreateInfo m_dynamicState{};
};

/// One graphics subpass whose colour references are the attachments in
/// order, each in its final layout; no depth attachment, no dependencies.
class RenderPassDesc {
public:
    RenderPassDesc() = default;
    RenderPassDesc(const RenderPassDesc&) = delete;
    RenderPassDesc& operator=(const RenderPassDesc&) = delete;

    void addAttachment(VkFormat format, VkAttachmentLoadOp loadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE,
                       VkAttachmentStoreOp storeOp = VK_ATTACHMENT_STORE_OP_STORE,
                       VkSampleCountFlagBits samples = VK_SAMPLE_COUNT_1_BIT,
                       VkImageLayout initialLayout = VK_IMAGE_LAYOUT_UNDEFINED,
                       VkImageLayout finalLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL,
                       VkAttachmentLoadOp stencilLoadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE,
                       VkAttachmentStoreOp stencilStoreOp = VK_ATTACHMENT_STORE_OP_DONT_CARE);
    const VkRenderPassCreateInfo& getInfo();

private:
    std::vector<VkAttachmentDescription> m_attachments;
    std::vector<VkAttachmentReference> m_colorReferences;
    VkSubpassDescription m_subpass{};
    VkRenderPassCreateInfo m_info{};
};

/// The colour blend state of the sampler's attachments: blending off, all
/// four channels written.
VkPipelineColorBlendAttachmentState opaqueColorBlendAttachment();
/// Adds the colour to what the attachment holds; alpha is replaced.
VkPipelineColorBlendAttachmentState addingColorBlendAttachment();

}  // namespace IBLLib
