/*
 * A flat record of numbers and one switch, read as a block: a file that gives it at all must give
 * all the fields, and the initialisers apply only when the whole record is absent.
 */
#pragma once

#include "tarquen_scene_descriptor/record_form.hpp"
#include "vorrik_utils/fields.hpp"

#include <cstdint>

namespace tarquen_scene_descriptor::visual {

/// Screen-space global illumination; the renderer applies its own limits.
/// Every field is required in files.
struct SsgiSettings {
    // Off by default; a file must spell out the other fields even then.
    bool active = false;
    std::uint32_t resolution_scale = 2;
    std::uint32_t ray_count = 2;
    std::uint32_t step_count = 8;
    float thickness = 0.25f;
    float intensity = 1.0f;
    std::uint32_t gi_denoise_offset = 3;
    std::uint32_t r_ray_count = 64;
    std::uint32_t r_denoise_offset = 3;

    friend bool operator==(const SsgiSettings&, const SsgiSettings&) = default;
};
VORRIK_FIELDS(SsgiSettings, active, resolution_scale, ray_count, step_count, thickness, intensity, gi_denoise_offset,
              r_ray_count, r_denoise_offset)
constexpr RecordForm tsd_record_form(const SsgiSettings*) { return {.name = "SsgiSettings"}; }

}  // namespace tarquen_scene_descriptor::visual
