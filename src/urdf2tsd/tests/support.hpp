#pragma once

// Small URDF robots compiled through the whole URDF road from memory.

#include <urdf2tsd/load.hpp>

#include <common_compiler/memory_files.hpp>
#include <tarquen_scene_descriptor/world.hpp>

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace urdf2tsd::testing {

namespace tsd = tarquen_scene_descriptor;
namespace mb = tsd::multibody;

inline std::string robot(std::string_view body, std::string_view name = "r") {
    return "<robot name=\"" + std::string(name) + "\">" + std::string(body) + "</robot>";
}

inline tsd::World load(std::string_view urdf, const std::optional<std::filesystem::path>& path = std::nullopt,
                       const common_compiler::MemoryFiles& files = {}) {
    return compile_from_buf_async(urdf, path, files);
}

/// The text of the load's `LoadError`.
inline std::string load_error(std::string_view urdf, const std::optional<std::filesystem::path>& path = std::nullopt,
                              const common_compiler::MemoryFiles& files = {}) {
    try {
        load(urdf, path, files);
    } catch (const common_compiler::LoadError& failure) {
        return failure.what();
    }
    ADD_FAILURE() << "the load succeeded";
    return {};
}

inline const mb::Link& link(const tsd::World& world, std::string_view name) {
    const mb::Link* found = world.hierarchy.find_link(name);
    if (!found) throw std::out_of_range("no link " + std::string(name));
    return *found;
}
// A link of a world that dies at the end of the statement would dangle.
const mb::Link& link(tsd::World&& world, std::string_view name) = delete;

}  // namespace urdf2tsd::testing
