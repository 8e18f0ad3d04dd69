/*
 * Decodes base64 strictly, four symbols to a 24-bit group and each group to up to three bytes,
 * throwing on a bad length, symbol or padding.
 */
#include "base64.hpp"

#include <vorrik_utils/error.hpp>

#include <fmt/format.h>

namespace common_compiler::mesh {

namespace {

int sextet(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

}  // namespace

Bytes decode_base64(std::string_view text) {
    if (text.size() % 4 != 0) throw vorrik_utils::Error(fmt::format("invalid length {}", text.size()));
    std::size_t padding = 0;
    // The length is a multiple of four here, so a text that is not empty has a second-to-last
    // character.
    if (!text.empty() && text.back() == '=') padding = text[text.size() - 2] == '=' ? 2 : 1;
    Bytes out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        std::uint32_t group = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            const char c = text[i + k];
            int value = sextet(c);
            // "=" counts as zero bits only in the padding places of the last group; anywhere else
            // it stays -1 and is refused.
            if (c == '=' && last && k >= 4 - padding) value = 0;
            if (value < 0) throw vorrik_utils::Error(fmt::format("invalid byte {}, offset {}", int(static_cast<unsigned char>(c)), i + k));
            group = group << 6 | static_cast<std::uint32_t>(value);
        }
        // "TQ==" has padding 2 and gives the group 0x4D0000, hence the one byte 0x4D. "TR==" gives
        // 0x4D1000, whose low 16 bits are not zero, so it is refused.
        const std::size_t bytes = last ? 3 - padding : 3;
        // Bits below the last byte must be zero in canonical form.
        if (bytes < 3 && (group & ((1u << (8 * (3 - bytes))) - 1)) != 0) {
            throw vorrik_utils::Error(fmt::format("invalid last symbol at offset {}", i + 3 - padding));
        }
        for (std::size_t k = 0; k < bytes; ++k) out.push_back(static_cast<std::uint8_t>(group >> (16 - 8 * k)));
    }
    return out;
}

}  // namespace common_compiler::mesh
