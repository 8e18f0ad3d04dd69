#pragma once

// Records whose full readers come with later work: they read the attributes
// that default classes and the body tree use (`name`, `class`, the camera
// and light mode and target) and leave every other attribute to the
// ignored-field report. Each is replaced by its own record when that lands.

#include "mjcf/de_wrap/table.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace mjcf {

class DefaultMap;

/// The record name of a stand-in, as refusals show it ("struct Mesh").
template <std::size_t N>
struct KindName {
    constexpr KindName(const char (&text)[N]) noexcept { std::copy_n(text, N, chars); }
    constexpr std::string_view view() const noexcept { return {chars, N - 1}; }

    char chars[N]{};
};

/// An element kind read only for its name and class.
template <KindName Kind>
struct NamedElement {
    std::optional<std::string> name;
    std::optional<std::string> class_;
    std::string info;

    bool operator==(const NamedElement&) const = default;
};

template <KindName Kind>
constexpr auto mjcf_table(const NamedElement<Kind>*) noexcept {
    using R = NamedElement<Kind>;
    return de_wrap::table<R>(Kind.view(), MJCF_FIELD(R, name, "@name"), MJCF_FIELD(R, class_, "@class"),
                             MJCF_FIELD(R, info, "@__info"));
}

using Mesh = NamedElement<"Mesh">;
using Material = NamedElement<"Material">;
using General = NamedElement<"General">;
using Motor = NamedElement<"Motor">;
using Position = NamedElement<"Position">;
using Velocity = NamedElement<"Velocity">;
using Adhesion = NamedElement<"Adhesion">;
using TendonAttrs = NamedElement<"TendonAttrs">;
using Equality = NamedElement<"Equality">;

enum class TrackMode : std::uint8_t { Fixed = 0, Track = 1, TrackCom = 2, TargetBody = 3, TargetBodyCom = 4 };

/// A `<camera>` or `<light>` of the body tree, read for its class, mode and
/// target.
template <KindName Kind>
struct TrackedElement {
    std::optional<std::string> name;
    std::optional<std::string> class_;
    std::optional<TrackMode> mode;
    std::optional<std::string> target;
    std::string info;

    bool operator==(const TrackedElement&) const = default;

    /// Own `class`, else `inherited`, else the top class. Throws `ParseError`.
    void apply_default(const DefaultMap& defaults, const std::optional<std::string>& inherited);
};

template <KindName Kind>
constexpr auto mjcf_table(const TrackedElement<Kind>*) noexcept {
    using R = TrackedElement<Kind>;
    return de_wrap::table<R>(Kind.view(), MJCF_FIELD(R, name, "@name"), MJCF_FIELD(R, class_, "@class"),
                             MJCF_FIELD(R, mode, "@mode"), MJCF_FIELD(R, target, "@target"),
                             MJCF_FIELD(R, info, "@__info"));
}

using Camera = TrackedElement<"Camera">;
using Light = TrackedElement<"Light">;

/// A `<gsplat>` of the body tree; it takes no defaults.
struct GaussianSplat {
    std::optional<std::string> name;
    std::string info;

    bool operator==(const GaussianSplat&) const = default;
};

constexpr auto mjcf_table(const GaussianSplat*) noexcept {
    return de_wrap::table<GaussianSplat>("GaussianSplat", MJCF_FIELD(GaussianSplat, name, "@name"),
                                         MJCF_FIELD(GaussianSplat, info, "@__info"));
}

}  // namespace mjcf

namespace mjcf::de_wrap {

template <>
struct Keywords<TrackMode> {
    static constexpr std::array<std::string_view, 5> words{"fixed", "track", "trackcom", "targetbody",
                                                           "targetbodycom"};
};

}  // namespace mjcf::de_wrap
