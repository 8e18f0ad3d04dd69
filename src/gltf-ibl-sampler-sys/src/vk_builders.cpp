/*
 * Collects the settings of descriptor sets, graphics pipelines and render passes and lays them out
 * as the structures Vulkan reads. Callers add bindings, stages or attachments first and then ask
 * for the result, through create() for descriptor sets and getInfo() for the other two. The
 * results point into the builder's own members, so a builder must stay alive and unchanged until
 * Vulkan has consumed them. Two free functions supply the blend states, one that overwrites and
 * one that adds.
 */
#include "gltf_ibl_sampler_sys/vk_builders.hpp"
#include "gltf_ibl_sampler_sys/vk_struct.hpp"

#include "gltf_ibl_sampler_sys/vk_helper.hpp"

namespace IBLLib {

void DescriptorSetInfo::addBinding(VkDescriptorType type, std::uint32_t count, VkShaderStageFlags stages,
                                   std::uint32_t binding, const VkSampler* immutableSamplers) {
    VkDescriptorSetLayoutBinding entry{};
    // ~0u asks for the next number, which is the count of bindings so far: the third binding gets
    // 2. The count ignores explicit numbers, so after a first binding numbered 5 the next
    // automatic one is 1.
    entry.binding = binding == ~0u ? static_cast<std::uint32_t>(m_bindings.size()) : binding;
    entry.descriptorType = type;
    entry.descriptorCount = count;
    entry.stageFlags = stages;
    entry.pImmutableSamplers = immutableSamplers;
    m_bindings.push_back(entry);
}

// Grows m_bindings and m_imageInfos together, so entry i of one describes entry i of the other.
// create() relies on that pairing.
void DescriptorSetInfo::addCombinedImageSampler(VkSampler sampler, VkImageView view, VkImageLayout layout,
                                                std::uint32_t binding, VkShaderStageFlags stages) {
    addBinding(VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 1, stages, binding);
    m_imageInfos.push_back({sampler, view, layout});
}

VkResult DescriptorSetInfo::create(vkHelper& helper, VkDescriptorSetLayout& outLayout, VkDescriptorSet& outSet) {
    // A binding added through addBinding alone has no image info, which makes the counts differ
    // and is refused here before anything is created.
    if (m_imageInfos.size() != m_bindings.size()) return helperPreconditionFailed;
    m_layoutInfo.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO;
    m_layoutInfo.flags = 0;
    m_layoutInfo.bindingCount = static_cast<std::uint32_t>(m_bindings.size());
    m_layoutInfo.pBindings = m_bindings.data();
    // The helper records the layout and destroys it at shutdown, so nothing has to be released
    // here if the set allocation below fails.
    VkResult result = helper.createDecriptorSetLayout(m_layout, m_layoutInfo);
    if (result != VK_SUCCESS) return result;
    result = helper.createDescriptorSet(m_set, m_layout);
    if (result != VK_SUCCESS) return result;
    // Rebuilt on each call, so a repeated create() does not keep writes aimed at the earlier set.
    // The writes are prepared here but not applied; they must go through updateDescriptorSets
    // before the set is used in a draw.
    m_writes.clear();
    for (std::size_t i = 0; i < m_bindings.size(); ++i) {
        VkWriteDescriptorSet write = vkStruct<VkWriteDescriptorSet>(VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET);
        write.dstSet = m_set;
        write.dstBinding = m_bindings[i].binding;
        write.dstArrayElement = 0;
        write.descriptorCount = 1;
        write.descriptorType = m_bindings[i].descriptorType;
        // The image-based descriptor types are the enum values 0 to 3, ending at STORAGE_IMAGE, so
        // one comparison selects them. The pointer refers into m_imageInfos and goes stale if
        // another sampler is added before the write is applied.
        if (write.descriptorType <= VK_DESCRIPTOR_TYPE_STORAGE_IMAGE) write.pImageInfo = &m_imageInfos[i];
        m_writes.push_back(write);
    }
    outLayout = m_layout;
    outSet = m_set;
    return VK_SUCCESS;
}

// Sets the fixed state for drawing a full-screen triangle: filled triangles, no culling, no depth
// or stencil test, one sample per pixel. The pointers between the structures are left to
// getInfo().
GraphicsPipelineDesc::GraphicsPipelineDesc() {
    m_info.sType = VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO;
    m_vertexInput.sType = VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO;
    m_inputAssembly.sType = VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO;
    m_viewportState.sType = VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO;
    m_rasterization.sType = VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO;
    m_multisample.sType = VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO;
    m_depthStencil.sType = VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO;
    m_colorBlend.sType = VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO;
    m_dynamicState.sType = VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO;

    m_inputAssembly.topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
    m_inputAssembly.primitiveRestartEnable = VK_FALSE;

    // One viewport and one scissor; their values come from setViewportExtent and are fixed in the
    // pipeline unless a caller adds them as dynamic states.
    m_viewportState.viewportCount = 1;
    m_viewportState.scissorCount = 1;

    m_rasterization.depthClampEnable = VK_FALSE;
    m_rasterization.rasterizerDiscardEnable = VK_FALSE;
    m_rasterization.polygonMode = VK_POLYGON_MODE_FILL;
    // Without culling, the winding of the triangle does not matter, and so frontFace has no effect
    // on what is drawn.
    m_rasterization.cullMode = VK_CULL_MODE_NONE;
    m_rasterization.frontFace = VK_FRONT_FACE_COUNTER_CLOCKWISE;
    m_rasterization.depthBiasEnable = VK_FALSE;
    m_rasterization.depthBiasConstantFactor = 1.0f;
    m_rasterization.depthBiasSlopeFactor = 1.0f;
    m_rasterization.lineWidth = 1.0f;

    m_multisample.rasterizationSamples = VK_SAMPLE_COUNT_1_BIT;
    m_multisample.sampleShadingEnable = VK_FALSE;

    m_depthStencil.depthTestEnable = VK_FALSE;
    m_depthStencil.depthWriteEnable = VK_FALSE;
    m_depthStencil.depthCompareOp = VK_COMPARE_OP_LESS;
    m_depthStencil.depthBoundsTestEnable = VK_FALSE;
    m_depthStencil.stencilTestEnable = VK_FALSE;
    m_depthStencil.maxDepthBounds = 1.0f;

    m_colorBlend.logicOpEnable = VK_FALSE;
    m_colorBlend.logicOp = VK_LOGIC_OP_COPY;

    // None of these is used by the sampler's pipelines.
    m_dynamicStates = {VK_DYNAMIC_STATE_LINE_WIDTH,           VK_DYNAMIC_STATE_DEPTH_BIAS,
                       VK_DYNAMIC_STATE_BLEND_CONSTANTS,      VK_DYNAMIC_STATE_DEPTH_BOUNDS,
                       VK_DYNAMIC_STATE_STENCIL_COMPARE_MASK, VK_DYNAMIC_STATE_STENCIL_WRITE_MASK,
                       VK_DYNAMIC_STATE_STENCIL_REFERENCE};
}

void GraphicsPipelineDesc::addShaderStage(VkShaderModule module, VkShaderStageFlagBits stage, const char* entryPoint,
                                          const VkSpecializationInfo* specialization) {
    // A null module is skipped without an error, so the pipeline simply lacks that stage.
    if (module == VK_NULL_HANDLE) return;
    VkPipelineShaderStageCreateInfo info =
        vkStruct<VkPipelineShaderStageCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO);
    info.stage = stage;
    info.module = module;
    // The name is kept as a pointer, as is the specialization below, so both must outlive the
    // creation of the pipeline. It must also match an entry point in the module.
    info.pName = entryPoint;
    info.pSpecializationInfo = specialization;
    m_stages.push_back(info);
}

// Appends count copies of one state. Vulkan wants one state per colour attachment of the subpass,
// so a pass with six faces and a table needs seven in total.
void GraphicsPipelineDesc::addColorBlendAttachment(const VkPipelineColorBlendAttachmentState& state,
                                                   std::uint32_t count) {
    m_blendAttachments.insert(m_blendAttachments.end(), count, state);
}

void GraphicsPipelineDesc::setRenderPass(VkRenderPass renderPass, std::uint32_t subpass) {
    m_info.renderPass = renderPass;
    m_info.subpass = subpass;
}

void GraphicsPipelineDesc::setPipelineLayout(VkPipelineLayout layout) { m_info.layout = layout; }

// Covers the full target from the origin with depth range 0 to 1. The scissor has the same size,
// so it cuts nothing off the viewport.
void GraphicsPipelineDesc::setViewportExtent(std::uint32_t width, std::uint32_t height) {
    m_viewport = {0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height), 0.0f, 1.0f};
    m_scissor = {{0, 0}, {width, height}};
}

void GraphicsPipelineDesc::addDynamicState(VkDynamicState state) { m_dynamicStates.push_back(state); }

// Pointers and counts are filled in here, not while adding, because a growing vector may move its
// elements. Call it again after any later addition; the returned reference belongs to this object.
const VkGraphicsPipelineCreateInfo& GraphicsPipelineDesc::getInfo() {
    m_viewportState.pViewports = &m_viewport;
    m_viewportState.pScissors = &m_scissor;
    m_colorBlend.attachmentCount = static_cast<std::uint32_t>(m_blendAttachments.size());
    m_colorBlend.pAttachments = m_blendAttachments.data();
    m_dynamicState.dynamicStateCount = static_cast<std::uint32_t>(m_dynamicStates.size());
    m_dynamicState.pDynamicStates = m_dynamicStates.data();
    m_info.stageCount = static_cast<std::uint32_t>(m_stages.size());
    m_info.pStages = m_stages.data();
    m_info.pVertexInputState = &m_vertexInput;
    m_info.pInputAssemblyState = &m_inputAssembly;
    m_info.pViewportState = &m_viewportState;
    m_info.pRasterizationState = &m_rasterization;
    m_info.pMultisampleState = &m_multisample;
    m_info.pDepthStencilState = &m_depthStencil;
    m_info.pColorBlendState = &m_colorBlend;
    m_info.pDynamicState = &m_dynamicState;
    return m_info;
}

void RenderPassDesc::addAttachment(VkFormat format, VkAttachmentLoadOp loadOp, VkAttachmentStoreOp storeOp,
                                   VkSampleCountFlagBits samples, VkImageLayout initialLayout,
                                   VkImageLayout finalLayout, VkAttachmentLoadOp stencilLoadOp,
                                   VkAttachmentStoreOp stencilStoreOp) {
    VkAttachmentDescription attachment{};
    attachment.format = format;
    attachment.samples = samples;
    attachment.loadOp = loadOp;
    attachment.storeOp = storeOp;
    attachment.stencilLoadOp = stencilLoadOp;
    attachment.stencilStoreOp = stencilStoreOp;
    attachment.initialLayout = initialLayout;
    attachment.finalLayout = finalLayout;
    // The index is read before the attachment is pushed, so the first one gets 0. Colour
    // references follow the order of the calls, and that order sets which shader output location
    // lands in which attachment. The subpass uses finalLayout too, so it must be a layout that
    // allows colour writes.
    m_colorReferences.push_back({static_cast<std::uint32_t>(m_attachments.size()), finalLayout});
    m_attachments.push_back(attachment);
}

// Describes a single graphics subpass that writes every attachment as colour. As with the pipeline
// builder, the pointers are refreshed on each call and refer into this object.
const VkRenderPassCreateInfo& RenderPassDesc::getInfo() {
    m_info.sType = VK_STRUCTURE_TYPE_RENDER_PASS_CREATE_INFO;
    m_subpass.pipelineBindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS;
    m_subpass.colorAttachmentCount = static_cast<std::uint32_t>(m_colorReferences.size());
    m_subpass.pColorAttachments = m_colorReferences.data();
    m_info.attachmentCount = static_cast<std::uint32_t>(m_attachments.size());
    m_info.pAttachments = m_attachments.data();
    m_info.subpassCount = 1;
    m_info.pSubpasses = &m_subpass;
    return m_info;
}

VkPipelineColorBlendAttachmentState opaqueColorBlendAttachment() {
    VkPipelineColorBlendAttachmentState state{};
    state.blendEnable = VK_FALSE;
    // With a zero mask nothing would be written, even with blending off, so all four channels are
    // enabled.
    state.colorWriteMask =
        VK_COLOR_COMPONENT_R_BIT | VK_COLOR_COMPONENT_G_BIT | VK_COLOR_COMPONENT_B_BIT | VK_COLOR_COMPONENT_A_BIT;
    return state;
}

// Sums colour over passes: a pass that writes 0.25 over a stored 0.5 leaves 0.75. The target must
// start from zero, or from the earlier passes' sum, for the total to be right.
VkPipelineColorBlendAttachmentState addingColorBlendAttachment() {
    VkPipelineColorBlendAttachmentState state = opaqueColorBlendAttachment();
    state.blendEnable = VK_TRUE;
    state.srcColorBlendFactor = VK_BLEND_FACTOR_ONE;
    state.dstColorBlendFactor = VK_BLEND_FACTOR_ONE;
    state.colorBlendOp = VK_BLEND_OP_ADD;
    // Alpha stays what each pass writes (1).
    state.srcAlphaBlendFactor = VK_BLEND_FACTOR_ONE;
    state.dstAlphaBlendFactor = VK_BLEND_FACTOR_ZERO;
    state.alphaBlendOp = VK_BLEND_OP_ADD;
    return state;
}

}  // namespace IBLLib
