#pragma once

// Records whose full readers come with later work: they read the attributes
// that default classes use (`name`, `class`) and leave every other attribute
// to the ignored-field report. Each is replaced by its own record when that
// lands.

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

using General = NamedElement<GeneralKind>;
using Motor = NamedElement<MotorKind>;
using Position = NamedElement<PositionKind>;
using Velocity = NamedElement<VelocityKind>;
using Adhesion = NamedElement<AdhesionKind>;
using TendonAttrs = NamedElement<TendonAttrsKind>;
using Equality = NamedElement<EqualityKind>;

}  // namespace mjcf
