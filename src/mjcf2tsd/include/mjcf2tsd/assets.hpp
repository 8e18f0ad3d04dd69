#pragma once

// The `<asset>` sections into the world's asset catalog.

#include "mjcf2tsd/orientation.hpp"

#include <mjcf/model/asset/asset.hpp>
#include <tarquen_scene_descriptor/assets/asset_specs.hpp>

#include <string_view>
#include <vector>

namespace mjcf2tsd {

/// Per section: meshes, textures, materials, height fields, then Gaussian
/// clouds. A cube texture is warned about and skipped. Throws
/// `common_compiler::LoadError` (`Compile`) naming the asset at fault.
tarquen_scene_descriptor::assets::AssetSpecs compile_assets(const std::vector<mjcf::Asset>& sections,
                                                            const CompileOptions& options);

/// One entry per character: `.` Ignore, R L U D F B the faces, any other
/// character Unsupported.
std::vector<tarquen_scene_descriptor::visual::SkyboxLayout> convert_skybox_layout(std::string_view text);

}  // namespace mjcf2tsd
