#pragma once

// Render materials; they name their textures by catalog key.

#include "tarquen_scene_descriptor/record_form.hpp"
#include "tarquen_scene_descriptor/visual/color.hpp"
#include "vorrik_utils/fields.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tarquen_scene_descriptor::visual {

enum class MaterialRole : std::uint8_t { Rgb, Normal, Orm, Emissive, Rgba, DetailNormal };
constexpr EnumForm<6> tsd_enum_form(const MaterialRole*) {
    return {"MaterialRole", {"Rgb", "Normal", "Orm", "Emissive", "Rgba", "DetailNormal"}};
}

enum class TexcoordOrigin : std::uint8_t { TopLeft, BottomLeft };
constexpr EnumForm<2> tsd_enum_form(const TexcoordOrigin*) { return {"TexcoordOrigin", {"TopLeft", "BottomLeft"}}; }

struct AlphaMode {
    struct Opaque {
        friend bool operator==(const Opaque&, const Opaque&) = default;
    };
    /// Fragments below the mask value are dropped.
    struct Mask {
        float value = 0.0f;
        friend bool operator==(const Mask&, const Mask&) = default;
    };
    struct Blend {
        friend bool operator==(const Blend&, const Blend&) = default;
    };
    struct Multiply {
        friend bool operator==(const Multiply&, const Multiply&) = default;
    };

    std::variant<Opaque, Mask, Blend, Multiply> value;

    friend bool operator==(const AlphaMode&, const AlphaMode&) = default;
};
constexpr EnumForm<4> tsd_enum_form(const AlphaMode*) { return {"AlphaMode", {"Opaque", "Mask", "Blend", "Multiply"}}; }

/// An extra texture of a material; `role` is required in files.
struct Layer {
    std::optional<std::string> texture_name;
    MaterialRole role = MaterialRole::Rgb;

    friend bool operator==(const Layer&, const Layer&) = default;
};
VORRIK_FIELDS(Layer, texture_name, role)
constexpr RecordForm tsd_record_form(const Layer*) { return {.name = "Layer"}; }

/// Every key may be missing from a file.
struct Material {
    /// A material from a mesh file has the file name in front.
    std::string name;
    Color color{{0.5f, 0.5f, 0.5f, 1.0f}};
    /// Linear RGB.
    Color emissive{{0.0f, 0.0f, 0.0f, 0.0f}};
    float emissive_intensity = 1000.0f;
    Color specular_color{{1.0f, 1.0f, 1.0f, 1.0f}};
    std::optional<std::string> texture_name;
    std::array<float, 2> tex_repeat{1.0f, 1.0f};
    std::array<float, 2> tex_translation{0.0f, 0.0f};
    bool tex_uniform = false;
    TexcoordOrigin tex_origin = TexcoordOrigin::TopLeft;
    float reflectance = 0.0f;
    float ior = 1.0f;
    float transmisive = 0.0f;
    float metallic = 0.5f;
    float roughness = 0.5f;
    bool flip_tangent_u = false;
    bool flip_tangent_v = false;
    std::vector<Layer> layers;
    AlphaMode alpha_mode;
    /// UV repeat of detail textures.
    std::array<float, 2> detail_repeat{1.0f, 1.0f};
    float detail_strength = 1.0f;
    bool both_side = false;
    /// Against z-fighting.
    std::uint32_t depth_bias = 0;
    bool cast_shadow = true;

    /// Whether a layer has the `Normal` or `DetailNormal` role.
    bool use_normal_map() const;

    friend bool operator==(const Material&, const Material&) = default;
};
VORRIK_FIELDS(Material, name, color, emissive, emissive_intensity, specular_color, texture_name, tex_repeat,
              tex_translation, tex_uniform, tex_origin, reflectance, ior, transmisive, metallic, roughness,
              flip_tangent_u, flip_tangent_v, layers, alpha_mode, detail_repeat, detail_strength, both_side, depth_bias,
              cast_shadow)
constexpr RecordForm tsd_record_form(const Material*) { return {.name = "Material", .all_defaulted = true}; }

}  // namespace tarquen_scene_descriptor::visual
