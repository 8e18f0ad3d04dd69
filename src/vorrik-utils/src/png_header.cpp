/*
 * Reads the size, bit depth and colour type from the first 26 bytes of a PNG and looks at nothing
 * after them.
 */
#include <vorrik_utils/png_header.hpp>

#include <algorithm>
#include <cstring>

namespace vorrik_utils::png {

std::optional<Header> read_header(std::span<const std::uint8_t> bytes) {
    constexpr std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    constexpr std::size_t kHeaderEnd = 26;  // signature, IHDR length and type, width, height, depth, colour type
    // The length is tested first, so every fixed offset read below is in bounds; short input gives
    // nullopt, as a wrong signature does.
    if (bytes.size() < kHeaderEnd || !std::equal(std::begin(kSignature), std::end(kSignature), bytes.begin()) ||
        std::memcmp(bytes.data() + 12, "IHDR", 4) != 0) {
        return std::nullopt;
    }
    const auto big_endian = [&](std::size_t at) {
        return std::uint64_t{bytes[at]} << 24 | std::uint64_t{bytes[at + 1]} << 16 | std::uint64_t{bytes[at + 2]} << 8 | bytes[at + 3];
    };
    return Header{big_endian(16), big_endian(20), bytes[24], bytes[25]};
}

}  // namespace vorrik_utils::png
