#pragma once

// Images of `Assets<Image>` shown by GUI panels (a resource). An image is
// registered once and keeps its Dear ImGui texture id; two panels showing
// one image share the id. Registration holds no handle, so it keeps no
// image alive: the entry goes when the store reports the image removed.
// `GuiRenderer` draws the registered textures through the render step's
// GPU copies of the images.

#include <render_platform/render/image.hpp>

#include <render_platform/app/asset_id.hpp>
#include <render_platform/app/world.hpp>

#include <cstdint>
#include <optional>
#include <unordered_map>

namespace render_platform::window {

class GuiImages {
public:
    /// The id under which Dear ImGui names the font atlas; images get later ones.
    static constexpr std::uint64_t kAtlasId = 1;

    /// The image's texture id, registering it on first use.
    std::uint64_t texture_id(app::AssetId<render::Image> image);
    /// The image's texture id when it is registered.
    std::optional<std::uint64_t> find(app::AssetId<render::Image> image) const;
    /// The image registered under a texture id.
    std::optional<app::AssetId<render::Image>> image(std::uint64_t texture_id) const;
    std::size_t size() const noexcept { return ids_.size(); }

    /// Drops the images removed from the store since the last call.
    void apply_events(const app::World& world);

private:
    std::unordered_map<app::AssetId<render::Image>, std::uint64_t, app::AssetIdHash> ids_;
    std::unordered_map<std::uint64_t, app::AssetId<render::Image>> images_;
    std::uint64_t next_id_ = kAtlasId + 1;
    std::uint64_t cursor_ = 0;
};

}  // namespace render_platform::window
