#pragma once

#include "gltf_ibl_sampler_sys/ktx2.hpp"
#include "gltf_ibl_sampler_sys/result_code.hpp"

#include <vulkan/vulkan.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace IBLLib {

/// One KTX2 texture being filled face by face and then saved.
class KtxImage {
public:
    /// Prints "Could not create ktx texture" and stays empty when the
    /// texture cannot be made (format outside the subset, no texels).
    KtxImage(std::uint32_t width, std::uint32_t height, VkFormat format, std::uint32_t levels, bool isCubeMap);

    bool isValid() const { return m_texture.has_value(); }
    /// 8 (and "Could not write image data to ktx texture") for a face, level
    /// or size that does not fit the texture.
    ResultCode writeFace(const std::vector<std::uint8_t>& data, std::uint32_t face, std::uint32_t level);
    /// Writes the file through a new file renamed over `path`; 8 (and "Could
    /// not write ktx file") when it cannot be written.
    ResultCode save(const char* path);

private:
    std::optional<ktx2::Texture> m_texture;
};

}  // namespace IBLLib
