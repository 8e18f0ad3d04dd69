#include <tsd_loader/reader.hpp>

#include <common_compiler/error.hpp>
#include <common_compiler/memory_files.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

// The input holds up to four files separated by NUL bytes: the top scene
// "/s/top.json", a scene "/s/a.json", a MessagePack scene "/s/b.tsdb" and a
// robot "/s/r.urdf", all free to include one another (and themselves). Any
// input either loads or fails with LoadError; everything else is a fault.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static constexpr std::array<std::string_view, 4> kFiles{"/s/top.json", "/s/a.json", "/s/b.tsdb", "/s/r.urdf"};
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    common_compiler::MemoryFiles files;
    std::string_view top;
    for (std::size_t i = 0; i < kFiles.size(); ++i) {
        const std::size_t split = rest.find('\0');
        files.add(kFiles[i], rest.substr(0, split));
        if (i == 0) top = rest.substr(0, split);
        if (split == std::string_view::npos) break;
        rest = rest.substr(split + 1);
    }
    try {
        auto tsdx = tsd_loader::reader::deserialize_tsdx(top, kFiles[0]);
        tsd_loader::reader::from_raw_async(std::move(tsdx), kFiles[0], files);
    } catch (const common_compiler::LoadError&) {
    }
    return 0;
}
