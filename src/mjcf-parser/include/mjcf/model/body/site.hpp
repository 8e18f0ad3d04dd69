/*
 * Keeps a site's shape, look and pose as written, with absent attributes left unset until
 * `apply_default` fills them from a class. The table pairs each member with its attribute, and the
 * keyword list gives the shape words. With no `validate` here, combinations such as `size` beside
 * `fromto` are stored without a check of their own.
 */
#pragma once

// The `<site>` element: a named frame fixed to a body. It takes class
// defaults and has no validation rule.

#include "mjcf/de_wrap/table.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mjcf {

class DefaultMap;

// Reordering these values means reordering the `Keywords<SiteType>` words as well.
enum class SiteType : std::uint8_t { Sphere = 0, Capsule = 1, Cylinder = 2, Box = 3 };

struct Site {
    std::optional<std::string> name;
    std::optional<std::string> class_;
    std::optional<SiteType> type;
    std::optional<std::uint8_t> group;
    std::optional<std::string> material;
    std::optional<std::array<float, 4>> rgba;
    // Length is left open by the type, so code reading it must check how many numbers are present
    // before indexing.
    std::optional<std::vector<float>> size;
    std::optional<std::array<float, 6>> fromto;
    std::optional<std::array<float, 3>> pos;
    std::optional<std::array<float, 4>> quat;
    std::optional<std::array<float, 3>> euler;
    std::optional<std::array<float, 4>> axisangle;
    std::optional<std::array<float, 6>> xyaxes;
    std::optional<std::array<float, 3>> zaxis;
    std::string info;

    bool operator==(const Site&) const = default;

    /// Own `class`, else `inherited`, else the top class. Throws `ParseError`.
    void apply_default(const DefaultMap& defaults, const std::optional<std::string>& inherited);
};

// No entry is marked required, so even a site without attributes fits the table.
constexpr auto mjcf_table(const Site*) noexcept {
    return de_wrap::table<Site>(
        "Site", MJCF_FIELD(Site, name, "@name"), MJCF_FIELD(Site, class_, "@class"), MJCF_FIELD(Site, type, "@type"),
        MJCF_FIELD(Site, group, "@group"), MJCF_FIELD(Site, material, "@material"), MJCF_FIELD(Site, rgba, "@rgba"),
        MJCF_FIELD(Site, size, "@size"), MJCF_FIELD(Site, fromto, "@fromto"), MJCF_FIELD(Site, pos, "@pos"),
        MJCF_FIELD(Site, quat, "@quat"), MJCF_FIELD(Site, euler, "@euler"), MJCF_FIELD(Site, axisangle, "@axisangle"),
        MJCF_FIELD(Site, xyaxes, "@xyaxes"), MJCF_FIELD(Site, zaxis, "@zaxis"), MJCF_FIELD(Site, info, "@__info"));
}

}  // namespace mjcf

namespace mjcf::de_wrap {

// Four words for four enumerators, in value order: "box" is at index 3, like `Box`.
template <>
struct Keywords<SiteType> {
    static constexpr std::array<std::string_view, 4> words{"sphere", "capsule", "cylinder", "box"};
};

}  // namespace mjcf::de_wrap
