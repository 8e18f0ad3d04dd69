#include <urdf2tsd/load.hpp>

#include <common_compiler/error.hpp>
#include <common_compiler/memory_files.hpp>

#include <cstddef>
#include <cstdint>
#include <string_view>

// The input is a URDF document and, after the first NUL byte, the package
// manifest beside it; a valid manifest of another package stands above.
// Any input either loads or fails with LoadError; everything else is a fault.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = input.find('\0');
    common_compiler::MemoryFiles files;
    if (split != std::string_view::npos) files.add("/ws/bot/urdf/package.xml", input.substr(split + 1));
    files.add("/ws/bot/package.xml", "<package><name>bot</name></package>");
    try {
        urdf2tsd::compile_from_buf_async(input.substr(0, split), std::filesystem::path("/ws/bot/urdf/robot.urdf"), files);
    } catch (const common_compiler::LoadError&) {
    }
    return 0;
}
