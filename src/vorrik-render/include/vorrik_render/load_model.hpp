#pragma once

// What a model launch sends, what the service answers, and the service's
// pending load.

#include <vorrik_render/asset/asset_set.hpp>
#include <vorrik_render/client_slots.hpp>

#include <gpu_ext/extension/export_data.hpp>
#include <rararerud_core/model/model.hpp>
#include <render_platform/app/channel.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

namespace vorrik_render::load_model {

struct RenderLaunchSettings {
    /// One render offset per scene; zeros when absent.
    std::optional<std::vector<std::array<float, 3>>> scene_options;
    rararerud_core::model::Model model;
    /// Scenes to spawn, at least 1.
    std::size_t repeat = 1;
    bool simplify_render_mesh = false;
    bool enable_ssao = true;
    bool enable_ssgi = true;
    bool enable_oit = true;
    bool enable_shadow = true;
    bool share_lights_between_envs = true;
};

/// A dynamic texture the service made for a launched model.
struct TextureDescription {
    std::uint32_t tile_width = 0;
    std::uint32_t tile_height = 0;
    std::uint32_t columns = 1;
    std::uint32_t rows = 1;
    std::uint32_t instances = 1;
    std::uint8_t channels = 4;
    bool srgb = false;
    bool per_instance = false;
};

struct LoadModelResponse {
    camera::CameraStateManager cameras;
    std::map<std::string, TextureDescription> textures;
};

using TextureIds = std::unordered_map<std::string, std::uint64_t>;

/// The load request; on the service, a command of the world.
struct RenderLoadModelCmd {
    RenderLaunchSettings settings;
    TextureIds texture_ids;
    render_platform::app::channel::OneshotSender<LoadModelResponse> reply;

    /// Records the pending reply (replacing an earlier one, whose client
    /// then sees its reply channel closed) and asks for the spawn.
    void apply(render_platform::app::World& world);
};

struct PendingLoad {
    TextureIds texture_ids;
    render_platform::app::channel::OneshotSender<LoadModelResponse> reply;
};

/// A service resource: the load waiting for its scenes.
struct ModelsOnLoading {
    std::optional<PendingLoad> pending;
};

/// The exported GPU buffers collected after a launch.
struct ExportBuffers {
    std::optional<std::vector<gpu_ext::extension::ExportBuffer>> buffers;
};

/// A zero-filled image of the texture's full size, kept on the CPU; the
/// error text when the size or channel count cannot make one.
std::variant<asset::image::Image, std::string> create_placeholder_image(const TextureDescription& texture);

}  // namespace vorrik_render::load_model

namespace vorrik_render::asset {
/// Image handles of the launched models' dynamic textures, by name.
struct TextureNameHandles {
    std::unordered_map<std::string, Handle<image::Image>> handles;
};
}  // namespace vorrik_render::asset
