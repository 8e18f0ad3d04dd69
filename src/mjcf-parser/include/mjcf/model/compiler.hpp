#pragma once

// The `<compiler>` section: angle unit, Euler sequence, asset directories,
// compile switches and the settings of the model's masses, each unset unless
// written.

#include "mjcf/de_wrap/table.hpp"
#include "mjcf/de_wrap/values.hpp"
#include "mjcf/model/others.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace mjcf {

enum class Angle : std::uint8_t { Radian = 0, Degree = 1 };

/// The axes of the three Euler angles in order: "x", "y", "z" turn about the
/// axes the earlier rotations moved (intrinsic), "X", "Y", "Z" about the
/// fixed frame's (extrinsic).
struct EulerSeq {
    std::array<char, 3> axes{'x', 'y', 'z'};

    bool operator==(const EulerSeq&) const = default;
};

struct Compiler {
    std::optional<Angle> angle;
    std::optional<EulerSeq> euler_seq;
    std::optional<std::string> mesh_dir;
    std::optional<std::string> asset_dir;
    std::optional<std::string> texture_dir;
    std::optional<bool> auto_limits;
    std::optional<bool> fitaabb;
    std::optional<bool> compress;
    std::optional<LimitedType> inertia_from_geom;
    std::optional<std::array<std::int32_t, 2>> inertia_group_range;
    std::optional<float> bound_mass;
    std::optional<float> bound_inertia;
    std::optional<float> set_total_mass;
    std::string info;

    bool operator==(const Compiler&) const = default;
};

/// The settings a compile uses: the merged sections with the values of
/// unset attributes (a document without `<compiler>` gives these defaults).
struct CompileOptions {
    Angle angle = Angle::Degree;
    EulerSeq euler_seq{};
    bool auto_limits = true;
    bool fitaabb = false;
    bool compress = false;
    /// True: every body's inertia from its geoms; false: from `<inertial>`
    /// only; auto: from the geoms of bodies without `<inertial>`.
    LimitedType inertia_from_geom = LimitedType::Auto;
    /// The geom groups whose geoms count for inertia, both ends included.
    std::array<std::int32_t, 2> inertia_group_range{0, 5};
    float bound_mass = 0.0F;
    float bound_inertia = 0.0F;
    /// Positive: the total mass the bodies' masses are scaled to.
    float set_total_mass = -1.0F;

    bool operator==(const CompileOptions&) const = default;
};

CompileOptions compile_options(const std::optional<Compiler>& merged);

constexpr auto mjcf_table(const Compiler*) noexcept {
    return de_wrap::table<Compiler>(
        "Compiler", MJCF_FIELD(Compiler, angle, "@angle"), MJCF_FIELD(Compiler, euler_seq, "@eulerseq"),
        MJCF_FIELD(Compiler, mesh_dir, "@meshdir"), MJCF_FIELD(Compiler, asset_dir, "@assetdir"),
        MJCF_FIELD(Compiler, texture_dir, "@texturedir"), MJCF_FIELD(Compiler, auto_limits, "@autolimits"),
        MJCF_FIELD(Compiler, fitaabb, "@fitaabb"), MJCF_FIELD(Compiler, compress, "@compress"),
        MJCF_FIELD(Compiler, inertia_from_geom, "@inertiafromgeom"),
        MJCF_FIELD(Compiler, inertia_group_range, "@inertiagrouprange"),
        MJCF_FIELD(Compiler, bound_mass, "@boundmass"), MJCF_FIELD(Compiler, bound_inertia, "@boundinertia"),
        MJCF_FIELD(Compiler, set_total_mass, "@settotalmass"), MJCF_FIELD(Compiler, info, "@__info"));
}

}  // namespace mjcf

namespace mjcf::de_wrap {

template <>
struct Keywords<Angle> {
    static constexpr std::array<std::string_view, 2> words{"radian", "degree"};
};
/// Exactly three letters, each one of x, y, z, X, Y, Z.
template <>
struct Value<EulerSeq> : TextValue<EulerSeq, Value<EulerSeq>> {
    static std::string_view expected() { return "an euler sequence"; }
    static EulerSeq from_text(Reader& reader, Text text) {
        const std::string word = reader.decoded(text);
        EulerSeq out;
        const bool valid = word.size() == 3 && word.find_first_not_of("xyzXYZ") == std::string::npos;
        if (!valid) {
            reader.fail(fmt::format("invalid euler sequence `{}`, expected three of `x`, `y`, `z`, `X`, `Y`, `Z`", word));
        }
        for (std::size_t i = 0; i < 3; ++i) out.axes[i] = word[i];
        return out;
    }
};
}  // namespace mjcf::de_wrap
