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

using PipelineId = std::uint32_t;

enum class PipelineState : std::uint8_t { pending, ready, failed };

enum class VertexFormat : std::uint8_t { float32, float32x2, float32x3, float32x4, uint32, uint32x4, unorm8x4 };

struct VertexAttribute {
    std::uint32_t location = 0;
    VertexFormat format = VertexFormat::float32x3;
    std::uint32_t offset = 0;
};

struct VertexBufferLayout {
    std::uint32_t stride = 0;
    bool per_instance = false;
    std::vector<VertexAttribute> attributes;
};

enum class BlendMode : std::uint8_t { replace, alpha, premultiplied, additive };

struct ColorTarget {
    Format format = Format::rgba8_unorm;
    BlendMode blend = BlendMode::replace;
    VkColorComponentFlags write_mask = VK_COLOR_COMPONENT_R_BIT | VK_COLOR_COMPONENT_G_BIT |
                                       VK_COLOR_COMPONENT_B_BIT | VK_COLOR_COMPONENT_A_BIT;
};

struct DepthState {
    Format format = Format::d32_float;
    bool test = true;
    bool write = true;
    /// Reverse-Z: nearer is greater.
    VkCompareOp compare = VK_COMPARE_OP_GREATER;
    float bias_constant = 0.0f;
    float bias_slope = 0.0f;
};

struct SpecializationConstant {
    std::uint32_t id = 0;
    std::uint32_t bits = 0;  // the value's 32 bits (bool, int, uint or float)
};

struct PushConstantRange {
    VkShaderStageFlags stages = 0;
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
};

struct PipelineLayoutDesc {
    std::vector<BindGroupLayout> sets;
    std::vector<PushConstantRange> push_constants;
};

struct GraphicsPipelineDesc {
    std::string label;
    ShaderSource vertex;
    std::optional<ShaderSource> fragment;  // none: depth only
    std::vector<VertexBufferLayout> vertex_buffers;
    VkPrimitiveTopology topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
    VkCullModeFlags cull = VK_CULL_MODE_BACK_BIT;
    VkFrontFace front_face = VK_FRONT_FACE_COUNTER_CLOCKWISE;  // in y-up clip space
    std::vector<ColorTarget> color_targets;
    std::optional<DepthState> depth;
    std::vector<SpecializationConstant> specialization;
    PipelineLayoutDesc layout;
};

struct ComputePipelineDesc {
    std::string label;
    ShaderSource compute;
    std::vector<SpecializationConstant> specialization;
    PipelineLayoutDesc layout;
};

class PipelineCache {
public:
    explicit PipelineCache(GpuContext& context);
    ~PipelineCache();
    PipelineCache(const PipelineCache&) = delete;
    PipelineCache& operator=(const PipelineCache&) = delete;

    PipelineId queue(GraphicsPipelineDesc desc);
    PipelineId queue(ComputePipelineDesc desc);
    /// Builds every pending pipeline.
    void process();

    PipelineState state(PipelineId id) const;
    /// The compiler's or driver's text of a failed pipeline.
    const std::string& failure(PipelineId id) const;
    VkPipeline pipeline(PipelineId id) const;
    VkPipelineLayout layout(PipelineId id) const;
    bool is_compute(PipelineId id) const;

private:
    struct Entry;
    void build(Entry& entry);

    GpuContext& context_;
    std::vector<std::unique_ptr<Entry>> entries_;
};

}  // namespace render_platform::gpu
