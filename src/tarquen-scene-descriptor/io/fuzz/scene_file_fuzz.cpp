// libFuzzer entry: arbitrary bytes read as a scene file of one form
// (TSD_FUZZ_FORMAT). A read either gives a world or a `ReadError`; anything
// else (a crash, a hang, another exception, a sanitizer report) is a fault.

#include "tarquen_scene_descriptor/io/read.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarquen_scene_descriptor::io;
    try {
        read_scene_file({reinterpret_cast<const char*>(data), size}, Format::TSD_FUZZ_FORMAT);
    } catch (const ReadError&) {
    }
    return 0;
}
