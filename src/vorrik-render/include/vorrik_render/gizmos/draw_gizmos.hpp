#pragma once

// The service's drawing of the client's gizmo shapes, every rendered frame.

#include <vorrik_render/gizmos/gizmo_shape.hpp>

#include <render_platform/app/world.hpp>
#include <render_platform/render/gizmos.hpp>

namespace vorrik_render::gizmos {

/// Draws the shapes of the world's `GizmosCommands` into the default gizmo
/// group and keeps them for the next frame. A world without either is a
/// programming error and stops.
void draw_gizmos(render_platform::app::World& world);

/// The line segments of one shape.
void draw_shape(render_platform::render::GizmoGroup& group, const GizmoShape& shape);

}  // namespace vorrik_render::gizmos
