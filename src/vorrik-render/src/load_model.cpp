/*
 * Turns a client's request to load a model into a scene spawn in the render world, and builds
 * blank images for dynamic textures. The load command translates its settings, records the pending
 * reply and then queues the spawn.
 */
#include <vorrik_render/load_model.hpp>

#include <zirivirid/command/scene_commands.hpp>

#include <render_platform/app/commands.hpp>
#include <render_platform/app/world.hpp>

namespace vorrik_render::load_model {

namespace rp = render_platform::app;

// Moves the texture ids, the reply and the model out of the command, so it can be applied only
// once.
void RenderLoadModelCmd::apply(rp::World& world) {
    zirivirid::io::SceneLoadingSettings spawn;
    // Drops any default instances, so the list ends up with exactly `repeat` entries.
    spawn.instances.clear();
    for (std::size_t i = 0; i < settings.repeat; ++i) {
        zirivirid::io::SceneInstanceSettings scene;
        if (settings.scene_options) {
            // When offsets are given there must be one for each repeat, since `at` throws on an
            // index past the end.
            const std::array<float, 3>& offset = settings.scene_options->at(i);
            scene.offset = Eigen::Vector3f(offset[0], offset[1], offset[2]);
        }
        // The client computes the poses: the service's scenes are not simulated.
        scene.simulate = false;
        scene.spawn_cameras = true;
        scene.spawn_lights = true;
        scene.show_infinite_plane = true;
        spawn.instances.push_back(scene);
    }
    spawn.simplify_render_mesh = settings.simplify_render_mesh;
    spawn.enable_ssao = settings.enable_ssao;
    spawn.enable_ssgi = settings.enable_ssgi;
    spawn.enable_oit = settings.enable_oit;
    spawn.enable_shadow = settings.enable_shadow;
    spawn.share_lights_between_envs = settings.share_lights_between_envs;

    // Recorded before the spawn is queued, so the entry is already there when the spawn runs.
    world.resource_mut<ModelsOnLoading>()->pending.emplace(PendingLoad{std::move(texture_ids), std::move(reply)});
    world.commands().queue(zirivirid::command::SpawnSceneFromModel{rp::AssetSourceId{}, std::move(spawn), std::move(settings.model)});
}

// Returns a zero-filled image big enough for all tiles, or an error text. Tiles of 64 by 48 in 4
// columns and 2 rows make 256 by 96 pixels, which with 3 channels takes 73728 bytes.
std::variant<asset::image::Image, std::string> create_placeholder_image(const TextureDescription& texture) {
    const std::uint32_t width = texture.tile_width * texture.columns;
    const std::uint32_t height = texture.tile_height * texture.rows;
    // Starting from `std::size_t` keeps the byte count from being multiplied in 32 bits.
    const std::vector<std::uint8_t> zeros(std::size_t{width} * height * texture.channels, 0);
    auto made = asset::image::Image::from_pixels(zeros, width, height, texture.channels, texture.srgb, true);
    if (auto* error = std::get_if<asset::image::ImageError>(&made)) {
        return "Failed to create placeholder image for dynamic texture: " + error->text();
    }
    auto& image = std::get<asset::image::Image>(made);
    if (texture.per_instance) {
        image.atlas = asset::image::AtlasLayout{texture.tile_width, texture.tile_height, texture.columns, texture.rows, texture.instances};
    }
    // `image` is a reference into `made`, so without the move the pixels would be copied.
    return std::move(image);
}

}  // namespace vorrik_render::load_model
