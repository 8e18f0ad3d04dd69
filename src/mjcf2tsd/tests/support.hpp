#pragma once

#include <mjcf2tsd/compile.hpp>

#include <common_compiler/error.hpp>
#include <common_compiler/memory_files.hpp>

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>

namespace mjcf2tsd::testing {

namespace tsd = tarquen_scene_descriptor;

inline tsd::World compile(std::string_view xml, const common_compiler::MemoryFiles& files = {}) {
    return compile_from_buf(xml, std::nullopt, files);
}

/// In-memory files of the given names, all empty.
inline common_compiler::MemoryFiles empty_files(std::initializer_list<const char*> names) {
    common_compiler::MemoryFiles files;
    for (const char* name : names) files.add(name, "");
    return files;
}

/// The message of the `LoadError` the compile of `xml` throws.
inline std::string failure(std::string_view xml) {
    try {
        compile(xml);
    } catch (const common_compiler::LoadError& error) {
        return error.what();
    }
    ADD_FAILURE() << "compiled: " << xml;
    return {};
}

inline std::string body(std::string_view inner) {
    return "<mujoco><worldbody>" + std::string(inner) + "</worldbody></mujoco>";
}

}  // namespace mjcf2tsd::testing
