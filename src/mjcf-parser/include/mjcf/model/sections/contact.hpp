/*
 * Each record is a plain struct paired with a constexpr mjcf_table overload, chosen by pointer
 * type, that ties its fields to their XML keys. Contact holds its Exclude records in a list under
 * the "exclude" key.
 */
#pragma once

// The `<contact>` section: pairs of bodies excluded from collision.

#include "mjcf/de_wrap/table.hpp"

#include <optional>
#include <string>
#include <vector>

namespace mjcf {

struct Exclude {
    std::optional<std::string> name;
    std::string body1;
    std::string body2;
    std::string info;

    // The comparison covers info too, so two exclusions of the same bodies read from different
    // places can compare unequal.
    bool operator==(const Exclude&) const = default;
};

constexpr auto mjcf_table(const Exclude*) noexcept {
    // Only the two bodies are required entries, which is why they are plain strings while name is
    // optional.
    return de_wrap::table<Exclude>("Exclude", MJCF_FIELD(Exclude, name, "@name"),
                                   MJCF_REQUIRED_FIELD(Exclude, body1, "@body1"),
                                   MJCF_REQUIRED_FIELD(Exclude, body2, "@body2"), MJCF_FIELD(Exclude, info, "@__info"));
}

/// One `<contact>` section; only exclusions are read.
struct Contact {
    std::vector<Exclude> exclude;

    bool operator==(const Contact&) const = default;
};

constexpr auto mjcf_table(const Contact*) noexcept {
    return de_wrap::table<Contact>("Contact", MJCF_FIELD(Contact, exclude, "exclude"));
}

}  // namespace mjcf
