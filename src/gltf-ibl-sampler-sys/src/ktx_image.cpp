/*
 * Builds a KTX2 texture in memory, takes its texels one face at a time and writes it to disk. A
 * failed construction leaves the texture unset, and writeFace and save then report a KtxError.
 */
#include "gltf_ibl_sampler_sys/ktx_image.hpp"

#include "gltf_ibl_sampler_sys/file_io.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace IBLLib {

KtxImage::KtxImage(std::uint32_t width, std::uint32_t height, VkFormat format, std::uint32_t levels, bool isCubeMap) {
    ktx2::Texture texture;
    texture.vkFormat = static_cast<std::uint32_t>(format);
    texture.width = width;
    texture.height = height;
    texture.faceCount = isCubeMap ? 6 : 1;
    texture.levelCount = levels;
    // Mirrors the rules that ktx2::write enforces by throwing, so bad arguments are caught here
    // instead. Levels are bounded before the shift uses them.
    const bool fits = ktx2::isSupportedFormat(texture.vkFormat) && width > 0 && height > 0 && levels > 0 &&
                      levels <= 32 && (std::max(width, height) >> (levels - 1)) > 0 && (!isCubeMap || width == height);
    if (!fits) {
        std::puts("Could not create ktx texture");
        return;
    }
    texture.images.resize(levels);
    for (std::uint32_t level = 0; level < levels; ++level) {
        // Faces start zeroed at full size, so one that is never written is still saved, as zeros.
        texture.images[level].assign(texture.faceCount, std::vector<std::byte>(ktx2::faceByteSize(texture, level)));
    }
    m_texture = std::move(texture);
}

ResultCode KtxImage::writeFace(const std::vector<std::uint8_t>& data, std::uint32_t face, std::uint32_t level) {
    // The indices are tested before they are used to look up the face, whose size must match
    // exactly.
    if (!m_texture || level >= m_texture->levelCount || face >= m_texture->faceCount ||
        data.size() != m_texture->images[level][face].size()) {
        std::puts("Could not write image data to ktx texture");
        return ResultCode::KtxError;
    }
    std::memcpy(m_texture->images[level][face].data(), data.data(), data.size());
    return ResultCode::Success;
}

ResultCode KtxImage::save(const char* path) {
    if (!m_texture || !replaceFile(path, ktx2::write(*m_texture))) {
        std::puts("Could not write ktx file");
        return ResultCode::KtxError;
    }
    return ResultCode::Success;
}

}  // namespace IBLLib
