#include <tsd_loader/reader.hpp>

#include <common_compiler/error.hpp>
#include <common_compiler/memory_files.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

// Fixed files an input may include: "/s/deep/0.json" opens a chain of 100
// files past the nesting limit, "/s/fan/0.json" 24 files each including the
// next twice, past the file budget; both end at "/s/a.json".
void add_chains(common_compiler::MemoryFiles& files) {
    for (int i = 0; i < 100; ++i) {
        const std::string next = i + 1 < 100 ? std::to_string(i + 1) + ".json" : "../a.json";
        files.add("/s/deep/" + std::to_string(i) + ".json", R"({"includes": [{"path": ")" + next + R"("}], "tsd": {}})");
    }
    for (int i = 0; i < 24; ++i) {
        const std::string next = i + 1 < 24 ? std::to_string(i + 1) + ".json" : "../a.json";
        files.add("/s/fan/" + std::to_string(i) + ".json", R"({"includes": [{"path": ")" + next + R"(", "name": "x"}, {"path": ")" +
                                                                next + R"(", "name": "y"}], "tsd": {}})");
    }
}

}  // namespace

// The input holds up to four files separated by NUL bytes: the top scene
// "/s/top.json", a scene "/s/a.json", a MessagePack scene "/s/b.tsdb" and a
// robot "/s/r.urdf", all free to include one another (and themselves) and
// the fixed chains. Any input either loads or fails with LoadError;
// everything else is a fault.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static constexpr std::array<std::string_view, 4> kFiles{"/s/top.json", "/s/a.json", "/s/b.tsdb", "/s/r.urdf"};
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    common_compiler::MemoryFiles files;
    add_chains(files);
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
