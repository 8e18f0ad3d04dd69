#include "mjcf/debug.hpp"

#include <fmt/format.h>

namespace mjcf {

std::string debug_text_value(std::string_view text) {
    if (text.size() <= kDebugTextLimit) return vorrik_utils::format::quoted(text);
    std::size_t cut = kDebugTextLimit;
    // Back to the first byte of a UTF-8 sequence.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return fmt::format("{}... ({} bytes)", vorrik_utils::format::quoted(text.substr(0, cut)), text.size());
}

}  // namespace mjcf
