#pragma once

#include <cstdint>
#include <optional>

namespace IBLLib {

/// The outcome of one sampling run; the same numbers cross the C entry and
/// reach the binding side.
enum class ResultCode : std::uint32_t {
    Success = 0,
    VulkanInitializationFailed = 1,
    VulkanError = 2,
    InputPanoramaFileNotFound = 3,
    ShaderFileNotFound = 4,
    ShaderCompilationFailed = 5,
    FileNotFound = 6,
    InvalidArgument = 7,
    KtxError = 8,
    StbError = 9,
};

/// The code's name ("VulkanError"), or none for a value outside the table.
std::optional<const char*> resultCodeName(std::uint32_t code);

}  // namespace IBLLib
