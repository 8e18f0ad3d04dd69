#include "gltf_ibl_sampler_sys/stb_image.hpp"

#include "gltf_ibl_sampler_sys/file_io.hpp"

#include <stb_image.h>
#include <stb_image_write.h>

#include <cstdio>
#include <vector>

namespace IBLLib {
namespace {

void appendBytes(void* context, void* data, int size) {
    auto& out = *static_cast<std::vector<std::byte>*>(context);
    const auto* bytes = static_cast<const std::byte*>(data);
    out.insert(out.end(), bytes, bytes + size);
}

}  // namespace

STBImage::~STBImage() {
    if (m_data != nullptr) stbi_image_free(m_data);
}

ResultCode STBImage::loadHdr(const char* path) {
    if (m_data != nullptr) return ResultCode::InvalidArgument;
    if (!stbi_is_hdr(path)) {
        std::puts("Warning: input file is not HDR ");
        std::puts("Input will be converted to HDR ");
    }
    m_data = stbi_loadf(path, &m_width, &m_height, &m_channels, 4);
    if (m_data == nullptr) {
        std::printf("Failed to load image %s\n", path);
        std::printf("STB: %s\n", stbi_failure_reason());
        return ResultCode::StbError;
    }
    std::printf("Successfully loaded %s ", path);
    std::printf("%d x %d x %d \n", m_width, m_height, m_channels);
    m_isFloat = true;
    return ResultCode::Success;
}

std::size_t STBImage::getByteSize() const {
    const std::size_t pixels = static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height);
    return pixels * (m_isFloat ? 16 : 4);
}

ResultCode STBImage::savePng(const char* path, std::uint32_t width, std::uint32_t height, std::uint32_t channels,
                             const std::uint8_t* pixels) {
    std::vector<std::byte> encoded;
    const int written = stbi_write_png_to_func(appendBytes, &encoded, static_cast<int>(width), static_cast<int>(height),
                                               static_cast<int>(channels), pixels, static_cast<int>(width * channels));
    if (written == 0 || !replaceFile(path, encoded)) return ResultCode::StbError;
    return ResultCode::Success;
}

}  // namespace IBLLib
