#include <mjcf2tsd/compile.hpp>

#include <common_compiler/error.hpp>
#include <common_compiler/memory_files.hpp>

#include <cstddef>
#include <cstdint>
#include <string_view>

// The whole MJCF road from bytes to a world, with an included or attached
// file after the first NUL byte; each file can attach the other or itself.
// Every failure must be a LoadError; anything else is a fault.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = input.find('\0');
    common_compiler::MemoryFiles files;
    files.add("/m/robot.xml", input.substr(0, split));
    files.add("/m/part.xml", split == std::string_view::npos ? std::string_view() : input.substr(split + 1));
    try {
        mjcf2tsd::compile_from_buf(input.substr(0, split), std::filesystem::path("/m/robot.xml"), files);
    } catch (const common_compiler::LoadError&) {
    }
    return 0;
}
