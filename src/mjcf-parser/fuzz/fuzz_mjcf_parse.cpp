#include "mjcf/error.hpp"
#include "mjcf/parse.hpp"
#include "mjcf/post_parse.hpp"
#include "support/memory_files.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The input is a document and, after the first NUL byte, the file it may
// include as "part.xml"; a few fixed files stand beside it, one of them in a
// cycle, and a few asset files for path resolution. Any input either parses
// and resolves or fails with ParseError; everything else is a fault.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = input.find('\0');
    mjcf::testing::MemoryFiles files;
    files.add("/m/part.xml", split == std::string_view::npos ? std::string_view() : input.substr(split + 1));
    files.add("/m/settings.xml", "<mujoco><compiler angle='radian' meshdir='meshes'/><size/></mujoco>");
    files.add("/m/loop.xml", "<mujoco><include file='part.xml'/><include file='loop.xml'/></mujoco>");
    files.add("/m/meshes/box.obj", "");
    files.add("/m/sub/sky.png", "");
    // "deep0.xml" opens a chain of 100 files past the nesting limit,
    // "fan0.xml" 24 files each including the next twice, past the file budget.
    for (int i = 0; i < 100; ++i) {
        const std::string next = i + 1 < 100 ? "deep" + std::to_string(i + 1) + ".xml" : "part.xml";
        files.add("/m/deep" + std::to_string(i) + ".xml", "<mujoco><include file='" + next + "'/></mujoco>");
    }
    for (int i = 0; i < 24; ++i) {
        const std::string next = i + 1 < 24 ? "fan" + std::to_string(i + 1) + ".xml" : "settings.xml";
        files.add("/m/fan" + std::to_string(i) + ".xml",
                  "<mujoco><include file='" + next + "'/><include file='" + next + "'/></mujoco>");
    }
    try {
        mjcf::Mujoco model = mjcf::from_buf_async(input.substr(0, split), std::filesystem::path("/m/robot.xml"), files);
        mjcf::post_parse::resolve_asset_paths(model, "/m", files);
    } catch (const mjcf::ParseError&) {
    }
    return 0;
}
