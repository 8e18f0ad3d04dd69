#pragma once

#include <common_compiler/memory_files.hpp>

namespace mjcf::testing {

using common_compiler::MemoryFiles;

}  // namespace mjcf::testing
