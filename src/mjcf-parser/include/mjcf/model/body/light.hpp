#pragma once

// The `<light>` element of the body tree and of default classes, with the
// tracking-mode keyword that cameras share.

#include "mjcf/de_wrap/table.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace mjcf {

class DefaultMap;

enum class LightType : std::uint8_t { Spot, Point, Directional };
/// The two target modes follow what `target` names.
enum class TrackMode : std::uint8_t { Fixed, Track, TrackCom, TargetBody, TargetBodyCom };

/// Every value as written; `light_type` and `directional` are kept side by
/// side, unchecked against each other.
struct Light {
    std::optional<std::string> name;
    std::optional<std::string> class_;
    std::optional<TrackMode> mode;
    std::optional<std::string> target;
    std::optional<LightType> light_type;
    std::optional<bool> directional;
    std::optional<bool> castshadow;
    std::optional<std::array<float, 3>> dir;
    std::optional<std::array<float, 3>> pos;
    std::optional<float> cutoff;
    std::optional<float> range;
    std::optional<float> bulbradius;
    std::optional<std::array<float, 3>> attenuation;
    std::optional<float> intensity;
    std::optional<std::array<float, 3>> ambient;
    std::optional<std::array<float, 3>> diffuse;
    std::optional<std::array<float, 3>> specular;
    std::string info;
    std::optional<float> innerangle;
    std::optional<float> nearz;

    bool operator==(const Light&) const = default;

    /// Own `class`, else `inherited`, else the top class; the light keeps
    /// its location. Throws `ParseError` "invalid class {}".
    void apply_default(const DefaultMap& defaults, const std::optional<std::string>& inherited);
    /// Throws `ParseError` with the first failing rule.
    void validate() const;
};

constexpr auto mjcf_table(const Light*) noexcept {
    return de_wrap::table<Light>(
        "Light", MJCF_FIELD(Light, name, "@name"), de_wrap::field("@class", "class", &Light::class_),
        MJCF_FIELD(Light, mode, "@mode"), MJCF_FIELD(Light, target, "@target"), MJCF_FIELD(Light, light_type, "@type"),
        MJCF_FIELD(Light, directional, "@directional"), MJCF_FIELD(Light, castshadow, "@castshadow"),
        MJCF_FIELD(Light, dir, "@dir"), MJCF_FIELD(Light, pos, "@pos"), MJCF_FIELD(Light, cutoff, "@cutoff"),
        MJCF_FIELD(Light, range, "@range"), MJCF_FIELD(Light, bulbradius, "@bulbradius"),
        MJCF_FIELD(Light, attenuation, "@attenuation"), MJCF_FIELD(Light, intensity, "@intensity"),
        MJCF_FIELD(Light, ambient, "@ambient"), MJCF_FIELD(Light, diffuse, "@diffuse"),
        MJCF_FIELD(Light, specular, "@specular"), MJCF_FIELD(Light, info, "@__info"),
        MJCF_FIELD(Light, innerangle, "@innerangle"), MJCF_FIELD(Light, nearz, "@nearz"));
}

template <class E>
struct DebugNames;

template <>
struct DebugNames<LightType> {
    static constexpr std::array<std::string_view, 3> names{"Spot", "Point", "Directional"};
};
template <>
struct DebugNames<TrackMode> {
    static constexpr std::array<std::string_view, 5> names{"Fixed", "Track", "TrackCom", "TargetBody",
                                                           "TargetBodyCom"};
};

}  // namespace mjcf

namespace mjcf::de_wrap {

template <>
struct Keywords<LightType> {
    static constexpr std::array<std::string_view, 3> words{"spot", "point", "directional"};
};
template <>
struct Keywords<TrackMode> {
    static constexpr std::array<std::string_view, 5> words{"fixed", "track", "trackcom", "targetbody",
                                                           "targetbodycom"};
};

}  // namespace mjcf::de_wrap
