#pragma once

#include "tarquen_scene_descriptor/record_form.hpp"
#include "vorrik_utils/fields.hpp"

namespace tarquen_scene_descriptor::visual {

/// The free camera that viewers open with; every field is required in
/// files, and the values here are those of the default `World`.
struct FreeCamera {
    bool orthographic = false;
    /// Vertical field of view, degrees.
    float fovy = 45.0f;
    /// About the vertical z axis, degrees; 0 looks along +x.
    float azimuth = 90.0f;
    /// Degrees; negative raises the camera above the horizontal plane.
    float elevation = -45.0f;

    friend bool operator==(const FreeCamera&, const FreeCamera&) = default;
};
VORRIK_FIELDS(FreeCamera, orthographic, fovy, azimuth, elevation)
constexpr RecordForm tsd_record_form(const FreeCamera*) { return {.name = "FreeCamera"}; }

}  // namespace tarquen_scene_descriptor::visual
