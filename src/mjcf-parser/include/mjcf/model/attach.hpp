#pragma once

// The `<attach>` element: grafts a body of a `<model>` asset here, with a
// name prefix. It takes no defaults and counts no coordinates.

#include "mjcf/de_wrap/table.hpp"

#include <optional>
#include <string>

namespace mjcf {

struct Attach {
    std::string model;
    std::optional<std::string> body;
    std::string prefix;
    std::string info;

    bool operator==(const Attach&) const = default;

    /// An empty `model` fails. Throws `ParseError`.
    void validate() const;
};

constexpr auto mjcf_table(const Attach*) noexcept {
    return de_wrap::table<Attach>("Attach", MJCF_REQUIRED_FIELD(Attach, model, "@model"),
                                  MJCF_FIELD(Attach, body, "@body"), MJCF_REQUIRED_FIELD(Attach, prefix, "@prefix"),
                                  MJCF_FIELD(Attach, info, "@__info"));
}

}  // namespace mjcf
