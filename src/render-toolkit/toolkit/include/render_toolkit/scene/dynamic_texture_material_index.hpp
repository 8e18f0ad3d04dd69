#pragma once

// Which materials sample each dynamic image, for the render service that
// updates image assets.

#include <render_platform/app/asset_id.hpp>
#include <render_platform/render/image.hpp>

#include <unordered_map>
#include <vector>

namespace render_toolkit::scene {

/// A resource: image asset id to the ids of the materials that use it.
struct DynamicTextureMaterialIndex {
    std::unordered_map<render_platform::app::AssetId<render_platform::render::Image>, std::vector<render_platform::app::UntypedAssetId>,
                       render_platform::app::AssetIdHash>
        materials;
};

}  // namespace render_toolkit::scene
