#pragma once

// Scene trees served from memory and loaded the way a top-level tsd file is.

#include <tsd_loader/reader.hpp>

#include <common_compiler/error.hpp>
#include <common_compiler/memory_files.hpp>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

namespace tsd_loader::testing {

namespace tsd = tarquen_scene_descriptor;
namespace fs = std::filesystem;

/// Reads the top file from `files` by its extension and loads it.
inline tsd::World load_scene(const common_compiler::MemoryFiles& files, const fs::path& path) {
    const common_compiler::Bytes bytes = files.try_load_async(fs::absolute(path)).get();
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    tsd::TsdX tsdx = path.extension() == ".tsdb" ? reader::deserialize_tsdx_msgpack(text) : reader::deserialize_tsdx(text, path);
    return reader::from_raw_async(std::move(tsdx), path, files);
}

inline std::string load_error(const common_compiler::MemoryFiles& files, const fs::path& path) {
    try {
        load_scene(files, path);
    } catch (const common_compiler::LoadError& failure) {
        return failure.what();
    }
    ADD_FAILURE() << "the load succeeded";
    return {};
}

/// A one-link robot: a mesh collision through a package URI, a painted
/// visual and one revolute joint with its motor.
inline constexpr std::string_view kRobot = R"(<robot name="bot">
  <link name="base"><collision><geometry><mesh filename="package://bot/m.stl"/></geometry></collision>
    <visual><geometry><sphere radius="0.1"/></geometry><material name="paint"><color rgba="1 0 0 1"/></material></visual></link>
  <link name="arm"/>
  <joint name="j" type="revolute"><parent link="base"/><child link="arm"/></joint></robot>)";

}  // namespace tsd_loader::testing
