#include "usd2tsd/mdl.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

// The first line is the sub-identifier (none when empty), the rest the
// module text: the scan yields a material or none, nothing else.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t line = input.find('\n');
    const std::string_view first = input.substr(0, line);
    const std::string_view text = line == std::string_view::npos ? std::string_view{} : input.substr(line + 1);
    std::optional<std::string> sub;
    if (!first.empty()) sub = std::string(first);
    (void)usd2tsd::mdl::material_from_text(text, sub, "/mem/modules");
    return 0;
}
