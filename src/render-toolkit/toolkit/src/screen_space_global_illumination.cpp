/*
 * Turns requested global illumination settings into values within fixed ranges, then describes
 * those settings and their companion records to the reflection system. The functions at the top
 * are pure and keep no state: a resolution scale is first rounded to 1, 2, 4 or 8, and
 * `effective_resolution_scale` can then coarsen it for large pixel counts. In the reflection part,
 * one field table per record feeds its `info`, `to_dynamic` and `from_dynamic`, so the three agree
 * on names and order. The resolution enum has no field table and instead relies on its variant
 * list and `kResolutions` having the same order.
 */
#include <render_toolkit/ssgi/screen_space_global_illumination.hpp>

#include <render_platform/app/reflect_fields.hpp>

#include <vorrik_utils/type_key.hpp>

#include <algorithm>
#include <bit>
#include <cmath>
#include <string>
#include <tuple>

namespace render_toolkit::ssgi {
namespace {

// `std::clamp` alone would let a NaN through, because its comparisons with NaN are false.
// Infinities take the fallback as well, not the nearer bound.
float finite_clamp(float value, float lo, float hi, float fallback) noexcept {
    return std::isfinite(value) ? std::clamp(value, lo, hi) : fallback;
}

}  // namespace

// Rounds up to the next supported scale: 0 and 1 give 1, 3 gives 4, and 5 or more gives 8.
// Rounding up means a request between two scales gets the coarser one.
std::uint32_t legal_resolution_scale(std::uint32_t requested) noexcept {
    if (requested < 2) return 1;
    if (requested == 2) return 2;
    if (requested <= 4) return 4;
    return 8;
}

// Works field by field on a copy, so `target` and `viewport` pass through unchanged. A non-finite
// thickness or intensity returns to the default of a fresh record, while a finite one moves to the
// nearest bound: an intensity of 20 becomes 16. The two denoise offsets are unsigned and need only
// an upper limit.
ScreenSpaceGlobalIllumination sanitized(const ScreenSpaceGlobalIllumination& settings) noexcept {
    const ScreenSpaceGlobalIllumination defaults;
    ScreenSpaceGlobalIllumination out = settings;
    out.resolution_scale = legal_resolution_scale(settings.resolution_scale);
    out.num_ray = std::clamp<std::uint32_t>(settings.num_ray, 1, 16);
    out.num_step = std::clamp<std::uint32_t>(settings.num_step, 1, 64);
    out.thickness = finite_clamp(settings.thickness, 0.0f, 10.0f, defaults.thickness);
    out.intensity = finite_clamp(settings.intensity, 0.0f, 16.0f, defaults.intensity);
    out.gi_denoise_offset = std::min<std::uint32_t>(settings.gi_denoise_offset, 3);
    out.r_num_step = std::clamp<std::uint32_t>(settings.r_num_step, 1, 512);
    out.r_denoise_offset = std::min<std::uint32_t>(settings.r_denoise_offset, 3);
    return out;
}

// The pixel count sets a minimum scale and `std::max` keeps a coarser request. With 8'000'000
// pixels, a request of 1 becomes 4 and a request of 8 stays 8. The comparisons are strict, so
// exactly 2'073'600 pixels still use the base scale, and they must run from the largest limit down
// or the lowest would catch every big count.
std::uint32_t effective_resolution_scale(std::uint64_t pixels, std::uint32_t requested) noexcept {
    const std::uint32_t base = legal_resolution_scale(requested);
    if (pixels > 33'177'600) return 8;
    if (pixels > 3'686'400) return std::max(base, 4u);
    if (pixels > 2'073'600) return std::max(base, 2u);
    return base;
}

}  // namespace render_toolkit::ssgi

namespace render_platform::app {
namespace {

using Resolution = render_toolkit::ssgi::ScreenSpaceGlobalIlluminationResolution;
using Settings = render_toolkit::ssgi::ScreenSpaceGlobalIllumination;
using Sample = render_toolkit::ssgi::SampleData;
using Denoise = render_toolkit::ssgi::DenoiseParams;

// Indexed by variant position in `from_dynamic`, so the order must match the variants listed in
// `info`.
constexpr Resolution kResolutions[] = {Resolution::Full, Resolution::Half, Resolution::Quarter, Resolution::Eighth};

// The strings are the names seen by reflection, so renaming one changes both the type description
// and the dynamic records.
constexpr std::tuple kSettingsFields{
    Field{"resolution_scale", &Settings::resolution_scale}, Field{"num_ray", &Settings::num_ray},
    Field{"num_step", &Settings::num_step},                 Field{"thickness", &Settings::thickness},
    Field{"intensity", &Settings::intensity},               Field{"gi_denoise_offset", &Settings::gi_denoise_offset},
    Field{"r_num_step", &Settings::r_num_step},             Field{"r_denoise_offset", &Settings::r_denoise_offset},
    Field{"target", &Settings::target},                     Field{"viewport", &Settings::viewport},
};
constexpr std::tuple kSampleFields{Field{"index", &Sample::index}, Field{"subframe", &Sample::subframe}, Field{"offset", &Sample::offset},
                                   Field{"subframe_offset", &Sample::subframe_offset}};
constexpr std::tuple kDenoiseFields{Field{"radius", &Denoise::radius}, Field{"range", &Denoise::range}};

// The static is built on the first call and shared by later ones, so the returned reference stays
// valid and `fields` is read only once. Each record type must therefore keep to a single field
// table.
template <class T, class Fields>
const TypeInfo& record_info(const Fields& fields) {
    static const TypeInfo type{std::string(vorrik_utils::type_name<T>()), TypeKind::Struct, field_names(fields), {}, ""};
    return type;
}

}  // namespace

const TypeInfo& Reflect<Resolution>::info() {
    static const TypeInfo type{std::string(vorrik_utils::type_name<Resolution>()),
                               TypeKind::Enum,
                               {},
                               {VariantInfo{"Full", VariantKind::Unit, {}, ""}, VariantInfo{"Half", VariantKind::Unit, {}, ""},
                                VariantInfo{"Quarter", VariantKind::Unit, {}, ""}, VariantInfo{"Eighth", VariantKind::Unit, {}, ""}},
                               ""};
    return type;
}

DynamicValue Reflect<Resolution>::to_dynamic(const Resolution& value) {
    const TypeInfo& type = info();
    // The variant index is the scale's power of two.
    const auto index = static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(value)));
    // `Quarter`, with scale 4, has two trailing zero bits and so picks variant 2. This holds only
    // while the enumerators are the powers of two from 1 to 8 in variant order.
    return DynamicValue::variant(type.type_path, type.variants[index].name, VariantKind::Unit, {});
}

std::optional<Resolution> Reflect<Resolution>::from_dynamic(const DynamicValue& value) {
    // Only a bare variant name is accepted, since none of the resolutions carries fields.
    if (value.kind() != ValueKind::Enum || value.field_len() != 0) return std::nullopt;
    // An empty type path means the value is untyped and is judged by its variant name alone; a
    // path that is present must match exactly.
    if (!value.type_path().empty() && value.type_path() != info().type_path) return std::nullopt;
    const std::optional<std::size_t> index = info().variant_index(value.variant_name());
    if (!index) return std::nullopt;
    return kResolutions[*index];
}

const TypeInfo& Reflect<Settings>::info() { return record_info<Settings>(kSettingsFields); }

DynamicValue Reflect<Settings>::to_dynamic(const Settings& value) { return record_to_dynamic(info().type_path, value, kSettingsFields); }

std::optional<Settings> Reflect<Settings>::from_dynamic(const DynamicValue& value) { return record_from_dynamic(value, info(), kSettingsFields); }

const TypeInfo& Reflect<Sample>::info() { return record_info<Sample>(kSampleFields); }

DynamicValue Reflect<Sample>::to_dynamic(const Sample& value) { return record_to_dynamic(info().type_path, value, kSampleFields); }

std::optional<Sample> Reflect<Sample>::from_dynamic(const DynamicValue& value) { return record_from_dynamic(value, info(), kSampleFields); }

const TypeInfo& Reflect<Denoise>::info() { return record_info<Denoise>(kDenoiseFields); }

DynamicValue Reflect<Denoise>::to_dynamic(const Denoise& value) { return record_to_dynamic(info().type_path, value, kDenoiseFields); }

std::optional<Denoise> Reflect<Denoise>::from_dynamic(const DynamicValue& value) { return record_from_dynamic(value, info(), kDenoiseFields); }

}  // namespace render_platform::app
