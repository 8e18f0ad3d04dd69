#pragma once

#include "tarquen_scene_descriptor/record_form.hpp"
#include "vorrik_utils/fields.hpp"

#include <array>
#include <cstdint>
#include <optional>

namespace tarquen_scene_descriptor::others {

/// The bounding box of the initial model.
struct SceneStatistic {
    /// Half side lengths, one per axis.
    std::optional<std::array<float, 3>> extent;
    std::optional<std::array<float, 3>> center;

    friend bool operator==(const SceneStatistic&, const SceneStatistic&) = default;
};
VORRIK_FIELDS(SceneStatistic, extent, center)
constexpr RecordForm tsd_record_form(const SceneStatistic*) { return {.name = "SceneStatistic"}; }

/// How a primitive that names a mesh is fitted to it.
enum class ShapeFit : std::uint8_t { Aabb, InertiaBox };
constexpr EnumForm<2> tsd_enum_form(const ShapeFit*) { return {"ShapeFit", {"Aabb", "InertiaBox"}}; }

struct CompileOptions {
    ShapeFit shape_fit = ShapeFit::InertiaBox;
    /// Lower bound on the mass of every moving link; 0 bounds nothing.
    float bound_mass = 0.0f;
    /// Lower bound on each principal moment of every moving link; 0 bounds nothing.
    float bound_inertia = 0.0f;
    /// When set, the moving links' masses and inertias are scaled, after the
    /// bounds, so that their masses sum to it.
    std::optional<float> total_mass;

    friend bool operator==(const CompileOptions&, const CompileOptions&) = default;
};
VORRIK_FIELDS(CompileOptions, shape_fit, bound_mass, bound_inertia, total_mass)
constexpr RecordForm tsd_record_form(const CompileOptions*) { return {.name = "CompileOptions", .all_defaulted = true}; }

}  // namespace tarquen_scene_descriptor::others
