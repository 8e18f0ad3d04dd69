#pragma once

// Records whose full readers come with later work: they read the attributes
// that default classes use (`name`, `class`) and leave every other attribute
// to the ignored-field report. Each is replaced by its own record when that
// lands.

#include "mjcf/de_wrap/table.hpp"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace mjcf {

/// The record name of a stand-in, as refusals show it ("struct Motor").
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

using General = NamedElement<"General">;
using Motor = NamedElement<"Motor">;
using Position = NamedElement<"Position">;
using Velocity = NamedElement<"Velocity">;
using Adhesion = NamedElement<"Adhesion">;
using TendonAttrs = NamedElement<"TendonAttrs">;
using Equality = NamedElement<"Equality">;

}  // namespace mjcf
