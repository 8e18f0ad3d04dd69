#pragma once

// Markers and indices on the meshes of a spawned geometry that the
// selection, highlight and picking systems read, and the selection events.

#include <render_platform/app/entity.hpp>
#include <render_platform/app/reflect.hpp>

#include <array>
#include <cstdint>

namespace render_toolkit::scene_selection {

/// The scene entity and the geometry index a geometry entity, or one of its
/// meshes, shows.
struct VisualEntityIndex {
    render_platform::app::Entity scene = render_platform::app::Entity::PLACEHOLDER;
    std::uint64_t geometry = 0;
    friend bool operator==(const VisualEntityIndex&, const VisualEntityIndex&) = default;
};

/// The entity can be selected; `in_selection` says whether it is.
struct ScenePickSelection {
    bool in_selection = false;
};

/// Pressing the entity deselects nothing else.
struct NoDeselect {};

/// Payloads of the selection's pointer events (`PointerEvent<Select>`, ...).
struct Select {};
struct Deselect {};

}  // namespace render_toolkit::scene_selection

namespace render_toolkit::selection_highlight {

/// The mesh can be highlighted when selected.
struct Highlightable {};

}  // namespace render_toolkit::selection_highlight

namespace render_platform::app {

template <>
struct Reflect<render_toolkit::scene_selection::NoDeselect> : BoolRecordReflect<render_toolkit::scene_selection::NoDeselect> {
    static constexpr std::string_view kDoc = "Pressing the entity deselects nothing else.";
    static constexpr std::array<BoolField<render_toolkit::scene_selection::NoDeselect>, 0> kFields{};
};

template <>
struct Reflect<render_toolkit::scene_selection::Select> : BoolRecordReflect<render_toolkit::scene_selection::Select> {
    static constexpr std::string_view kDoc = "The payload of a pointer event that selects its target.";
    static constexpr std::array<BoolField<render_toolkit::scene_selection::Select>, 0> kFields{};
};

template <>
struct Reflect<render_toolkit::scene_selection::Deselect> : BoolRecordReflect<render_toolkit::scene_selection::Deselect> {
    static constexpr std::string_view kDoc = "The payload of a pointer event that deselects its target.";
    static constexpr std::array<BoolField<render_toolkit::scene_selection::Deselect>, 0> kFields{};
};

}  // namespace render_platform::app
