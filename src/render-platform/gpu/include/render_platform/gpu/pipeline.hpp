#pragma once

// Graphics and compute pipelines. A queued pipeline is pending until the
// cache processes it, then ready or failed; a failure is logged once with the
// compiler's text and stays failed. Pipelines are built in memory only.

#include "render_platform/gpu/binding.hpp"
#include "render_platform/gpu/format.hpp"
#include "render_platform/gpu/shader.hpp"

#include <vulkan/vulkan.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace render_platform::gpu {

class GpuContext;

/// Names a queued pipeline in its cache: its position in the queue.
using PipelineId = std::uint32_t;

/// A pipeline is pending until the cache builds it, then ready or failed for good.
enum class PipelineState : std::uint8_t { pending, ready, failed };

/// The type of one vertex attribute as the vertex buffer stores it.
enum class VertexFormat : std::uint8_t { float32, float32x2, float32x3, float32x4, uint32, uint32x4, unorm8x4 };

/// One input of the vertex stage.
struct VertexAttribute {
    /// The shader's `layout(location = ...)`.
    std::uint32_t location = 0;
    VertexFormat format = VertexFormat::float32x3;
    /// In bytes from the start of the vertex.
    std::uint32_t offset = 0;
};

/// One vertex buffer binding and the attributes read from it.
struct VertexBufferLayout {
    /// In bytes between consecutive vertices (or instances).
    std::uint32_t stride = 0;
    /// Advances once per instance instead of once per vertex.
    bool per_instance = false;
    std::vector<VertexAttribute> attributes;
};

/// How a colour target combines a fragment with what it holds: straight, alpha over, premultiplied alpha over, or added.
enum class BlendMode : std::uint8_t { replace, alpha, premultiplied, additive };

/// One colour attachment of a graphics pipeline.
struct ColorTarget {
    /// The attachment's format; the pass must attach an image of it.
    Format format = Format::rgba8_unorm;
    BlendMode blend = BlendMode::replace;
    /// The channels written.
    VkColorComponentFlags write_mask = VK_COLOR_COMPONENT_R_BIT | VK_COLOR_COMPONENT_G_BIT |
                                       VK_COLOR_COMPONENT_B_BIT | VK_COLOR_COMPONENT_A_BIT;
};

/// The depth attachment of a graphics pipeline and its test.
struct DepthState {
    /// The attachment's format; the pass must attach an image of it.
    Format format = Format::d32_float;
    /// Fragments are compared against the depth held.
    bool test = true;
    /// Passing fragments write their depth.
    bool write = true;
    /// Reverse-Z: nearer is greater.
    VkCompareOp compare = VK_COMPARE_OP_GREATER;
    /// Depth bias added to each fragment, in units of the format's resolution.
    float bias_constant = 0.0f;
    /// Depth bias scaled by the primitive's depth slope.
    float bias_slope = 0.0f;
};

/// A specialization constant of a shader stage, set when the pipeline is built.
struct SpecializationConstant {
    /// The shader's `constant_id`.
    std::uint32_t id = 0;
    std::uint32_t bits = 0;  // the value's 32 bits (bool, int, uint or float)
};

/// Push constants some stages read.
struct PushConstantRange {
    /// The stages that read the range.
    VkShaderStageFlags stages = 0;
    /// In bytes.
    std::uint32_t offset = 0;
    /// In bytes.
    std::uint32_t size = 0;
};

/// The bind group layouts (set 0 upwards) and push constants a pipeline takes.
struct PipelineLayoutDesc {
    /// Set `i` of the pipeline is `sets[i]`.
    std::vector<BindGroupLayout> sets;
    std::vector<PushConstantRange> push_constants;
};

/// What a graphics pipeline is built from.
struct GraphicsPipelineDesc {
    /// The pipeline's debug name, also in its failure message.
    std::string label;
    /// The vertex stage.
    ShaderSource vertex;
    std::optional<ShaderSource> fragment;  // none: depth only
    /// Binding `i` is `vertex_buffers[i]`.
    std::vector<VertexBufferLayout> vertex_buffers;
    /// How vertices assemble into primitives.
    VkPrimitiveTopology topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
    /// The faces culled.
    VkCullModeFlags cull = VK_CULL_MODE_BACK_BIT;
    VkFrontFace front_face = VK_FRONT_FACE_COUNTER_CLOCKWISE;  // in y-up clip space
    /// In attachment order; empty for a depth-only pass.
    std::vector<ColorTarget> color_targets;
    /// Without: no depth attachment.
    std::optional<DepthState> depth;
    /// For every stage of the pipeline.
    std::vector<SpecializationConstant> specialization;
    /// Its sets and push constants.
    PipelineLayoutDesc layout;
};

/// What a compute pipeline is built from.
struct ComputePipelineDesc {
    /// The pipeline's debug name, also in its failure message.
    std::string label;
    /// The compute stage.
    ShaderSource compute;
    /// For the compute stage.
    std::vector<SpecializationConstant> specialization;
    /// Its sets and push constants.
    PipelineLayoutDesc layout;
};

/// The context's pipelines: queued without blocking, built together by `process`.
class PipelineCache {
public:
    /// A cache of pipelines on `context`'s device.
    explicit PipelineCache(GpuContext& context);
    /// Destroys every pipeline and layout it built.
    ~PipelineCache();
    PipelineCache(const PipelineCache&) = delete;
    PipelineCache& operator=(const PipelineCache&) = delete;

    /// Queues a graphics pipeline; it is pending until the next `process`.
    PipelineId queue(GraphicsPipelineDesc desc);
    /// Queues a compute pipeline; it is pending until the next `process`.
    PipelineId queue(ComputePipelineDesc desc);
    /// Builds every pending pipeline.
    void process();

    /// Pending, ready or failed.
    PipelineState state(PipelineId id) const;
    /// The compiler's or driver's text of a failed pipeline.
    const std::string& failure(PipelineId id) const;
    /// The built pipeline; null while pending or failed.
    VkPipeline pipeline(PipelineId id) const;
    /// The built pipeline's layout; null while pending or failed.
    VkPipelineLayout layout(PipelineId id) const;
    /// Whether `id` names a compute pipeline.
    bool is_compute(PipelineId id) const;

private:
    struct Entry;
    void build(Entry& entry);

    GpuContext& context_;
    std::vector<std::unique_ptr<Entry>> entries_;
};

}  // namespace render_platform::gpu
