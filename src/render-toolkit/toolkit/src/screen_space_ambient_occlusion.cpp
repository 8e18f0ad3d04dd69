/*
 * Gives the ambient-occlusion quality levels their sample counts and converts the three SSAO types
 * to and from dynamic values. For each type, info describes the layout, to_dynamic writes a value
 * under that type path, and from_dynamic reads one back, returning nothing when the kind, type or
 * a field doesn't fit. The settings record nests the quality level by calling the level's own
 * conversions. Names are matched as strings, so a renamed field or variant has to change in info
 * and in both conversions together.
 */
#include <render_toolkit/ssao/screen_space_ambient_occlusion.hpp>

#include <render_platform/app/reflect_fields.hpp>

#include <vorrik_utils/type_key.hpp>

#include <Eigen/Core>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace render_toolkit::ssao {
namespace {

// Both numbers come from one table, so the two public accessors can't disagree about a level.
struct Counts {
    std::uint32_t slices;
    std::uint32_t samples;
};

// Visits the active alternative; the branches are chosen at compile time for each level type. A
// new level needs a branch here, otherwise its instantiation would run off the end without
// returning a value.
Counts counts(const ScreenSpaceAmbientOcclusionQualityLevel& level) {
    using L = ScreenSpaceAmbientOcclusionQualityLevel;
    return std::visit(
        [](const auto& v) -> Counts {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, L::Low>) return {1, 2};
            if constexpr (std::is_same_v<V, L::Medium>) return {2, 2};
            if constexpr (std::is_same_v<V, L::High>) return {3, 3};
            if constexpr (std::is_same_v<V, L::Ultra>) return {9, 3};
            // Custom counts are passed on as stored, with no range check, so zero is possible.
            if constexpr (std::is_same_v<V, L::Custom>) return {v.slice_count, v.samples_per_slice_side};
        },
        level.value);
}

}  // namespace

std::uint32_t ScreenSpaceAmbientOcclusionQualityLevel::slice_count() const { return counts(*this).slices; }

std::uint32_t ScreenSpaceAmbientOcclusionQualityLevel::samples_per_slice_side() const { return counts(*this).samples; }

}  // namespace render_toolkit::ssao

namespace render_platform::app {
namespace {

using Level = render_toolkit::ssao::ScreenSpaceAmbientOcclusionQualityLevel;
using Ssao = render_toolkit::ssao::ScreenSpaceAmbientOcclusion;
using Sizes = render_toolkit::ssao::ViewportSize;

constexpr std::string_view kSliceCount = "slice_count";
constexpr std::string_view kSamplesPerSliceSide = "samples_per_slice_side";

// A missing count takes the custom level's default; a wrong kind refuses the value.
std::optional<std::uint32_t> count_field(const DynamicValue& value, std::string_view name) {
    const DynamicValue* field = value.field(name);
    if (field == nullptr) return 0u;
    const std::optional<std::uint64_t> count = field->as_unsigned();
    // Too large a count is refused and not cut down: 4294967296 would otherwise wrap to 0 in the
    // cast.
    if (!count || *count > UINT32_MAX) return std::nullopt;
    return static_cast<std::uint32_t>(*count);
}

}  // namespace

// The variants must be listed in the order of the alternatives in Level's variant, because
// to_dynamic uses the active index to look up the name here.
const TypeInfo& Reflect<Level>::info() {
    // A function-local static is built once, on the first call, and later calls return the same
    // object, so references to it and its names stay valid.
    static const TypeInfo type{
        std::string(vorrik_utils::type_name<Level>()),
        TypeKind::Enum,
        {},
        {VariantInfo{"Low", VariantKind::Unit, {}, ""}, VariantInfo{"Medium", VariantKind::Unit, {}, ""},
         VariantInfo{"High", VariantKind::Unit, {}, ""}, VariantInfo{"Ultra", VariantKind::Unit, {}, ""},
         VariantInfo{"Custom", VariantKind::Struct, {std::string(kSliceCount), std::string(kSamplesPerSliceSide)}, ""}},
        ""};
    return type;
}

// Custom is written as a struct variant carrying its two counts, and the presets as unit variants
// with no fields. Custom with 4 slices and 2 samples thus becomes "Custom" with slice_count 4 and
// samples_per_slice_side 2.
DynamicValue Reflect<Level>::to_dynamic(const Level& value) {
    const TypeInfo& type = info();
    const std::string& name = type.variants[value.value.index()].name;
    if (const auto* custom = std::get_if<Level::Custom>(&value.value)) {
        return DynamicValue::variant(type.type_path, name, VariantKind::Struct,
                                     {DynamicField{std::string(kSliceCount), DynamicValue::unsigned_int(custom->slice_count)},
                                      DynamicField{std::string(kSamplesPerSliceSide),
                                                   DynamicValue::unsigned_int(custom->samples_per_slice_side)}});
    }
    return DynamicValue::variant(type.type_path, name, VariantKind::Unit, {});
}

// Accepts a level by variant name. A Custom value that gives only slice_count 4 reads as 4 slices
// and 0 samples, while a negative or textual count makes the whole value fail.
std::optional<Level> Reflect<Level>::from_dynamic(const DynamicValue& value) {
    if (value.kind() != ValueKind::Enum) return std::nullopt;
    // A value without a type path is accepted on its shape alone; one that names another type is
    // refused even if the variant name fits.
    if (!value.type_path().empty() && value.type_path() != info().type_path) return std::nullopt;
    const std::string& name = value.variant_name();
    if (name == "Custom") {
        const std::optional<std::uint32_t> slices = count_field(value, kSliceCount);
        const std::optional<std::uint32_t> samples = count_field(value, kSamplesPerSliceSide);
        if (!slices || !samples) return std::nullopt;
        return Level{Level::Custom{*slices, *samples}};
    }
    // The remaining variants are plain names, so fields attached to one mean the value was built
    // for something else.
    if (value.field_len() != 0) return std::nullopt;
    if (name == "Low") return Level{Level::Low{}};
    if (name == "Medium") return Level{Level::Medium{}};
    if (name == "High") return Level{Level::High{}};
    if (name == "Ultra") return Level{Level::Ultra{}};
    // The match is exact and case-sensitive; an unknown name gives nothing and does not fall back
    // to a preset.
    return std::nullopt;
}

const TypeInfo& Reflect<Ssao>::info() {
    static const TypeInfo type{std::string(vorrik_utils::type_name<Ssao>()),
                               TypeKind::Struct,
                               {"quality_level", "radius", "constant_object_thickness"},
                               {},
                               ""};
    return type;
}

DynamicValue Reflect<Ssao>::to_dynamic(const Ssao& value) {
    return DynamicValue::record(info().type_path, {{"quality_level", Reflect<Level>::to_dynamic(value.quality_level)},
                                                   {"radius", DynamicValue::floating(value.radius)},
                                                   {"constant_object_thickness", DynamicValue::floating(value.constant_object_thickness)}});
}

// The flag `wrong` is shared by the three reads and tested once after them, which keeps a field
// that was present but unusable apart from one that was absent. The first refuses the whole
// record, the second takes its default.
std::optional<Ssao> Reflect<Ssao>::from_dynamic(const DynamicValue& value) {
    if (!is_record_of(value, info())) return std::nullopt;
    bool wrong = false;
    const auto real = [](const DynamicValue& f) { return f.as_float(); };
    const std::optional<Level> level = field_of<Level>(value, "quality_level", wrong, Reflect<Level>::from_dynamic);
    const std::optional<float> radius = field_of<float>(value, "radius", wrong, real);
    const std::optional<float> thickness = field_of<float>(value, "constant_object_thickness", wrong, real);
    if (wrong) return std::nullopt;
    // Defaults come from a freshly constructed value, so they follow the struct's own
    // initialisers. A record holding only a radius keeps the default quality level and thickness.
    const Ssao defaults;
    return Ssao{level.value_or(defaults.quality_level), radius.value_or(defaults.radius),
                thickness.value_or(defaults.constant_object_thickness)};
}

const TypeInfo& Reflect<Sizes>::info() {
    static const TypeInfo type{std::string(vorrik_utils::type_name<Sizes>()), TypeKind::Struct, {"target", "viewport"}, {}, ""};
    return type;
}

// The sizes are two-component vectors, so the shared field helpers convert them, and from_dynamic
// must use the matching helper to read them back.
DynamicValue Reflect<Sizes>::to_dynamic(const Sizes& value) {
    return DynamicValue::record(info().type_path, {{"target", field_to_dynamic(value.target)}, {"viewport", field_to_dynamic(value.viewport)}});
}

std::optional<Sizes> Reflect<Sizes>::from_dynamic(const DynamicValue& value) {
    if (!is_record_of(value, info())) return std::nullopt;
    bool wrong = false;
    const std::optional<Eigen::Vector2f> target = field_of<Eigen::Vector2f>(value, "target", wrong, field_from_dynamic<Eigen::Vector2f>);
    const std::optional<Eigen::Vector2f> viewport = field_of<Eigen::Vector2f>(value, "viewport", wrong, field_from_dynamic<Eigen::Vector2f>);
    if (wrong) return std::nullopt;
    // An absent size becomes zero in both components, so code that divides by a size read this way
    // has to allow for that.
    return Sizes{target.value_or(Eigen::Vector2f::Zero()), viewport.value_or(Eigen::Vector2f::Zero())};
}

}  // namespace render_platform::app
