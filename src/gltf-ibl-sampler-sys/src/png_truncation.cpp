/*
 * Finds out whether PNG data stops early by walking its chunks up to IEND, without decoding or
 * verifying checksums.
 */
#include "gltf_ibl_sampler_sys/png_truncation.hpp"

#include <algorithm>
#include <cstring>

namespace IBLLib {

std::optional<std::string> pngTruncation(std::span<const std::uint8_t> bytes) {
    constexpr std::uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // Data without the signature also gives no message, so an empty result does not mean that it
    // is a PNG.
    if (bytes.size() < sizeof signature || !std::equal(std::begin(signature), std::end(signature), bytes.begin())) {
        return std::nullopt;
    }
    const std::uint64_t size = bytes.size();
    std::uint64_t at = sizeof signature;
    for (;;) {
        if (at == size) return "the PNG data ends at byte " + std::to_string(size) + " before its IEND chunk";
        // Length, type, data and checksum; the length is 32 bits, so the sum cannot wrap.
        const std::uint64_t length = at + 8 <= size ? std::uint64_t{bytes[at]} << 24 | std::uint64_t{bytes[at + 1]} << 16 |
                                                          std::uint64_t{bytes[at + 2]} << 8 | bytes[at + 3]
                                                    : 0;
        // A chunk takes 12 bytes plus its data: one at byte 8 with length 13 ends at 33.
        if (at + 8 > size || at + 12 + length > size) {
            return "the PNG data ends at byte " + std::to_string(size) + " inside the chunk that begins at byte " +
                   std::to_string(at);
        }
        // Reached only when the whole chunk fits; bytes after IEND are ignored.
        if (std::memcmp(bytes.data() + at + 4, "IEND", 4) == 0) return std::nullopt;
        at += 12 + length;
    }
}

}  // namespace IBLLib
