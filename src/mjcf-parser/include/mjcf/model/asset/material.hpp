#pragma once

// The `<material>` asset with its texture layers.

#include "mjcf/de_wrap/values.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mjcf {

/// What a layer's texture contributes; any text outside the first six
/// words reads as `Unknown`.
enum class MaterialRole : std::uint8_t { Rgb, Normal, Orm, Emissive, Rgba, DetailNormal, Unknown };

struct Layer {
    std::string texture;
    MaterialRole role = MaterialRole::Unknown;

    bool operator==(const Layer&) const = default;
};

constexpr auto mjcf_table(const Layer*) noexcept {
    return de_wrap::table<Layer>("Layer", MJCF_REQUIRED_FIELD(Layer, texture, "@texture"),
                                 MJCF_REQUIRED_FIELD(Layer, role, "@role"));
}

struct Material {
    std::optional<std::string> name;
    std::optional<std::string> class_;
    std::optional<std::array<float, 4>> rgba;
    std::optional<std::string> texture;
    std::optional<bool> texuniform;
    std::optional<std::array<float, 2>> texrepeat;
    std::optional<float> reflectance;
    std::optional<float> metallic;
    std::optional<float> roughness;
    /// One number (the emission colour is that share of `rgba`) or an
    /// emission colour of four.
    std::optional<std::vector<float>> emission;
    std::vector<Layer> layers;
    std::string info;
    std::optional<float> emissionintensity;
    std::optional<std::array<float, 4>> detailpara;
    std::optional<std::int32_t> depthbias;
    std::optional<bool> castshadow;

    bool operator==(const Material&) const = default;

    /// Throws `ParseError::InvalidModel` with the first failing rule.
    void validate() const;
};

constexpr auto mjcf_table(const Material*) noexcept {
    return de_wrap::table<Material>(
        "Material", MJCF_FIELD(Material, name, "@name"), de_wrap::field("@class", "class", &Material::class_),
        MJCF_FIELD(Material, rgba, "@rgba"), MJCF_FIELD(Material, texture, "@texture"),
        MJCF_FIELD(Material, texuniform, "@texuniform"), MJCF_FIELD(Material, texrepeat, "@texrepeat"),
        MJCF_FIELD(Material, reflectance, "@reflectance"), MJCF_FIELD(Material, metallic, "@metallic"),
        MJCF_FIELD(Material, roughness, "@roughness"), MJCF_FIELD(Material, emission, "@emission"),
        MJCF_FIELD(Material, layers, "layer"), MJCF_FIELD(Material, info, "@__info"),
        MJCF_FIELD(Material, emissionintensity, "@emissionintensity"), MJCF_FIELD(Material, detailpara, "@detailpara"),
        MJCF_FIELD(Material, depthbias, "@depthbias"), MJCF_FIELD(Material, castshadow, "@castshadow"));
}

}  // namespace mjcf

namespace mjcf::de_wrap {

/// Exact words; every other text, empty included, is the seventh role.
template <>
struct Value<MaterialRole> : TextValue<MaterialRole, Value<MaterialRole>> {
    static constexpr std::array<std::string_view, 6> words{"rgb", "normal", "orm", "emissive", "rgba", "detailnormal"};

    static std::string_view expected() { return "a keyword"; }
    static MaterialRole from_text(Reader& reader, Text text) {
        const std::string word = reader.decoded(text);
        for (std::size_t i = 0; i < words.size(); ++i)
            if (words[i] == word) return static_cast<MaterialRole>(i);
        return MaterialRole::Unknown;
    }
};

}  // namespace mjcf::de_wrap
