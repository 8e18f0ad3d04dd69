#pragma once

// The `<compiler>` section: angle unit, Euler sequence, asset directories
// and compile switches, each unset unless written.

#include "mjcf/de_wrap/table.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace mjcf {

enum class Angle : std::uint8_t { Radian = 0, Degree = 1 };
enum class EulerSeq : std::uint8_t { ZYX = 0, ZXY = 1, YXZ = 2, YZX = 3, XYZ = 4, XZY = 5 };

struct Compiler {
    std::optional<Angle> angle;
    std::optional<EulerSeq> euler_seq;
    std::optional<std::string> mesh_dir;
    std::optional<std::string> asset_dir;
    std::optional<std::string> texture_dir;
    std::optional<bool> auto_limits;
    std::optional<bool> fitaabb;
    std::optional<bool> compress;
    std::string info;

    bool operator==(const Compiler&) const = default;
};

/// The settings a compile uses: the merged sections with the values of
/// unset attributes (a document without `<compiler>` gives these defaults).
struct CompileOptions {
    Angle angle = Angle::Degree;
    EulerSeq euler_seq = EulerSeq::XYZ;
    bool auto_limits = true;
    bool fitaabb = false;
    bool compress = false;

    bool operator==(const CompileOptions&) const = default;
};

CompileOptions compile_options(const std::optional<Compiler>& merged);

constexpr auto mjcf_table(const Compiler*) noexcept {
    return de_wrap::table<Compiler>(
        "Compiler", MJCF_FIELD(Compiler, angle, "@angle"), MJCF_FIELD(Compiler, euler_seq, "@eulerseq"),
        MJCF_FIELD(Compiler, mesh_dir, "@meshdir"), MJCF_FIELD(Compiler, asset_dir, "@assetdir"),
        MJCF_FIELD(Compiler, texture_dir, "@texturedir"), MJCF_FIELD(Compiler, auto_limits, "@autolimits"),
        MJCF_FIELD(Compiler, fitaabb, "@fitaabb"), MJCF_FIELD(Compiler, compress, "@compress"),
        MJCF_FIELD(Compiler, info, "@__info"));
}

}  // namespace mjcf

namespace mjcf::de_wrap {

template <>
struct Keywords<Angle> {
    static constexpr std::array<std::string_view, 2> words{"radian", "degree"};
};
template <>
struct Keywords<EulerSeq> {
    static constexpr std::array<std::string_view, 6> words{"zyx", "zxy", "yxz", "yzx", "xyz", "xzy"};
};
}  // namespace mjcf::de_wrap
