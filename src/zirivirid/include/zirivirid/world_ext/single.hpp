#pragma once

// The one entity that carries a component, when there is exactly one.

#include <render_platform/app/world.hpp>

#include <optional>

namespace zirivirid::world_ext {

template <class T>
std::optional<render_platform::app::Entity> single_with(const render_platform::app::World& world) {
    const render_platform::app::Column<T>* column = world.column<T>();
    if (column == nullptr || column->size() != 1) return std::nullopt;
    return column->entities().front();
}

}  // namespace zirivirid::world_ext
