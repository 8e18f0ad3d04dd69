#include "gltf_ibl_sampler_sys/radiance_hdr.hpp"

#include <cstdlib>
#include <cstring>

namespace IBLLib {
namespace {

/// One header line as the codec reads it: up to the line feed or the end,
/// at most 1,023 bytes kept; `at` moves past it.
std::string headerLine(std::span<const std::uint8_t> bytes, std::size_t& at) {
    constexpr std::size_t kKept = 1023;
    std::string line;
    while (at < bytes.size() && bytes[at] != '\n') {
        if (line.size() < kKept) line.push_back(static_cast<char>(bytes[at]));
        ++at;
    }
    if (at < bytes.size()) ++at;
    return line;
}

}  // namespace

std::optional<std::string> radianceHdrTruncation(std::span<const std::uint8_t> bytes) {
    std::size_t at = 0;
    const std::string signature = headerLine(bytes, at);
    if (signature != "#?RADIANCE" && signature != "#?RGBE") return std::nullopt;
    // The codec compares the lines as C strings: the header ends at the
    // first line that is empty or begins with a NUL byte.
    bool format = false;
    for (;;) {
        if (at >= bytes.size()) return std::nullopt;
        const std::string line = headerLine(bytes, at);
        if (line.c_str()[0] == '\0') break;
        format = format || std::strcmp(line.c_str(), "FORMAT=32-bit_rle_rgbe") == 0;
    }
    if (!format) return std::nullopt;
    const std::string resolution = headerLine(bytes, at);
    const char* token = resolution.c_str();
    if (std::strncmp(token, "-Y ", 3) != 0) return std::nullopt;
    char* end = nullptr;
    const long height = std::strtol(token + 3, &end, 10);
    while (*end == ' ') ++end;
    if (std::strncmp(end, "+X ", 3) != 0) return std::nullopt;
    const long width = std::strtol(end + 3, nullptr, 10);
    if (width <= 0 || height <= 0) return std::nullopt;  // no pixels to read
    // Flat pixels take four bytes each; the codec reads past the end of the
    // data without a word, so a short file must be refused here.
    const auto flat_from = [&](std::size_t start) -> std::optional<std::string> {
        const std::uint64_t needed = 4 * static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
        if (bytes.size() - start >= needed) return std::nullopt;
        return "the Radiance HDR data ends at byte " + std::to_string(bytes.size()) + ", " + std::to_string(needed - (bytes.size() - start)) +
               " bytes short of its " + std::to_string(width) + "x" + std::to_string(height) + " pixels";
    };
    if (width < 8 || width >= 32768) return flat_from(at);  // scanlines of such widths are read flat
    const auto byte = [&](std::size_t i) -> int { return i < bytes.size() ? bytes[i] : 0; };
    for (long row = 0; row < height; ++row) {
        // A scanline that does not start a run-length one makes the codec
        // read the whole image flat from there.
        if (byte(at) != 2 || byte(at + 1) != 2 || (byte(at + 2) & 0x80) != 0) return flat_from(at);
        // One of another width is refused by the codec.
        if ((byte(at + 2) << 8 | byte(at + 3)) != width) return std::nullopt;
        at += 4;
        for (int channel = 0; channel < 4; ++channel) {
            // Every count takes a byte, so the walk ends with the data.
            for (long left = width; left > 0;) {
                if (at >= bytes.size()) {
                    return "the Radiance HDR data ends at byte " + std::to_string(bytes.size()) + " inside scanline " + std::to_string(row);
                }
                const int count = bytes[at];
                const int filled = count > 128 ? count - 128 : count;
                if (filled > left) return std::nullopt;  // refused by the codec
                at += count > 128 ? 2 : 1 + std::size_t(count);
                left -= filled;
            }
        }
    }
    return std::nullopt;
}

}  // namespace IBLLib
