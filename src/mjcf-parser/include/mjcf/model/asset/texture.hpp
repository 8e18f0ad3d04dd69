/*
 * Holds one texture asset as it is read and describes how its attributes map onto it. The table
 * function binds attribute keys to members, and the word lists at the end give the enumerators
 * their spelling by position. All members but the type and the location are optional, so an
 * attribute left out stays distinct from one written as zero or none. Checking is a separate step
 * through validate.
 */
#pragma once

// The `<texture>` asset: an image file or a texture the system generates,
// with its use and colour space. No default class reaches it.

#include "mjcf/de_wrap/table.hpp"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace mjcf {

// The order is tied to the word list below: D2 has value 1 and "2d" is words[1]. The name is
// turned round because a C++ identifier cannot begin with a digit.
enum class TextureType : std::uint8_t { Cube, D2, Skybox, EnvHDR, EnvDiff, EnvSpec, Probe };
enum class Builtin : std::uint8_t { None, Gradient, Checker, Flat, Dynamic };
enum class BuiltInMark : std::uint8_t { None, Edge, Cross, Random };
enum class ColorSpace : std::uint8_t { Srgb, Linear };

struct Texture {
    std::optional<std::string> name;
    std::optional<std::string> file;
    // Unset and Builtin::None are two different states: no attribute, and the word "none".
    std::optional<Builtin> builtin;
    // A plain value, so a missing type and a written "cube" both end as Cube and cannot be told
    // apart later.
    TextureType type_ = TextureType::Cube;
    std::optional<std::array<float, 3>> rgb1;
    std::optional<std::array<float, 3>> rgb2;
    std::optional<float> width;
    std::optional<float> height;
    std::optional<ColorSpace> color_space;
    std::optional<BuiltInMark> mark;
    std::optional<std::array<float, 3>> markrgb;
    std::optional<std::uint8_t> nchannel;
    std::optional<std::array<std::uint32_t, 2>> gridsize;
    std::optional<std::string> gridlayout;
    std::optional<bool> per_instance;
    std::string info;

    /// `name` when set (empty included), else the file stem, else empty.
    /// Throws "invalid file {}".
    std::string name_or_stem() const;
    /// Throws `ParseError::InvalidModel` with the first failing rule.
    void validate() const;
    /// The path's bytes as they are.
    void set_file(const std::filesystem::path& path);
};

// The unnamed pointer only selects the overload by type, so a null one will do.
constexpr auto mjcf_table(const Texture*) noexcept {
    return de_wrap::table<Texture>(
        "Texture", MJCF_FIELD(Texture, name, "@name"), MJCF_FIELD(Texture, file, "@file"),
        MJCF_FIELD(Texture, builtin, "@builtin"), MJCF_FIELD(Texture, type_, "@type"),
        MJCF_FIELD(Texture, rgb1, "@rgb1"), MJCF_FIELD(Texture, rgb2, "@rgb2"), MJCF_FIELD(Texture, width, "@width"),
        MJCF_FIELD(Texture, height, "@height"), MJCF_FIELD(Texture, color_space, "@colorspace"),
        MJCF_FIELD(Texture, mark, "@mark"), MJCF_FIELD(Texture, markrgb, "@markrgb"),
        MJCF_FIELD(Texture, nchannel, "@nchannel"), MJCF_FIELD(Texture, gridsize, "@gridsize"),
        MJCF_FIELD(Texture, gridlayout, "@gridlayout"), MJCF_FIELD(Texture, per_instance, "@_perinstance"),
        MJCF_FIELD(Texture, info, "@__info"));
}

}  // namespace mjcf

namespace mjcf::de_wrap {

template <>
struct Keywords<TextureType> {
    // Entry i spells enumerator i. A new enumerator needs its word at the same position and a
    // larger array size; with too few words the array still compiles and the rest are empty views.
    static constexpr std::array<std::string_view, 7> words{"cube",    "2d",      "skybox", "envhdr",
                                                           "envdiff", "envspec", "probe"};
};
template <>
struct Keywords<Builtin> {
    static constexpr std::array<std::string_view, 5> words{"none", "gradient", "checker", "flat", "dynamic"};
};
template <>
struct Keywords<BuiltInMark> {
    static constexpr std::array<std::string_view, 4> words{"none", "edge", "cross", "random"};
};
template <>
struct Keywords<ColorSpace> {
    static constexpr std::array<std::string_view, 2> words{"sRGB", "linear"};
};

}  // namespace mjcf::de_wrap
