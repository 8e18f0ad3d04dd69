/*
 * Plain records for a scene's rendering settings, gathered in Visual, whose member initialisers
 * are the values a scene gets when a file is silent. Each record is paired with a field list and a
 * RecordForm, which the file readers follow for both file forms. The form decides what may be left
 * out: most records here are all-defaulted, while ToneMapping is not, so its key must be given
 * once the record appears. After reading a Visual, tsd_read_check can still refuse it for its
 * shadow map sizes.
 */
#pragma once

// The scene-wide rendering settings of a world.

#include "tarquen_scene_descriptor/record_form.hpp"
#include "tarquen_scene_descriptor/visual/probe.hpp"
#include "tarquen_scene_descriptor/visual/ssgi.hpp"
#include "vorrik_utils/fields.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tarquen_scene_descriptor::visual {

/// Lights every surface uniformly.
struct AmbientLight {
    float brightness = 2000.0f;
    std::array<float, 3> color{1.0f, 1.0f, 1.0f};

    friend bool operator==(const AmbientLight&, const AmbientLight&) = default;
};
VORRIK_FIELDS(AmbientLight, brightness, color)
constexpr RecordForm tsd_record_form(const AmbientLight*) { return {.name = "AmbientLight", .all_defaulted = true}; }

/// Every camera carries one.
struct HeadLight {
    /// Lumens.
    float luminous_power = 1000.0f;
    std::array<float, 3> color{1.0f, 1.0f, 1.0f};

    friend bool operator==(const HeadLight&, const HeadLight&) = default;
};
VORRIK_FIELDS(HeadLight, luminous_power, color)
constexpr RecordForm tsd_record_form(const HeadLight*) { return {.name = "HeadLight", .all_defaulted = true}; }

enum class ToneMappingMethod : std::uint8_t { None_, Aces };
// The pointer parameter only selects the overload and is never read. The names stand in enumerator
// order, so a new method goes at the same place in both lists and raises the 2.
constexpr EnumForm<2> tsd_enum_form(const ToneMappingMethod*) { return {"ToneMappingMethod", {"None_", "Aces"}}; }

/// `method` is required in files.
struct ToneMapping {
    // The initialiser serves a ToneMapping made in code or by a default Visual; a file that writes
    // the record must still name the method.
    ToneMappingMethod method = ToneMappingMethod::None_;

    friend bool operator==(const ToneMapping&, const ToneMapping&) = default;
};
VORRIK_FIELDS(ToneMapping, method)
constexpr RecordForm tsd_record_form(const ToneMapping*) { return {.name = "ToneMapping"}; }

struct LidarPointCloudVisual {
    float point_size_px = 3.0f;
    /// Distance that maps to the end of the colour scale.
    float max_color_distance = 50.0f;

    friend bool operator==(const LidarPointCloudVisual&, const LidarPointCloudVisual&) = default;
};
VORRIK_FIELDS(LidarPointCloudVisual, point_size_px, max_color_distance)
constexpr RecordForm tsd_record_form(const LidarPointCloudVisual*) {
    return {.name = "LidarPointCloudVisual", .all_defaulted = true};
}

struct SensorVisual {
    LidarPointCloudVisual lidar_point_cloud;

    friend bool operator==(const SensorVisual&, const SensorVisual&) = default;
};
VORRIK_FIELDS(SensorVisual, lidar_point_cloud)
constexpr RecordForm tsd_record_form(const SensorVisual*) { return {.name = "SensorVisual", .all_defaulted = true}; }

/// Every key may be missing from a file. Colours are red, green, blue
/// (and alpha), unchecked.
struct Visual {
    AmbientLight ambient_light;
    HeadLight head_light;
    float fog_end = 5000.0f;
    // Equal to fog_end by default, so anything that divides by the distance between them has to
    // cope with zero.
    float fog_start = 5000.0f;
    std::array<float, 4> fog_color{0.75f, 0.75f, 0.75f, 1.0f};
    float z_near = 0.01f;
    float z_far = 50.0f;
    /// Directional and spot light shadow maps.
    std::uint32_t dir_shadow_size = 1024;
    // Falls under the same read check as dir_shadow_size.
    std::uint32_t point_shadow_size = 512;
    std::optional<std::array<float, 4>> haze;
    // An entry must give position and scale even though Probe has initialisers for them.
    std::vector<Probe> probes;
    bool ssao = false;
    SsgiSettings ssgi;
    /// Order-independent transparency.
    bool oit = false;
    float env_map_intensity = 1000.0f;
    std::array<float, 4> joint_color{0.2f, 0.6f, 0.8f, 1.0f};
    std::array<float, 4> bv_color{0.0f, 1.0f, 0.0f, 0.5f};
    std::array<float, 4> contact_force_color{0.7f, 0.9f, 0.9f, 1.0f};
    bool no_frustum_cull = false;
    /// Near visibility 0.01 and scene bounds ignored.
    bool disable_near_clip = false;
    // Leaving out this key gives None_, but an empty map under it is refused. The same goes for
    // ssgi.
    ToneMapping tonemapping;
    SensorVisual sensor;

    // Compares floats exactly, so a NaN in any of them makes a Visual unequal to itself.
    friend bool operator==(const Visual&, const Visual&) = default;
};
// A member left out of this list is unknown to the readers. Order counts too, as a record written
// as an array is matched by position.
VORRIK_FIELDS(Visual, ambient_light, head_light, fog_end, fog_start, fog_color, z_near, z_far, dir_shadow_size,
              point_shadow_size, haze, probes, ssao, ssgi, oit, env_map_intensity, joint_color, bv_color,
              contact_force_color, no_frustum_cull, disable_near_clip, tonemapping, sensor)
constexpr RecordForm tsd_record_form(const Visual*) { return {.name = "Visual", .all_defaulted = true}; }
/// Shadow map sizes within the texture size bound.
std::optional<std::string> tsd_read_check(const Visual& visual);

}  // namespace tarquen_scene_descriptor::visual
