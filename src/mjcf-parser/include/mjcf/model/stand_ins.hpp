#pragma once

// Records whose full readers come with later work: they read the attributes
// that default classes and the body tree use (`name`, `class`, the camera
// and light mode and target) and leave every other attribute to the
// ignored-field report. Each is replaced by its own record when that lands.

#include "mjcf/de_wrap/table.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace mjcf {

class DefaultMap;

/// An element kind read only for its name and class.
template <class Kind>
struct NamedElement {
    std::optional<std::string> name;
    std::optional<std::string> class_;
    std::string info;

    bool operator==(const NamedElement&) const = default;
};

template <class Kind>
constexpr auto mjcf_table(const NamedElement<Kind>*) noexcept {
    using R = NamedElement<Kind>;
    return de_wrap::table<R>(Kind::name, MJCF_FIELD(R, name, "@name"), MJCF_FIELD(R, class_, "@class"),
                             MJCF_FIELD(R, info, "@__info"));
}

struct MeshKind {
    static constexpr std::string_view name = "Mesh";
};
struct MaterialKind {
    static constexpr std::string_view name = "Material";
};
struct GeneralKind {
    static constexpr std::string_view name = "General";
};
struct MotorKind {
    static constexpr std::string_view name = "Motor";
};
struct PositionKind {
    static constexpr std::string_view name = "Position";
};
struct VelocityKind {
    static constexpr std::string_view name = "Velocity";
};
struct AdhesionKind {
    static constexpr std::string_view name = "Adhesion";
};
struct TendonAttrsKind {
    static constexpr std::string_view name = "TendonAttrs";
};
struct EqualityKind {
    static constexpr std::string_view name = "Equality";
};

using Mesh = NamedElement<MeshKind>;
using Material = NamedElement<MaterialKind>;
using General = NamedElement<GeneralKind>;
using Motor = NamedElement<MotorKind>;
using Position = NamedElement<PositionKind>;
using Velocity = NamedElement<VelocityKind>;
using Adhesion = NamedElement<AdhesionKind>;
using TendonAttrs = NamedElement<TendonAttrsKind>;
using Equality = NamedElement<EqualityKind>;

enum class TrackMode : std::uint8_t { Fixed = 0, Track = 1, TrackCom = 2, TargetBody = 3, TargetBodyCom = 4 };

/// A `<camera>` or `<light>` of the body tree, read for its class, mode and
/// target.
template <class Kind>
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

template <class Kind>
constexpr auto mjcf_table(const TrackedElement<Kind>*) noexcept {
    using R = TrackedElement<Kind>;
    return de_wrap::table<R>(Kind::name, MJCF_FIELD(R, name, "@name"), MJCF_FIELD(R, class_, "@class"),
                             MJCF_FIELD(R, mode, "@mode"), MJCF_FIELD(R, target, "@target"),
                             MJCF_FIELD(R, info, "@__info"));
}

struct CameraKind {
    static constexpr std::string_view name = "Camera";
};
struct LightKind {
    static constexpr std::string_view name = "Light";
};

using Camera = TrackedElement<CameraKind>;
using Light = TrackedElement<LightKind>;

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
