/*
 * Declares plain records for the visual settings and, beside each, an `mjcf_table` overload that
 * ties its fields to the XML names they are read from. A name that starts with "@" is an
 * attribute, and a bare name in the table of `Visual` is a child element. `Visual` holds its
 * children by value, so a section is one self-contained record that can be compared, merged and
 * validated as a whole. The `Merge` and `Keywords` specializations at the end plug these types
 * into the generic merging and keyword reading.
 */
#pragma once

// The `<visual>` section and its nine kinds of child: every child record
// holds its defaults when the child or its attributes are missing. A later
// section's children replace whole records; probes are joined.

#include "mjcf/de_wrap/table.hpp"

#include <vorrik_utils/merge.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mjcf {

// Light values default to grey levels per channel, so a missing attribute leaves only its own
// colour at the default.
struct HeadLight {
    std::array<float, 3> ambient{0.1F, 0.1F, 0.1F};
    std::array<float, 3> diffuse{0.4F, 0.4F, 0.4F};
    std::array<float, 3> specular{0.5F, 0.5F, 0.5F};
    // An 8-bit number and not a bool, unlike `active` in `Ssao`, so it can hold values other than
    // 0 and 1.
    std::uint8_t active = 1;
    // Source location from the `__info` attribute that the pre-pass adds to start tags, for
    // example "at line: 12 in: a.xml".
    std::string info;

    // Compares `info` too: two lights with equal colours read from different lines are unequal.
    bool operator==(const HeadLight&) const = default;
};

// The parameter has no name because only its type matters: it selects the overload for the record,
// and the pointer is never read.
constexpr auto mjcf_table(const HeadLight*) noexcept {
    return de_wrap::table<HeadLight>("HeadLight", MJCF_FIELD(HeadLight, ambient, "@ambient"),
                                     MJCF_FIELD(HeadLight, diffuse, "@diffuse"),
                                     MJCF_FIELD(HeadLight, specular, "@specular"),
                                     MJCF_FIELD(HeadLight, active, "@active"), MJCF_FIELD(HeadLight, info, "@__info"));
}

struct VisualGlobal {
    bool orthographic = false;
    float fovy = 45.0F;
    float azimuth = 90.0F;
    float elevation = -45.0F;
    bool no_frustum_cull = false;
    bool disable_near_clip = false;
    std::string info;

    bool operator==(const VisualGlobal&) const = default;
};

// Two attribute names begin with an underscore, `_nofrustumcull` and `_disable_near_clip`; the "@"
// in front of them only marks an attribute and is not part of the XML name.
constexpr auto mjcf_table(const VisualGlobal*) noexcept {
    return de_wrap::table<VisualGlobal>(
        "VisualGlobal", MJCF_FIELD(VisualGlobal, orthographic, "@orthographic"),
        MJCF_FIELD(VisualGlobal, fovy, "@fovy"), MJCF_FIELD(VisualGlobal, azimuth, "@azimuth"),
        MJCF_FIELD(VisualGlobal, elevation, "@elevation"), MJCF_FIELD(VisualGlobal, no_frustum_cull, "@_nofrustumcull"),
        MJCF_FIELD(VisualGlobal, disable_near_clip, "@_disable_near_clip"), MJCF_FIELD(VisualGlobal, info, "@__info"));
}

/// Unset sizes mean 1024 and 512 at use.
struct Quality {
    // Optional, so that an absent size stays distinct from a written 1024; code that reads it must
    // supply the fallback itself.
    std::optional<std::uint32_t> dir_shadow_size;
    std::optional<std::uint32_t> point_shadow_size;
    std::string info;

    bool operator==(const Quality&) const = default;
};

// The field names differ from the XML here: plain `shadowsize` fills `dir_shadow_size`, and
// `pointshadowsize` fills `point_shadow_size`.
constexpr auto mjcf_table(const Quality*) noexcept {
    return de_wrap::table<Quality>("Quality", MJCF_FIELD(Quality, dir_shadow_size, "@shadowsize"),
                                   MJCF_FIELD(Quality, point_shadow_size, "@pointshadowsize"),
                                   MJCF_FIELD(Quality, info, "@__info"));
}

struct Mapping {
    // Start and end share the default 5000, so the default fog range has no width.
    float fogstart = 5000.0F;
    float fogend = 5000.0F;
    float z_near = 0.01F;
    float z_far = 50.0F;
    std::string info;
    // Comes after `info`, in the table as well; a positional initializer of this aggregate must
    // follow that order.
    float env_map_intensity = 1000.0F;

    bool operator==(const Mapping&) const = default;
};

constexpr auto mjcf_table(const Mapping*) noexcept {
    return de_wrap::table<Mapping>("Mapping", MJCF_FIELD(Mapping, fogstart, "@fogstart"),
                                   MJCF_FIELD(Mapping, fogend, "@fogend"), MJCF_FIELD(Mapping, z_near, "@znear"),
                                   MJCF_FIELD(Mapping, z_far, "@zfar"), MJCF_FIELD(Mapping, info, "@__info"),
                                   MJCF_FIELD(Mapping, env_map_intensity, "@envmapintensity"));
}

struct VisualColor {
    std::array<float, 4> fog{0.75F, 0.75F, 0.75F, 1.0F};
    // The one colour without a default: an absent attribute leaves it unset, so readers must test
    // it before use.
    std::optional<std::array<float, 4>> haze;
    std::array<float, 4> joint{0.2F, 0.6F, 0.8F, 1.0F};
    std::array<float, 4> bv{0.0F, 1.0F, 0.0F, 0.5F};
    std::array<float, 4> contact_force{0.7F, 0.9F, 0.9F, 1.0F};
    std::string info;

    bool operator==(const VisualColor&) const = default;
};

// The names here are attributes of the `rgba` child, such as `contactforce` for `contact_force`.
constexpr auto mjcf_table(const VisualColor*) noexcept {
    return de_wrap::table<VisualColor>(
        "VisualColor", MJCF_FIELD(VisualColor, fog, "@fog"), MJCF_FIELD(VisualColor, haze, "@haze"),
        MJCF_FIELD(VisualColor, joint, "@joint"), MJCF_FIELD(VisualColor, bv, "@bv"),
        MJCF_FIELD(VisualColor, contact_force, "@contactforce"), MJCF_FIELD(VisualColor, info, "@__info"));
}

/// Read without a location of its own.
struct Probe {
    // All three values are optional, so a probe that lacks one is kept as such and not filled with
    // a default.
    std::optional<std::string> texture;
    std::optional<std::array<float, 3>> position;
    std::optional<std::array<float, 3>> scale;

    // With no location among the fields, two probes with the same values are equal wherever they
    // were written.
    bool operator==(const Probe&) const = default;
};

constexpr auto mjcf_table(const Probe*) noexcept {
    return de_wrap::table<Probe>("Probe", MJCF_FIELD(Probe, texture, "@texture"),
                                 MJCF_FIELD(Probe, position, "@position"), MJCF_FIELD(Probe, scale, "@scale"));
}

struct Ssao {
    // Writing the element is not enough to turn the effect on: without an `active` attribute this
    // stays false.
    bool active = false;

    bool operator==(const Ssao&) const = default;
};

constexpr auto mjcf_table(const Ssao*) noexcept {
    return de_wrap::table<Ssao>("Ssao", MJCF_FIELD(Ssao, active, "@active"));
}

/// Kept as read; the limits apply where the scene takes the values over.
struct Ssgi {
    bool active = false;
    std::uint32_t resolution_scale = 2;
    std::uint32_t ray_count = 2;
    std::uint32_t step_count = 8;
    float thickness = 0.25F;
    float intensity = 1.0F;
    std::uint32_t gi_denoise_offset = 3;
    // Separate from `ray_count`, with its own attribute `rraycount` and a default of 64 against 2.
    std::uint32_t r_ray_count = 64;
    std::uint32_t r_denoise_offset = 3;

    bool operator==(const Ssgi&) const = default;
};

// Attribute names are the field names without underscores: `gi_denoise_offset` is read from
// `gidenoiseoffset`.
constexpr auto mjcf_table(const Ssgi*) noexcept {
    return de_wrap::table<Ssgi>(
        "Ssgi", MJCF_FIELD(Ssgi, active, "@active"), MJCF_FIELD(Ssgi, resolution_scale, "@resolutionscale"),
        MJCF_FIELD(Ssgi, ray_count, "@raycount"), MJCF_FIELD(Ssgi, step_count, "@stepcount"),
        MJCF_FIELD(Ssgi, thickness, "@thickness"), MJCF_FIELD(Ssgi, intensity, "@intensity"),
        MJCF_FIELD(Ssgi, gi_denoise_offset, "@gidenoiseoffset"), MJCF_FIELD(Ssgi, r_ray_count, "@rraycount"),
        MJCF_FIELD(Ssgi, r_denoise_offset, "@rdenoiseoffset"));
}

// The values match the positions of the words in `Keywords<ToneMappingMethod>` below: 0 is "none"
// and 1 is "aces". Keep the two in step when a method is added.
enum class ToneMappingMethod : std::uint8_t { None = 0, Aces = 1 };

/// A written element must name its method; a missing one means `None`.
struct Tonemapping {
    ToneMappingMethod method = ToneMappingMethod::None;

    bool operator==(const Tonemapping&) const = default;
};

// `method` is the only required field among the tables of this header, so the default `None`
// stands only when the whole element is absent.
constexpr auto mjcf_table(const Tonemapping*) noexcept {
    return de_wrap::table<Tonemapping>("Tonemapping", MJCF_REQUIRED_FIELD(Tonemapping, method, "@method"));
}

// A missing child and a child written with all its defaults differ only in `info`, where the
// record has one; for `Ssao` and `Ssgi` they cannot be told apart.
struct Visual {
    HeadLight head_light;
    VisualGlobal global;
    Quality quality;
    Mapping map;
    VisualColor rgba;
    // A vector because the element may be repeated; empty when the section has none.
    std::vector<Probe> probes;
    Ssao ssao;
    Ssgi ssgi;
    Tonemapping tonemapping;
    std::string info;

    // Goes through the children's own comparisons, so their source locations count here too.
    bool operator==(const Visual&) const = default;

    /// The view, shadow, clipping and colour rules in order. Throws
    /// `ParseError`.
    void validate() const;
};

// Child names are singular where the field is a list: `probe` elements fill `probes`.
constexpr auto mjcf_table(const Visual*) noexcept {
    return de_wrap::table<Visual>(
        "Visual", MJCF_FIELD(Visual, head_light, "headlight"), MJCF_FIELD(Visual, global, "global"),
        MJCF_FIELD(Visual, quality, "quality"), MJCF_FIELD(Visual, map, "map"), MJCF_FIELD(Visual, rgba, "rgba"),
        MJCF_FIELD(Visual, probes, "probe"), MJCF_FIELD(Visual, ssao, "ssao"), MJCF_FIELD(Visual, ssgi, "ssgi"),
        MJCF_FIELD(Visual, tonemapping, "tonemapping"), MJCF_FIELD(Visual, info, "@__info"));
}

/// Each component within [0, 1], NaN refused: "visual rgba {name} should be
/// in [0, 1] {location}". Throws `ParseError`.
void validate_rgba(std::string_view name, const std::array<float, 4>& color, const std::string& location);

}  // namespace mjcf

namespace vorrik_utils::merge {

/// Children are taken or kept whole, never attribute by attribute; probes
/// are appended; `NoConflict` fails at once, naming `head_light`.
template <>
struct Merge<mjcf::Visual> {
    // Changes `receiver` in place and may move out of `incoming`, so callers must not rely on the
    // contents of `incoming` afterwards.
    static void merge(mjcf::Visual& receiver, mjcf::Visual&& incoming, MergeStrategy strategy);
};

}  // namespace vorrik_utils::merge

namespace mjcf::de_wrap {

// Must be visible before code that instantiates `Keywords` for this enum, which is why it sits in
// the same header as the enum.
template <>
struct Keywords<ToneMappingMethod> {
    // Listed in the order of the enumerators' values.
    static constexpr std::array<std::string_view, 2> words{"none", "aces"};
};

}  // namespace mjcf::de_wrap
