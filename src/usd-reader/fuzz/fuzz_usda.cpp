#include "usd_reader/error.hpp"
#include "usd_reader/usda.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

// Any input either parses or fails with UsdaParseError; everything else is a fault.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        usd_reader::parse_usda(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.usda");
    } catch (const usd_reader::UsdaParseError&) {
    }
    return 0;
}
