#pragma once

#include <tarquen_scene_descriptor/multibody/geom.hpp>

#include <cstddef>
#include <optional>

namespace rararerud_hl::model::collider {

/// One geometry as the scene declares it, with its owning link (none for a
/// world geometry).
struct ApparentGeometry : tarquen_scene_descriptor::multibody::geom::Geometry {
    std::optional<std::size_t> link;
};

}  // namespace rararerud_hl::model::collider
