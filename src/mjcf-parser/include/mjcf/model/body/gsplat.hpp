/*
 * Holds one splat element as written and maps its XML attributes to members. An unset optional
 * means the attribute was absent, and no fallback value is chosen here. `validate` is const, so it
 * can reject a filled record but never completes one.
 */
#pragma once

// The `<gsplat>` element of the body tree: one placed Gaussian cloud, named
// by its asset. It takes no default class.

#include "mjcf/de_wrap/table.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace mjcf {

struct GaussianSplat {
    std::optional<std::string> name;
    std::string asset;
    std::optional<std::array<float, 3>> pos;
    // Five separate notations for one orientation; the record itself lets several be set at once,
    // each kept as written.
    std::optional<std::array<float, 4>> quat;
    std::optional<std::array<float, 3>> euler;
    std::optional<std::array<float, 4>> axisangle;
    std::optional<std::array<float, 6>> xyaxes;
    std::optional<std::array<float, 3>> zaxis;
    std::optional<std::array<float, 3>> scale;
    std::optional<float> opacity;
    std::optional<float> splatscale;
    std::optional<std::uint8_t> group;
    std::string info;

    // Compares `info` too, so two splats with equal attributes but different location text are
    // unequal.
    bool operator==(const GaussianSplat&) const = default;

    /// Throws `ParseError::InvalidModel` with the first failing rule.
    void validate() const;
};

// The pointer is never read: its type alone selects this overload, so a null one will do.
constexpr auto mjcf_table(const GaussianSplat*) noexcept {
    return de_wrap::table<GaussianSplat>(
        "GaussianSplat", MJCF_FIELD(GaussianSplat, name, "@name"), MJCF_REQUIRED_FIELD(GaussianSplat, asset, "@asset"),
        MJCF_FIELD(GaussianSplat, pos, "@pos"), MJCF_FIELD(GaussianSplat, quat, "@quat"),
        MJCF_FIELD(GaussianSplat, euler, "@euler"), MJCF_FIELD(GaussianSplat, axisangle, "@axisangle"),
        MJCF_FIELD(GaussianSplat, xyaxes, "@xyaxes"), MJCF_FIELD(GaussianSplat, zaxis, "@zaxis"),
        MJCF_FIELD(GaussianSplat, scale, "@scale"), MJCF_FIELD(GaussianSplat, opacity, "@opacity"),
        MJCF_FIELD(GaussianSplat, splatscale, "@splatscale"), MJCF_FIELD(GaussianSplat, group, "@group"),
        MJCF_FIELD(GaussianSplat, info, "@__info"));
}

}  // namespace mjcf
