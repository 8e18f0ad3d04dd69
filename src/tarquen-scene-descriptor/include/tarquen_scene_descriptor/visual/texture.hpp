#pragma once

// Textures of the asset catalog: where the pixels come from and how the
// renderer takes them.

#include "tarquen_scene_descriptor/record_form.hpp"
#include "vorrik_utils/fields.hpp"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tarquen_scene_descriptor::visual {

enum class Mark : std::uint8_t { None_, Edge, Cross, Random };
constexpr EnumForm<4> tsd_enum_form(const Mark*) { return {"Mark", {"None_", "Edge", "Cross", "Random"}}; }

enum class TextureType : std::uint8_t { D2, Skybox, EnvHDR, EnvDiff, EnvSpec, Probe };
constexpr EnumForm<6> tsd_enum_form(const TextureType*) {
    return {"TextureType", {"D2", "Skybox", "EnvHDR", "EnvDiff", "EnvSpec", "Probe"}};
}

enum class ColorSpace : std::uint8_t { Srgb, Linear };
constexpr EnumForm<2> tsd_enum_form(const ColorSpace*) { return {"ColorSpace", {"Srgb", "Linear"}}; }

/// What one cell of a sky-box grid holds.
enum class SkyboxLayout : std::uint8_t { Right, Left, Up, Down, Front, Back, Ignore, Unsupported };
constexpr EnumForm<8> tsd_enum_form(const SkyboxLayout*) {
    return {"SkyboxLayout", {"Right", "Left", "Up", "Down", "Front", "Back", "Ignore", "Unsupported"}};
}

/// A generated image; every field is required in files.
struct BuildinAttr {
    std::array<float, 3> rgb1{};
    std::array<float, 3> rgb2{};
    /// Pixels.
    float width = 0.0f;
    float height = 0.0f;
    Mark mark = Mark::None_;
    std::array<float, 3> markrgb{};

    friend bool operator==(const BuildinAttr&, const BuildinAttr&) = default;
};
VORRIK_FIELDS(BuildinAttr, rgb1, rgb2, width, height, mark, markrgb)
constexpr RecordForm tsd_record_form(const BuildinAttr*) { return {.name = "BuildinAttr"}; }
/// Width and height within the texture size bound.
std::optional<std::string> tsd_read_check(const BuildinAttr& attr);

/// A texture whose pixels the program sets at run time.
struct DynamicTextureDesc {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    /// 3 (RGB) or 4 (RGBA) by convention; others are kept.
    std::uint8_t channels = 3;
    /// Each scene instance gets its own content, through an atlas.
    bool per_instance = false;

    friend bool operator==(const DynamicTextureDesc&, const DynamicTextureDesc&) = default;
};
VORRIK_FIELDS(DynamicTextureDesc, width, height, channels, per_instance)
constexpr RecordForm tsd_record_form(const DynamicTextureDesc*) {
    return {.name = "DynamicTextureDesc", .defaulted = {"channels", "per_instance"}};
}
/// Width and height within the texture size bound.
std::optional<std::string> tsd_read_check(const DynamicTextureDesc& desc);

struct TextureSource {
    struct File {
        std::filesystem::path value;
        friend bool operator==(const File&, const File&) = default;
    };
    struct Gradient {
        BuildinAttr value;
        friend bool operator==(const Gradient&, const Gradient&) = default;
    };
    struct Checker {
        BuildinAttr value;
        friend bool operator==(const Checker&, const Checker&) = default;
    };
    struct Flat {
        BuildinAttr value;
        friend bool operator==(const Flat&, const Flat&) = default;
    };
    struct Dynamic {
        DynamicTextureDesc value;
        friend bool operator==(const Dynamic&, const Dynamic&) = default;
    };

    std::variant<File, Gradient, Checker, Flat, Dynamic> value{Flat{}};

    friend bool operator==(const TextureSource&, const TextureSource&) = default;
};
constexpr EnumForm<5> tsd_enum_form(const TextureSource*) {
    return {"TextureSource", {"File", "Gradient", "Checker", "Flat", "Dynamic"}};
}

/// `source`, `type_`, `color_space` and `gen_mipmaps` are required in a
/// file map; every element is required in an array except `compress`.
struct Texture {
    /// Other records name the catalog key, not this.
    std::optional<std::string> name;
    TextureSource source;
    TextureType type_ = TextureType::D2;
    ColorSpace color_space = ColorSpace::Srgb;
    bool gen_mipmaps = false;
    /// Block-compressed for the GPU when loaded.
    bool compress = false;
    /// Rows, then columns, of a sky box cut into a grid of faces.
    std::optional<std::array<std::uint32_t, 2>> grid_size;
    /// One entry per cell, row after row from the top; not checked against
    /// `grid_size`.
    std::optional<std::vector<SkyboxLayout>> grid_layout;

    friend bool operator==(const Texture&, const Texture&) = default;
};
VORRIK_FIELDS(Texture, name, source, type_, color_space, gen_mipmaps, compress, grid_size, grid_layout)
constexpr RecordForm tsd_record_form(const Texture*) { return {.name = "Texture", .defaulted = {"compress"}}; }
/// Grid rows and columns within the texture size bound.
std::optional<std::string> tsd_read_check(const Texture& texture);

}  // namespace tarquen_scene_descriptor::visual
