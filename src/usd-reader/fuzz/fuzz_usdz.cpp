#include "usd_reader/error.hpp"
#include "usd_reader/stage.hpp"
#include "usd_reader/zip.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// The package reader, then the stage opened from the package: every input
// either opens or fails with ReaderError.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    try {
        for (const auto& entry : usd_reader::read_zip_entries(bytes, "fuzz.usdz")) (void)bytes.substr(entry.offset, entry.size);
    } catch (const usd_reader::ReaderError&) {
    }
    auto resolver = std::make_shared<usd_reader::MemoryResolver>();
    resolver->add("/mem/fuzz.usdz", bytes);
    try {
        const auto stage = usd_reader::Stage::open("/mem/fuzz.usdz", resolver);
        for (const auto& name : stage->root_prim_names()) (void)stage->property_names("/" + name);
    } catch (const usd_reader::ReaderError&) {
    }
    return 0;
}
