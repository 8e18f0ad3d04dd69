#pragma once

// The MJCF road: the bytes of an MJCF file in, a scene-descriptor world
// out. Synchronous: the compile's tasks run one after another.

#include "mjcf2tsd/attach.hpp"
#include "mjcf2tsd/orientation.hpp"

#include <common_compiler/file_source.hpp>
#include <common_compiler/include_guard.hpp>
#include <mjcf/model/mujoco.hpp>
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

/// The model compile driver over a parsed model.
tarquen_scene_descriptor::World compile_mujoco(mjcf::Mujoco model, const WorldContext& context);

}  // namespace mjcf2tsd
