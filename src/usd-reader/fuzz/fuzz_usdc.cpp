#include "usd_reader/error.hpp"
#include "usd_reader/stage.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The fuzzed bytes opened as a crate layer, then every prim traversed and
// every attribute read: every input either opens or fails with ReaderError.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto resolver = std::make_shared<usd_reader::MemoryResolver>();
    resolver->add("/mem/fuzz.usdc", std::string(reinterpret_cast<const char*>(data), size));
    try {
        const auto stage = usd_reader::Stage::open("/mem/fuzz.usdc", resolver);
        std::vector<std::string> pending{"/"};
        while (!pending.empty()) {
            const auto prim = pending.back();
            pending.pop_back();
            for (const auto& name : stage->property_names(prim)) {
                const auto property = (prim == "/" ? std::string() : prim) + "." + name;
                (void)stage->attribute_value(property);
                (void)stage->time_samples(property);
                (void)stage->targets(property);
            }
            for (const auto& child : stage->child_names(prim)) pending.push_back(prim == "/" ? "/" + child : prim + "/" + child);
        }
    } catch (const usd_reader::ReaderError&) {
    }
    return 0;
}
