#pragma once

// The `<gsplat>` asset: a file of Gaussian splats that body-tree splats
// name. Not the body tree's `<gsplat>`, which places one.

#include "mjcf/de_wrap/table.hpp"

#include <optional>
#include <string>

namespace mjcf {

struct GaussianCloud {
    std::string name;
    std::string file;
    std::optional<std::string> content_type;
    std::string info;

    /// Throws `ParseError::InvalidModel` with the first failing rule.
    void validate() const;
};

constexpr auto mjcf_table(const GaussianCloud*) noexcept {
    return de_wrap::table<GaussianCloud>(
        "GaussianCloud", MJCF_REQUIRED_FIELD(GaussianCloud, name, "@name"),
        MJCF_REQUIRED_FIELD(GaussianCloud, file, "@file"), MJCF_FIELD(GaussianCloud, content_type, "@content_type"),
        MJCF_FIELD(GaussianCloud, info, "@__info"));
}

}  // namespace mjcf
