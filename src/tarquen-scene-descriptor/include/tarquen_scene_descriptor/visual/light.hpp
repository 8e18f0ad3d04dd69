#pragma once

// Light sources of the link tree and the world. Nothing checks their
// values: negative intensities and non-unit axes are stored as given.

#include "tarquen_scene_descriptor/record_form.hpp"
#include "vorrik_utils/fields.hpp"

#include <Eigen/Core>

#include <array>
#include <optional>
#include <string>
#include <variant>

namespace tarquen_scene_descriptor::visual {

/// A sun-like light.
struct DirectionalLightDesc {
    /// Lux.
    float illuminance = 100000.0f;

    friend bool operator==(const DirectionalLightDesc&, const DirectionalLightDesc&) = default;
};
VORRIK_FIELDS(DirectionalLightDesc, illuminance)
constexpr RecordForm tsd_record_form(const DirectionalLightDesc*) {
    return {.name = "DirectionalLightDesc", .all_defaulted = true};
}

struct SpotLightDesc {
    /// Lumens.
    float intensity = 8000.0f;
    /// Degrees.
    float outer_angle = 45.0f;
    float inner_angle = 45.0f;
    float range = 20.0f;
    float shadow_map_near_z = 0.1f;

    friend bool operator==(const SpotLightDesc&, const SpotLightDesc&) = default;
};
VORRIK_FIELDS(SpotLightDesc, intensity, outer_angle, inner_angle, range, shadow_map_near_z)
constexpr RecordForm tsd_record_form(const SpotLightDesc*) { return {.name = "SpotLightDesc", .all_defaulted = true}; }

struct PointLightDesc {
    /// Lumens.
    float intensity = 4000.0f;
    /// Of the spherical emitter.
    float radius = 0.0f;
    float range = 20.0f;
    float shadow_map_near_z = 0.1f;

    friend bool operator==(const PointLightDesc&, const PointLightDesc&) = default;
};
VORRIK_FIELDS(PointLightDesc, intensity, radius, range, shadow_map_near_z)
constexpr RecordForm tsd_record_form(const PointLightDesc*) { return {.name = "PointLightDesc", .all_defaulted = true}; }

/// A rectangular area light.
struct RectLightDesc {
    float intensity = 1000.0f;
    /// Power divided by the surface area.
    bool normalize = false;
    float width = 1.0f;
    float height = 1.0f;
    Eigen::Vector3f width_axis = Eigen::Vector3f::UnitX();
    Eigen::Vector3f height_axis = Eigen::Vector3f::UnitY();
    /// For renderers without area lights.
    float range = 20.0f;
    float shadow_map_near_z = 0.1f;
};
VORRIK_FIELDS(RectLightDesc, intensity, normalize, width, height, width_axis, height_axis, range, shadow_map_near_z)
constexpr RecordForm tsd_record_form(const RectLightDesc*) { return {.name = "RectLightDesc", .all_defaulted = true}; }

struct LightType {
    std::variant<DirectionalLightDesc, SpotLightDesc, PointLightDesc, RectLightDesc> value{SpotLightDesc{}};
};
constexpr EnumForm<4> tsd_enum_form(const LightType*) {
    return {"LightType", {"Directional", "Spot", "Point", "Rect"}};
}

/// How a light follows the body that carries it.
struct TrackMode {
    /// Fixed to the parent in the parent frame.
    struct Fixed {
        friend bool operator==(const Fixed&, const Fixed&) = default;
    };
    /// Position fixed to the parent in the world frame, rotation fixed in the world.
    struct Track {
        friend bool operator==(const Track&, const Track&) = default;
    };
    /// Position fixed to the parent, turned toward the named body.
    struct TargetBody {
        std::string value;
        friend bool operator==(const TargetBody&, const TargetBody&) = default;
    };

    std::variant<Fixed, Track, TargetBody> value;

    friend bool operator==(const TrackMode&, const TrackMode&) = default;
};
constexpr EnumForm<3> tsd_enum_form(const TrackMode*) { return {"TrackMode", {"Fixed", "Track", "TargetBody"}}; }

/// Every key may be missing from a file.
struct Light {
    std::optional<std::string> name;
    LightType type_;
    Eigen::Vector3f position = Eigen::Vector3f::Zero();
    /// Not normalised.
    Eigen::Vector3f direction{0.0f, 0.0f, -1.0f};
    bool cast_shadows = true;
    /// Red, green, blue.
    std::array<float, 3> color{1.0f, 1.0f, 1.0f};
    TrackMode mode;
};
VORRIK_FIELDS(Light, name, type_, position, direction, cast_shadows, color, mode)
constexpr RecordForm tsd_record_form(const Light*) { return {.name = "Light", .all_defaulted = true}; }

}  // namespace tarquen_scene_descriptor::visual
