#pragma once

// The MJCF road: the bytes of an MJCF file in, a scene-descriptor world
// out. Synchronous: the compile's tasks run one after another. The parsed
// model's records are left to driver.hpp, so that code reading only the
// world does not compile them.

#include <common_compiler/file_source.hpp>
#include <common_compiler/include_guard.hpp>
#include <tarquen_scene_descriptor/world.hpp>

#include <algorithm>
#include <array>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace mjcf2tsd {

/// The first N values of a list, padded with zeros.
template <std::size_t N, class T>
std::array<T, N> to_array(const std::vector<T>& list) {
    std::array<T, N> out{};
    std::copy_n(list.begin(), std::min(list.size(), N), out.begin());
    return out;
}

/// Reader failures are `LoadError::Parse` with the reader's text; compile
/// failures `LoadError::Compile`. The file stays entered on
/// `include_checker` (an own one when absent) until its compile, attached
/// models included, has finished.
tarquen_scene_descriptor::World compile_from_buf(std::string_view bytes,
                                                 const std::optional<std::filesystem::path>& source_path,
                                                 const common_compiler::AsyncLoad2Buf& loader,
                                                 common_compiler::CycleIncludeChecker* include_checker = nullptr);

}  // namespace mjcf2tsd
