/*
 * Carries image assets from client state into the render world. ImageAssetSyncSystem::flush turns
 * the set's pending statuses into create, update and remove commands and sends them as one
 * AssetCommands batch. Applying that batch converts the pixels with to_render_image and keeps
 * ImageIdMap leading from an asset id to its render handle: create fills an entry, update needs
 * that entry and overwrites the image behind it, remove erases it. RenderAssetPlugin::build has to
 * run first, because the commands fetch those resources without testing that they exist.
 */
#include <vorrik_render/asset/id_asset_map.hpp>

#include <render_platform/app/app.hpp>
#include <render_platform/app/asset_plugin.hpp>
#include <render_platform/app/assets.hpp>
#include <render_platform/render/material.hpp>
#include <render_toolkit/scene/dynamic_texture_material_index.hpp>
#include <render_toolkit/shader/pbr.hpp>

#include <vorrik_log/log.hpp>

namespace vorrik_render::asset {

namespace rp = render_platform::app;
namespace rr = render_platform::render;
using image::Image;
using image::PixelLayout;

namespace {

constexpr std::string_view kLogTarget = "vorrik_render::asset";

// The id carries its material type at run time, so the matching Assets collection is picked by
// comparing type keys. A PbrMaterial id also falls through to the error log when its collection is
// not in the world.
void touch_material(rp::World& world, const rp::UntypedAssetId& material) {
    if (material.type == vorrik_utils::type_key<rr::StandardMaterial>()) {
        (void)world.resource<rp::Assets<rr::StandardMaterial>>().get(rp::AssetId<rr::StandardMaterial>(std::visit(
            [](const auto& value) { return rp::AssetId<rr::StandardMaterial>(value); }, material.value)));
        return;
    }
    if (material.type == vorrik_utils::type_key<render_toolkit::shader::PbrMaterial>() &&
        world.contains_resource<rp::Assets<render_toolkit::shader::PbrMaterial>>()) {
        (void)world.resource<rp::Assets<render_toolkit::shader::PbrMaterial>>().get(std::visit(
            [](const auto& value) { return rp::AssetId<render_toolkit::shader::PbrMaterial>(value); }, material.value));
        return;
    }
    vorrik_log::error(kLogTarget, "unknown material type id: {}, skipping touch", material.type.name);
}

}  // namespace

// The result is RGBA8 whatever the source layout, since 16-bit and float samples are first reduced
// to 8 bits. An image without pixels yields a default rr::Image, so a caller that must not lose an
// existing picture has to test for pixels beforehand.
rr::Image to_render_image(const Image& image) {
    if (!image.pixels) return rr::Image{};
    const image::DynamicImage& pixels = *image.pixels;
    const std::size_t count = std::size_t{pixels.width} * pixels.height;
    const std::size_t channels = image::channel_count(pixels.layout);
    const std::vector<std::uint8_t> samples = image::to_8bit_samples(pixels);
    // Prefilling with 255 leaves pixels opaque when the source has no alpha. An La8 pixel {10,
    // 200} becomes {10, 10, 10, 200}, and an Rgb8 pixel {1, 2, 3} becomes {1, 2, 3, 255}.
    std::vector<std::uint8_t> rgba(count * 4, 255);
    for (std::size_t pixel = 0; pixel < count; ++pixel) {
        const std::size_t base = pixel * channels;
        const bool grey = channels <= 2;
        for (std::size_t c = 0; c < 3; ++c) rgba[pixel * 4 + c] = samples[base + (grey ? 0 : c)];
        // Two and four channels are the layouts with alpha, which sits last in the pixel.
        if (channels == 2 || channels == 4) rgba[pixel * 4 + 3] = samples[base + channels - 1];
    }
    return rr::Image::from_pixels(pixels.width, pixels.height,
                                  image.is_srgb ? rr::TextureFormat::rgba8_unorm_srgb : rr::TextureFormat::rgba8_unorm,
                                  std::move(rgba));
}

template <>
void CreateAsset<Image>::apply(rp::World& world) {
    rr::Image converted = to_render_image(asset);
    converted.asset_usage = asset.keep_in_cpu ? rr::RenderAssetUsages::both : rr::RenderAssetUsages::render_world;
    rp::Handle<rr::Image> handle = world.resource_mut<rp::Assets<rr::Image>>()->add(std::move(converted));
    // Creating an id that is already mapped replaces its handle, and later updates then reach the
    // new image.
    world.resource_mut<ImageIdMap>()->handles.insert_or_assign(id.id, std::move(handle));
}

template <>
void UpdateAsset<Image>::apply(rp::World& world) {
    const ImageIdMap& map = world.resource<ImageIdMap>();
    const auto found = map.handles.find(id.id);
    if (found == map.handles.end()) {
        vorrik_log::warn(kLogTarget, "UpdateAsset<Image>: no handle found for image id {}, skipping update", id.debug());
        return;
    }
    const rp::Handle<rr::Image> handle = found->second;
    auto images = world.resource_mut<rp::Assets<rr::Image>>();
    if (images->get(handle) == nullptr) {
        vorrik_log::warn(kLogTarget, "UpdateAsset<Image>: no image found for image id {}, skipping update", id.debug());
        return;
    }
    // Without this test to_render_image would return a default image, and the assignment below
    // would wipe the current picture.
    if (!asset.pixels) {
        vorrik_log::warn(kLogTarget, "UpdateAsset<Image>: no data provided for image id {}, skipping update", id.debug());
        return;
    }
    // The new content goes in behind the existing handle, so the map entry and other holders of
    // that handle need no change.
    rr::Image converted = to_render_image(asset);
    converted.asset_usage = asset.keep_in_cpu ? rr::RenderAssetUsages::both : rr::RenderAssetUsages::render_world;
    // A mutable fetch records the modification the renderer uploads from.
    *images->get_mut(handle) = std::move(converted);
    const auto& index = world.resource<render_toolkit::scene::DynamicTextureMaterialIndex>().materials;
    const auto users = index.find(handle.id());
    if (users == index.end()) return;
    for (const rp::UntypedAssetId& material : users->second) touch_material(world, material);
}

template <>
void RemoveAsset<Image>::apply(rp::World& world) {
    // Erases the mapping and the handle stored in it; the Assets collection itself is not touched
    // here. A later update for this id ends at the "no handle found" warning.
    if (world.resource_mut<ImageIdMap>()->handles.erase(id.id) == 0) {
        vorrik_log::warn(kLogTarget, "Try to remove a asset with invalid id {}", id.debug());
    }
}

void AssetCommands::apply(rp::World& world) {
    // Order matters: an update finds its handle only if the create for the same id ran earlier.
    for (std::unique_ptr<RenderAssetCommand>& command : commands) command->apply(world);
    commands.clear();
}

void RenderAssetPlugin::build(rp::App& app) {
    // A service without the renderer's plug-ins still keeps mirrored images.
    rp::init_asset<rr::Image>(app);
    // The presence tests keep a map or index that was inserted earlier, with its entries, from
    // being replaced by an empty one.
    if (!app.world().contains_resource<ImageIdMap>()) app.insert_resource(ImageIdMap{});
    if (!app.world().contains_resource<render_toolkit::scene::DynamicTextureMaterialIndex>()) {
        app.insert_resource(render_toolkit::scene::DynamicTextureMaterialIndex{});
    }
}

void ImageAssetSyncSystem::flush(framework::state::ClientStateRegistry& states, command::CommandList& out) const {
    ImageAssetSet& set = states.expect_mut<ImageAssetSet>();
    // Dropped assets are drained before the statuses are taken, so that removals arising from them
    // can go out in this same flush.
    set.drain_drops();
    auto made = std::make_unique<AssetCommands>();
    for (const auto& [id, status] : set.take_statuses()) {
        // A removal is handled before the lookup because it needs just the id; the lookup below
        // panics when the asset is gone.
        if (status == ModifyStatus::Remove) {
            made->commands.push_back(std::make_unique<RemoveAsset<Image>>(Id<Image>{id}));
            continue;
        }
        const Image* stored = set.get(id);
        if (stored == nullptr) {
            vorrik_utils::panic(status == ModifyStatus::Add ? "The modification status is add, but the asset is missing"
                                                            : "The modification status is update, but the asset is missing");
        }
        if (status == ModifyStatus::Add) {
            made->commands.push_back(std::make_unique<CreateAsset<Image>>(*stored, Id<Image>{id}));
        } else {
            made->commands.push_back(std::make_unique<UpdateAsset<Image>>(*stored, Id<Image>{id}));
        }
    }
    // A flush without changes sends no command at all.
    if (!made->commands.empty()) out.push_back(std::move(made));
}

}  // namespace vorrik_render::asset
