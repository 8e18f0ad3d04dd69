/*
 * Loads a panorama into float RGBA pixels and writes 8-bit pixels out as PNG. Loading reads the
 * whole input into memory, checks the size its header declares and whether the data is cut short,
 * and then lets stb decode it. The object owns the decoded pixels until it is destroyed, and a
 * refused load leaves its reason in m_failure.
 */
#include "gltf_ibl_sampler_sys/stb_image.hpp"

#include "gltf_ibl_sampler_sys/file_io.hpp"
#include "gltf_ibl_sampler_sys/png_truncation.hpp"
#include "gltf_ibl_sampler_sys/radiance_hdr.hpp"

#include "vorrik_utils/file_read.hpp"
#include "vorrik_utils/png_header.hpp"

#include <stb_image.h>
#include <stb_image_write.h>

#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

namespace IBLLib {
namespace {

// The callback of stb's PNG writer, which may deliver the output in several chunks; context is the
// vector they are joined in.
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
    // One object holds one image: a second load would overwrite the pointer and leak the first
    // buffer. After a failed load m_data is still null, so another attempt is allowed.
    if (m_data != nullptr) return ResultCode::InvalidArgument;
    m_failure.reset();
    const auto fail = [&](const std::string& reason, ResultCode code = ResultCode::StbError) {
        std::printf("Failed to load image %s\n", path);
        std::printf("STB: %s\n", reason.c_str());
        m_failure = reason;
        return code;
    };
    std::vector<std::uint8_t> bytes;
    try {
        bytes = vorrik_utils::path::read_regular_file(path, "cannot read the panorama");
    } catch (const vorrik_utils::path::PathError& e) {
        return fail(e.e_display(), ResultCode::FileNotFound);
    }
    // stb takes the length as an int, so a larger size must be refused before the cast.
    if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return fail("the file is too large");
    const int size = static_cast<int>(bytes.size());
    if (!stbi_is_hdr_from_memory(bytes.data(), size)) {
        std::puts("Warning: input file is not HDR ");
        std::puts("Input will be converted to HDR ");
    }
    // Refused from the header, before the pixels take their memory. A PNG's
    // size is read from its own header: the codec refuses a large one as an
    // unknown image type.
    std::int64_t width = 0;
    // Both sizes stay 0 when neither header reader recognises the data; 0x0 passes the bound, and
    // the later steps decide.
    std::int64_t height = 0;
    int codecWidth = 0;
    int codecHeight = 0;
    if (const std::optional<vorrik_utils::png::Header> png = vorrik_utils::png::read_header(bytes)) {
        width = static_cast<std::int64_t>(png->width);
        height = static_cast<std::int64_t>(png->height);
    } else if (stbi_info_from_memory(bytes.data(), size, &codecWidth, &codecHeight, nullptr) != 0) {
        width = codecWidth;
        height = codecHeight;
    }
    const std::string declared = std::to_string(width) + "x" + std::to_string(height);
    // Must come before the unsigned product: -1 by -1 would wrap around to 1 and pass the bound.
    if (width < 0 || height < 0) return fail("its header declares an image of " + declared + ", and a size cannot be negative");
    if (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > maxPanoramaPixels) {
        return fail("an image of " + declared + " exceeds the baker's bound of " + std::to_string(maxPanoramaPixels) + " pixels");
    }
    // The codec would never finish such a file.
    if (const std::optional<std::string> truncation = radianceHdrTruncation(bytes)) return fail(*truncation);
    if (const std::optional<std::string> truncation = pngTruncation(bytes)) return fail(*truncation);
    // The 4 asks for RGBA whatever the input holds, while m_channels receives the input's own
    // channel count, for instance 3.
    m_data = stbi_loadf_from_memory(bytes.data(), size, &m_width, &m_height, &m_channels, 4);
    if (m_data == nullptr) return fail(codecFailure());
    std::printf("Successfully loaded %s ", path);
    std::printf("%d x %d x %d \n", m_width, m_height, m_channels);
    m_isFloat = true;
    return ResultCode::Success;
}

// stb may have no reason to give, so a null or empty one becomes a general sentence.
std::string STBImage::codecFailure() {
    const char* reason = stbi_failure_reason();
    return reason != nullptr && *reason != '\0' ? reason : "the data is corrupt or truncated";
}

// Four channels per pixel, at 4 bytes each for float and 1 otherwise: 1024 x 512 float pixels take
// 8388608 bytes. Widening before the product avoids int overflow.
std::size_t STBImage::getByteSize() const {
    const std::size_t pixels = static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height);
    return pixels * (m_isFloat ? 16 : 4);
}

// Expects rows packed without padding, width * channels bytes apart. Encoding goes to memory
// first, so a failed encode does not touch the target path.
ResultCode STBImage::savePng(const char* path, std::uint32_t width, std::uint32_t height, std::uint32_t channels,
                             const std::uint8_t* pixels) {
    std::vector<std::byte> encoded;
    const int written = stbi_write_png_to_func(appendBytes, &encoded, static_cast<int>(width), static_cast<int>(height),
                                               static_cast<int>(channels), pixels, static_cast<int>(width * channels));
    if (written == 0 || !replaceFile(path, encoded)) return ResultCode::StbError;
    return ResultCode::Success;
}

}  // namespace IBLLib
