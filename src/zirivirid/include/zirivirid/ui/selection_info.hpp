#pragma once

// Names of the spawned render assets, for showing what is selected.

#include <render_platform/app/asset_id.hpp>

#include <string>
#include <unordered_map>

namespace zirivirid::ui::selection_info {

struct AssetsHandleKeyEvent {
    std::unordered_map<render_platform::app::UntypedAssetId, std::string, render_platform::app::AssetIdHash> materials;
    std::unordered_map<render_platform::app::UntypedAssetId, std::string, render_platform::app::AssetIdHash> meshes;
};

}  // namespace zirivirid::ui::selection_info
