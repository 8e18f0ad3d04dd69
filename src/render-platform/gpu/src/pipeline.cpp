/*
 * Turns queued descriptions of graphics and compute pipelines into Vulkan pipelines. Queueing only
 * stores a description and returns its id; no Vulkan call happens until process() passes the
 * pending entries to build(). There the layout comes first, then the shader modules and
 * fixed-function state, and the entry ends up ready, or failed with a message if a GpuError is
 * thrown. Callers read the outcome by id and should check the state before using a handle, as
 * handles start out null.
 */
#include "render_platform/gpu/pipeline.hpp"

#include "render_platform/gpu/context.hpp"
#include "render_platform/gpu/vk_low_level.hpp"

#include <vorrik_log/log.hpp>
#include <vorrik_utils/error.hpp>
#include <vorrik_utils/progress_beat.hpp>

#include <fmt/format.h>

#include <variant>

namespace render_platform::gpu {
namespace {

// Component count and width must agree with the bytes in the buffer: float32x3 reads 12, unorm8x4
// reads 4 and reaches the shader as floats in 0..1, while the uint32 forms need an unsigned
// integer input there.
VkFormat vk_format(VertexFormat format) {
    switch (format) {
        case VertexFormat::float32:
            return VK_FORMAT_R32_SFLOAT;
        case VertexFormat::float32x2:
            return VK_FORMAT_R32G32_SFLOAT;
        case VertexFormat::float32x3:
            return VK_FORMAT_R32G32B32_SFLOAT;
        case VertexFormat::float32x4:
            return VK_FORMAT_R32G32B32A32_SFLOAT;
        case VertexFormat::uint32:
            return VK_FORMAT_R32_UINT;
        case VertexFormat::uint32x4:
            return VK_FORMAT_R32G32B32A32_UINT;
        case VertexFormat::unorm8x4:
            return VK_FORMAT_R8G8B8A8_UNORM;
    }
    return VK_FORMAT_UNDEFINED;
}

// The result is source times src factor plus destination times dst factor, for colour and alpha
// alike. Under replace blending is off and the source is written as it is, still subject to the
// write mask.
VkPipelineColorBlendAttachmentState blend_state(const ColorTarget& target) {
    VkPipelineColorBlendAttachmentState state{};
    state.colorWriteMask = target.write_mask;
    state.colorBlendOp = state.alphaBlendOp = VK_BLEND_OP_ADD;
    switch (target.blend) {
        case BlendMode::replace:
            state.blendEnable = VK_FALSE;
            break;
        case BlendMode::alpha:
            // Expects straight colour: source 1.0 with alpha 0.5 over 0.2 gives 1.0 * 0.5 + 0.2 *
            // 0.5 = 0.6. Alpha itself takes factor ONE so that coverage builds up: 0.5 over 0.5
            // gives 0.75, where SRC_ALPHA would give 0.5.
            state.blendEnable = VK_TRUE;
            state.srcColorBlendFactor = VK_BLEND_FACTOR_SRC_ALPHA;
            state.dstColorBlendFactor = VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
            state.srcAlphaBlendFactor = VK_BLEND_FACTOR_ONE;
            state.dstAlphaBlendFactor = VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
            break;
        case BlendMode::premultiplied:
            // Colour must already be multiplied by alpha, hence factor ONE: 0.5 with alpha 0.5
            // over 0.2 gives 0.5 + 0.1 = 0.6. Straight colour fed in here comes out too bright.
            state.blendEnable = VK_TRUE;
            state.srcColorBlendFactor = VK_BLEND_FACTOR_ONE;
            state.dstColorBlendFactor = VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
            state.srcAlphaBlendFactor = VK_BLEND_FACTOR_ONE;
            state.dstAlphaBlendFactor = VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
            break;
        case BlendMode::additive:
            state.blendEnable = VK_TRUE;
            state.srcColorBlendFactor = VK_BLEND_FACTOR_ONE;
            state.dstColorBlendFactor = VK_BLEND_FACTOR_ONE;
            state.srcAlphaBlendFactor = VK_BLEND_FACTOR_ONE;
            state.dstAlphaBlendFactor = VK_BLEND_FACTOR_ONE;
            break;
    }
    return state;
}

VkShaderStageFlagBits vk_stage(ShaderStage stage) {
    switch (stage) {
        case ShaderStage::vertex:
            return VK_SHADER_STAGE_VERTEX_BIT;
        case ShaderStage::fragment:
            return VK_SHADER_STAGE_FRAGMENT_BIT;
        case ShaderStage::compute:
            return VK_SHADER_STAGE_COMPUTE_BIT;
    }
    return VK_SHADER_STAGE_VERTEX_BIT;
}

// Packs the constants as consecutive 4-byte values. Ids {7, 2} with bits {1, 5} become entries at
// offsets 0 and 4 and a dataSize of 8. info points into this object's own vectors, so a copy would
// still point at the original's storage; the object must stay alive until the pipeline is created.
struct Specialization {
    std::vector<VkSpecializationMapEntry> entries;
    std::vector<std::uint32_t> data;
    VkSpecializationInfo info{};
    explicit Specialization(const std::vector<SpecializationConstant>& constants) {
        for (std::size_t i = 0; i < constants.size(); ++i) {
            entries.push_back({constants[i].id, static_cast<std::uint32_t>(i * 4), 4});
            data.push_back(constants[i].bits);
        }
        // Pointers are taken only after both vectors are complete, since push_back may move their
        // storage.
        info.mapEntryCount = static_cast<std::uint32_t>(entries.size());
        info.pMapEntries = entries.data();
        info.dataSize = data.size() * 4;
        info.pData = data.data();
    }
    const VkSpecializationInfo* get() const { return entries.empty() ? nullptr : &info; }
};

}  // namespace

// One queued pipeline and what its build produces. The state leaves pending once, for ready or
// failed, and failure holds text only in the latter case. The order of the variant's alternatives
// matters: is_compute() tests for index 1.
struct PipelineCache::Entry {
    std::variant<GraphicsPipelineDesc, ComputePipelineDesc> desc;
    PipelineState state = PipelineState::pending;
    std::string failure;
    VkPipeline pipeline = VK_NULL_HANDLE;
    VkPipelineLayout layout = VK_NULL_HANDLE;
    // Filled only while build() runs. Kept here and not in a local of the try block, so that the
    // cleanup after the catch reaches the modules on success and on GpuError alike.
    std::vector<VkShaderModule> modules;
};

PipelineCache::PipelineCache(GpuContext& context) : context_(context) {}

// Handles go to the core's retire() and not straight to vkDestroy calls. An entry that was never
// built passes null handles along.
PipelineCache::~PipelineCache() {
    for (const auto& entry : entries_) {
        detail::Retired retired;
        retired.pipeline = entry->pipeline;
        retired.pipeline_layout = entry->layout;
        context_.core()->retire(retired);
    }
}

// The id is the entry's position, with graphics and compute sharing one sequence: the first call
// returns 0, the next 1. Entries must therefore not be removed or reordered, or ids already given
// out would name other pipelines. Each lives behind a unique_ptr, so growth of the vector does not
// move it.
PipelineId PipelineCache::queue(GraphicsPipelineDesc desc) {
    auto entry = std::make_unique<Entry>();
    entry->desc = std::move(desc);
    entries_.push_back(std::move(entry));
    return static_cast<PipelineId>(entries_.size() - 1);
}

PipelineId PipelineCache::queue(ComputePipelineDesc desc) {
    auto entry = std::make_unique<Entry>();
    entry->desc = std::move(desc);
    entries_.push_back(std::move(entry));
    return static_cast<PipelineId>(entries_.size() - 1);
}

// Can be called again after more queueing: ready and failed entries are skipped, so nothing is
// built twice and a failure is not retried.
void PipelineCache::process() {
    for (const auto& entry : entries_) {
        if (entry->state != PipelineState::pending) continue;
        build(*entry);
        // Building many takes seconds on a loaded machine: each is a sign the thread works.
        vorrik_utils::beat();
    }
}

// Here and in the accessors below, at() throws std::out_of_range for an id beyond the queued
// entries.
PipelineState PipelineCache::state(PipelineId id) const { return entries_.at(id)->state; }
const std::string& PipelineCache::failure(PipelineId id) const { return entries_.at(id)->failure; }
VkPipeline PipelineCache::pipeline(PipelineId id) const { return entries_.at(id)->pipeline; }
VkPipelineLayout PipelineCache::layout(PipelineId id) const { return entries_.at(id)->layout; }
bool PipelineCache::is_compute(PipelineId id) const { return entries_.at(id)->desc.index() == 1; }

void PipelineCache::build(Entry& entry) {
    const VkDevice device = context_.device();
    CallGuard& calls = context_.calls();
    const std::string label = std::visit([](const auto& d) { return d.label; }, entry.desc);
    // Compiles a source and wraps the words in a module. codeSize is in bytes while spirv counts
    // words, so 250 words give 1000. The local spirv keeps the words alive across the create call.
    const auto module_of = [&](const ShaderSource& source) {
        const Spirv spirv = context_.shaders().compile(source);
        vorrik_utils::beat();
        auto info = vk_struct<VkShaderModuleCreateInfo>(VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO);
        info.codeSize = spirv->size() * sizeof(std::uint32_t);
        info.pCode = spirv->data();
        VkShaderModule module = VK_NULL_HANDLE;
        vk_call(calls, "vkCreateShaderModule", [&] { return vkCreateShaderModule(device, &info, nullptr, &module); });
        entry.modules.push_back(module);
        return module;
    };
    // The order of desc.sets fixes the set numbers: the first layout is set 0 in the shaders.
    // Empty lists give counts of 0, for which Vulkan ignores the pointers.
    const auto make_layout = [&](const PipelineLayoutDesc& desc) {
        std::vector<VkDescriptorSetLayout> sets;
        for (const BindGroupLayout& set : desc.sets) sets.push_back(set.handle());
        std::vector<VkPushConstantRange> ranges;
        for (const PushConstantRange& range : desc.push_constants)
            ranges.push_back({range.stages, range.offset, range.size});
        auto info = vk_struct<VkPipelineLayoutCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO);
        info.setLayoutCount = static_cast<std::uint32_t>(sets.size());
        info.pSetLayouts = sets.data();
        info.pushConstantRangeCount = static_cast<std::uint32_t>(ranges.size());
        info.pPushConstantRanges = ranges.data();
        vk_call(calls, "vkCreatePipelineLayout",
                [&] { return vkCreatePipelineLayout(device, &info, nullptr, &entry.layout); });
    };
    try {
        if (const auto* compute = std::get_if<ComputePipelineDesc>(&entry.desc)) {
            make_layout(compute->layout);
            const Specialization specialization(compute->specialization);
            auto info = vk_struct<VkComputePipelineCreateInfo>(VK_STRUCTURE_TYPE_COMPUTE_PIPELINE_CREATE_INFO);
            info.stage = vk_struct<VkPipelineShaderStageCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO);
            info.stage.stage = VK_SHADER_STAGE_COMPUTE_BIT;
            info.stage.module = module_of(compute->compute);
            info.stage.pName = compute->compute.entry.c_str();
            info.stage.pSpecializationInfo = specialization.get();
            info.layout = entry.layout;
            vk_call(calls, "vkCreateComputePipelines", [&] {
                return vkCreateComputePipelines(device, VK_NULL_HANDLE, 1, &info, nullptr, &entry.pipeline);
            });
        } else {
            const auto& graphics = std::get<GraphicsPipelineDesc>(entry.desc);
            make_layout(graphics.layout);
            const Specialization specialization(graphics.specialization);
            std::vector<VkPipelineShaderStageCreateInfo> stages;
            // A description without a fragment shader, as for a depth-only pass, yields a null
            // pointer here and ends up with one stage. Both stages get the same constants; Vulkan
            // ignores an id that a module does not declare.
            for (const ShaderSource* source : {&graphics.vertex, graphics.fragment ? &*graphics.fragment : nullptr}) {
                if (source == nullptr) continue;
                auto stage = vk_struct<VkPipelineShaderStageCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO);
                stage.stage = vk_stage(source->stage);
                stage.module = module_of(*source);
                stage.pName = source->entry.c_str();
                stage.pSpecializationInfo = specialization.get();
                stages.push_back(stage);
            }
            std::vector<VkVertexInputBindingDescription> bindings;
            std::vector<VkVertexInputAttributeDescription> attributes;
            // The position in vertex_buffers is the binding number to use when buffers are bound:
            // attributes of the second layout carry binding 1. Offsets count from the start of an
            // element within that buffer.
            for (std::uint32_t b = 0; b < graphics.vertex_buffers.size(); ++b) {
                const VertexBufferLayout& layout = graphics.vertex_buffers[b];
                bindings.push_back({b, layout.stride,
                                    layout.per_instance ? VK_VERTEX_INPUT_RATE_INSTANCE : VK_VERTEX_INPUT_RATE_VERTEX});
                for (const VertexAttribute& a : layout.attributes)
                    attributes.push_back({a.location, b, vk_format(a.format), a.offset});
            }
            auto vertex_input = vk_struct<VkPipelineVertexInputStateCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO);
            vertex_input.vertexBindingDescriptionCount = static_cast<std::uint32_t>(bindings.size());
            vertex_input.pVertexBindingDescriptions = bindings.data();
            vertex_input.vertexAttributeDescriptionCount = static_cast<std::uint32_t>(attributes.size());
            vertex_input.pVertexAttributeDescriptions = attributes.data();
            auto assembly = vk_struct<VkPipelineInputAssemblyStateCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO);
            assembly.topology = graphics.topology;
            auto viewport = vk_struct<VkPipelineViewportStateCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO);
            viewport.viewportCount = 1;
            viewport.scissorCount = 1;
            auto raster = vk_struct<VkPipelineRasterizationStateCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO);
            raster.polygonMode = VK_POLYGON_MODE_FILL;
            raster.cullMode = graphics.cull;
            raster.frontFace = graphics.front_face;
            raster.lineWidth = 1.0f;
            auto multisample = vk_struct<VkPipelineMultisampleStateCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO);
            multisample.rasterizationSamples = VK_SAMPLE_COUNT_1_BIT;
            auto depth = vk_struct<VkPipelineDepthStencilStateCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO);
            if (graphics.depth) {
                depth.depthTestEnable = graphics.depth->test ? VK_TRUE : VK_FALSE;
                depth.depthWriteEnable = graphics.depth->write ? VK_TRUE : VK_FALSE;
                depth.depthCompareOp = graphics.depth->compare;
                // Bias belongs to the rasterization state although it is described with depth.
                // Either factor alone turns it on: constant 0 with slope 1.5 enables it, both 0
                // leave it off.
                const bool bias = graphics.depth->bias_constant != 0.0f || graphics.depth->bias_slope != 0.0f;
                raster.depthBiasEnable = bias ? VK_TRUE : VK_FALSE;
                raster.depthBiasConstantFactor = graphics.depth->bias_constant;
                raster.depthBiasSlopeFactor = graphics.depth->bias_slope;
            }
            std::vector<VkPipelineColorBlendAttachmentState> blends;
            std::vector<VkFormat> color_formats;
            // Both lists grow in step so that blend state i belongs to colour format i, and the
            // two attachment counts agree. With no colour targets both are 0.
            for (const ColorTarget& target : graphics.color_targets) {
                blends.push_back(blend_state(target));
                color_formats.push_back(format_info(target.format).vk);
            }
            auto blend = vk_struct<VkPipelineColorBlendStateCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO);
            blend.attachmentCount = static_cast<std::uint32_t>(blends.size());
            blend.pAttachments = blends.data();
            // Only the counts of viewports and scissors are fixed in the pipeline, so it serves
            // targets of any size. Whoever records commands must set both before drawing.
            const VkDynamicState dynamic_states[] = {VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR};
            auto dynamic = vk_struct<VkPipelineDynamicStateCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO);
            dynamic.dynamicStateCount = 2;
            dynamic.pDynamicStates = dynamic_states;
            // Dynamic rendering: these attachment formats stand in for a render pass and are
            // chained through pNext. They must match the attachments given when rendering begins.
            auto rendering = vk_struct<VkPipelineRenderingCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_RENDERING_CREATE_INFO);
            rendering.colorAttachmentCount = static_cast<std::uint32_t>(color_formats.size());
            rendering.pColorAttachmentFormats = color_formats.data();
            rendering.depthAttachmentFormat = graphics.depth ? format_info(graphics.depth->format).vk : VK_FORMAT_UNDEFINED;
            auto info = vk_struct<VkGraphicsPipelineCreateInfo>(VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO);
            info.pNext = &rendering;
            info.stageCount = static_cast<std::uint32_t>(stages.size());
            info.pStages = stages.data();
            info.pVertexInputState = &vertex_input;
            info.pInputAssemblyState = &assembly;
            info.pViewportState = &viewport;
            info.pRasterizationState = &raster;
            info.pMultisampleState = &multisample;
            info.pDepthStencilState = &depth;
            info.pColorBlendState = &blend;
            info.pDynamicState = &dynamic;
            info.layout = entry.layout;
            vk_call(calls, "vkCreateGraphicsPipelines", [&] {
                return vkCreateGraphicsPipelines(device, VK_NULL_HANDLE, 1, &info, nullptr, &entry.pipeline);
            });
        }
        context_.name_object(VK_OBJECT_TYPE_PIPELINE, reinterpret_cast<std::uint64_t>(entry.pipeline), label);
        entry.state = PipelineState::ready;
    } catch (const GpuError& error) {
        entry.state = PipelineState::failed;
        entry.failure = error.what();
        vorrik_log::error("render_platform::gpu", "pipeline \"{}\" failed: {}", label, entry.failure);
        // The layout was made earlier in this same call, so it is destroyed at once and not
        // retired. Clearing the handle keeps the destructor from passing on a layout that is
        // already gone.
        if (entry.layout != VK_NULL_HANDLE) vkDestroyPipelineLayout(device, entry.layout, nullptr);
        entry.layout = VK_NULL_HANDLE;
    }
    // Vulkan lets modules go as soon as pipeline creation has returned.
    for (VkShaderModule module : entry.modules) vkDestroyShaderModule(device, module, nullptr);
    entry.modules.clear();
}

}  // namespace render_platform::gpu
