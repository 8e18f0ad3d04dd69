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

tsd::World compile(std::string_view xml, const common_compiler::MemoryFiles& files = {});

/// In-memory files of the given names, all empty.
common_compiler::MemoryFiles empty_files(std::initializer_list<const char*> names);

/// The message of the `LoadError` the compile of `xml` throws.
std::string failure(std::string_view xml);

std::string body(std::string_view inner);

}  // namespace mjcf2tsd::testing
