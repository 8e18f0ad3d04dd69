#pragma once

// Small helpers the forward renderer's stage files share.

#include <render_platform/gpu/format.hpp>

#include <Eigen/Core>
#include <vulkan/vulkan.h>

#include <cstddef>
#include <cstring>
#include <span>
#include <string_view>

namespace render_platform::render::detail {

inline constexpr std::string_view kLogTarget = "render_platform::render";
inline constexpr VkShaderStageFlags kVertexFragment = VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT;

template <class T>
std::span<const std::byte> bytes_of(const T& value) {
    return std::as_bytes(std::span<const T>(&value, 1));
}

inline void put(float* out, const Eigen::Vector4f& v) { std::memcpy(out, v.data(), 4 * sizeof(float)); }

// The shader encodes colour itself where the target stores plain unorm bytes.
inline bool encodes_in_shader(gpu::Format format) { return format == gpu::Format::rgba8_unorm; }

}  // namespace render_platform::render::detail
