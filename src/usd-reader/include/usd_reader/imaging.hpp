#pragma once

// Computed visibility and purpose of imageable prims: what the prim inherits
// from its ancestors' `visibility` and `purpose` attributes.

#include "usd_reader/stage.hpp"

#include <string>
#include <string_view>

namespace usd_reader {

/// "invisible" when the prim or an ancestor has `visibility` invisible,
/// otherwise "inherited".
std::string computed_visibility(const Stage& stage, std::string_view prim);

/// The first `purpose` found from the prim upwards as "default", "render",
/// "proxy" or "guide" (another text counts as "default"); "default" when none.
std::string computed_purpose(const Stage& stage, std::string_view prim);

}  // namespace usd_reader
