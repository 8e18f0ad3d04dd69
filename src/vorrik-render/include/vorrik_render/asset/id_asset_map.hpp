#pragma once

// The service's side of the client's image set: client id to its image.

#include <vorrik_render/asset/asset_set.hpp>

#include <render_platform/app/handle.hpp>
#include <render_platform/app/plugin.hpp>
#include <render_platform/render/image.hpp>

#include <cstdint>
#include <unordered_map>

namespace vorrik_render::asset {

/// A service resource: client image id to the service's strong handle.
template <class K, class A>
struct IdAssetMap {
    std::unordered_map<std::uint64_t, render_platform::app::Handle<render_platform::render::Image>> handles;
};

using ImageIdMap = IdAssetMap<Id<image::Image>, image::Image>;

/// The framework image of a client image: 8-bit RGBA, sRGB or linear after
/// `is_srgb`; the framework's default image without pixels.
render_platform::render::Image to_render_image(const image::Image& image);

/// Inserts the service resources of mirrored images.
struct RenderAssetPlugin final : render_platform::app::Plugin {
    void build(render_platform::app::App& app) override;
};

}  // namespace vorrik_render::asset
