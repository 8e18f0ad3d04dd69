#pragma once

// Showing or hiding whole scenes and geometry groups of the launched model.

#include <vorrik_render/command.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace vorrik_render::render {

/// Geometry groups shown in the scenes, bit g for group g.
struct DisplayGroupState {
    std::uint32_t mask = 7;
};

/// Shows or hides the listed scenes (all when absent); indices past the
/// scene count and scenes without visibility are skipped.
struct ChangeSceneStateCmd final : command::SyncCommand {
    ChangeSceneStateCmd(std::optional<std::vector<std::size_t>> scenes, bool visible)
        : scenes(std::move(scenes)), visible(visible) {}
    void apply(render_platform::app::World& world) override;
    std::optional<std::vector<std::size_t>> scenes;
    bool visible;
};

/// Sets the geometry groups shown by every camera.
struct SetGeomGroupVis final : command::SyncCommand {
    explicit SetGeomGroupVis(std::uint32_t mask) : mask(mask) {}
    /// Refused with "VisualConfig not found" when the visuals are absent.
    void apply(render_platform::app::World& world) override;
    std::uint32_t mask;
};

}  // namespace vorrik_render::render
