#pragma once

// The failures of buffer export. Each error's text is its debug form: the
// case's name, with the carried value in parentheses where there is one.

#include <vorrik_utils/error.hpp>

#include <vulkan/vulkan.h>

#include <cstddef>
#include <cstdint>

namespace gpu_ext::extension {

/// Looking exported buffers up.
class ExportError : public vorrik_utils::Error {
public:
    enum class Kind : std::uint8_t { InvalidIndex, UnsupportedSystemPlatform, Empty };

    static ExportError invalid_index(std::size_t index);
    static ExportError unsupported_system_platform();
    static ExportError empty();

    Kind kind() const noexcept { return kind_; }
    /// The index of `InvalidIndex`.
    std::size_t index() const noexcept { return index_; }

private:
    ExportError(Kind kind, std::size_t index);
    Kind kind_;
    std::size_t index_;
};

/// Allocating exportable memory and handing it out.
class VkExternalError : public vorrik_utils::Error {
public:
    enum class Kind : std::uint8_t { ExportMemCreationFailed, GetWind32HandleFailed, GetFdHandleFailed, UnsupportedsSystemPlatform };

    explicit VkExternalError(Kind kind);
    Kind kind() const noexcept { return kind_; }

private:
    Kind kind_;
};

/// Reaching the Vulkan objects under the GPU layer, and creating a buffer there.
class AsHalError : public vorrik_utils::Error {
public:
    enum class Kind : std::uint8_t { InstanceAsHalVulkan, DeviceAsHalVulkan, AdapterAsHalVulkan, VulkanBufferCreate };

    explicit AsHalError(Kind kind);
    static AsHalError vulkan_buffer_create(VkResult result);

    Kind kind() const noexcept { return kind_; }
    /// The result of `VulkanBufferCreate`.
    VkResult result() const noexcept { return result_; }

private:
    AsHalError(Kind kind, VkResult result);
    Kind kind_;
    VkResult result_;
};

}  // namespace gpu_ext::extension
