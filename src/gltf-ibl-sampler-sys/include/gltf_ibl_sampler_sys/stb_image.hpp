#pragma once

#include "gltf_ibl_sampler_sys/result_code.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace IBLLib {

/// Pixels read through stb, four channels per pixel whatever the file holds.
class STBImage {
public:
    /// The most pixels a panorama may have: 8192 x 4096, 512 MiB as the
    /// 32-bit float pixels the bake uploads.
    static constexpr std::uint64_t maxPanoramaPixels = std::uint64_t{1} << 25;

    STBImage() = default;
    ~STBImage();
    STBImage(const STBImage&) = delete;
    STBImage& operator=(const STBImage&) = delete;

    /// Loads the file as 32-bit floats; an 8-bit file is converted as stb
    /// does by default ((v/255)^2.2 for colour, v/255 for alpha). 7 when
    /// pixels are already loaded, 6 when the file cannot be read (it must be
    /// a regular file within the loaders' size bound), 9 when it cannot be
    /// decoded.
    ResultCode loadHdr(const char* path);

    /// The codec's reason for its last failure on this thread, or "the data
    /// is corrupt or truncated" when it gives none (a PNG cut short of its
    /// end, say).
    static std::string codecFailure();

    /// Why the last file could not be read or decoded.
    const std::optional<std::string>& failure() const { return m_failure; }

    /// Writes 8-bit pixels as a PNG, rows of width × channels bytes, through a
    /// new file renamed over `path`; 9 when it cannot be written.
    static ResultCode savePng(const char* path, std::uint32_t width, std::uint32_t height, std::uint32_t channels,
                              const std::uint8_t* pixels);

    std::int32_t getWidth() const { return m_width; }
    std::int32_t getHeight() const { return m_height; }
    /// The channel count found in the file.
    std::int32_t getChannels() const { return m_channels; }
    bool isHdr() const { return m_isFloat; }
    const float* getHdrData() const { return m_isFloat ? static_cast<const float*>(m_data) : nullptr; }
    /// width × height × 16 for float pixels, × 4 otherwise.
    std::size_t getByteSize() const;

private:
    std::int32_t m_width = 0;
    std::int32_t m_height = 0;
    std::int32_t m_channels = 0;
    void* m_data = nullptr;
    bool m_isFloat = false;
    std::optional<std::string> m_failure;
};

}  // namespace IBLLib
