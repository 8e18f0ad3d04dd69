/*
 * Turns a numeric result code into its name by indexing a table, so the names must stand in the
 * order of the codes' values; codes from 10 up give nullopt.
 */
#include "gltf_ibl_sampler_sys/result_code.hpp"

#include <array>

namespace IBLLib {

std::optional<const char*> resultCodeName(std::uint32_t code) {
    static constexpr std::array<const char*, 10> names{
        "Success",
        "VulkanInitializationFailed",
        "VulkanError",
        "InputPanoramaFileNotFound",
        "ShaderFileNotFound",
        "ShaderCompilationFailed",
        "FileNotFound",
        "InvalidArgument",
        "KtxError",
        "StbError",
    };
    if (code >= names.size()) return std::nullopt;
    return names[code];
}

}  // namespace IBLLib
