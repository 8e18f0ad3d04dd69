#pragma once

// Rescaling the service's geometry visuals to the worlds' own sizes.

#include <vorrik_render/command.hpp>

#include <array>
#include <optional>
#include <vector>

namespace vorrik_render::transform {

/// Per world, the size of every geometry in the model's order, or nothing
/// when the world has no size overrides (its visuals return to scale 1).
using GeomSizeList = std::vector<std::optional<std::vector<std::array<float, 3>>>>;

/// Scales the geometry visuals of scene k by the ratio of entry k's sizes to
/// the model's base sizes; refused with "Model not set" without a model.
struct UpdateGeomVisualScales final : command::SyncCommand {
    explicit UpdateGeomVisualScales(GeomSizeList sizes) : sizes(std::move(sizes)) {}
    void apply(render_platform::app::World& world) override;
    GeomSizeList sizes;
};

}  // namespace vorrik_render::transform
