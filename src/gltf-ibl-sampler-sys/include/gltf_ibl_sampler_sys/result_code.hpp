#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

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

/// A run that fails for a reason its code alone does not tell; the C entry
/// returns the code with this text.
class SampleFailure : public std::runtime_error {
public:
    SampleFailure(ResultCode code, const std::string& message) : std::runtime_error(message), m_code(code) {}
    ResultCode code() const { return m_code; }

private:
    ResultCode m_code;
};

}  // namespace IBLLib
