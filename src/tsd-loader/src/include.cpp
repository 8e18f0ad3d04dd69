/*
 * Folds nested include entries from the top of the tree downward. The entry from root starts the
 * chain, and append places each child under a parent that is itself already composed, so the
 * result counts from the top world.
 */
#include "tsd_loader/include.hpp"

#include <common_compiler/error.hpp>
#include <vorrik_utils/format.hpp>
#include <vorrik_utils/path.hpp>

#include <fmt/format.h>

#include <cmath>

namespace tsd_loader::include {

Include root(const std::filesystem::path& path) {
    Include out;
    out.path = path;
    out.use_visual = out.use_compile_options = out.use_simulate_option = out.use_statistics = true;
    return out;
}

Include append(const Include& parent, Include child, std::string_view fallback_name) {
    const float norm = child.orientation.norm();
    // A zero norm would divide by zero below.
    if (!(std::isfinite(norm) && norm > 0.0f)) {
        throw common_compiler::LoadError::parse(fmt::format(
            "Include `{}` has orientation {}, which is no rotation", vorrik_utils::path::display(child.path),
            vorrik_utils::format::list(child.orientation.coeffs(), [](float v) { return vorrik_utils::format::debug_f32(v); })));
    }
    child.orientation.coeffs() /= norm;
    // The root has no name, so a child "arm" becomes "/arm" and its own child "hand" becomes
    // "/arm/hand".
    child.name = fmt::format("{}/{}", parent.name.value_or(""), child.name ? std::string_view(*child.name) : fallback_name);
    // The offset is turned before it is shifted: under a parent at (1,0,0) turned 90 degrees about
    // z, a child at (1,0,0) lands at (1,1,0).
    child.position = parent.position + parent.orientation._transformVector(child.position);
    child.orientation = parent.orientation * child.orientation;
    child.use_visual = parent.use_visual && child.use_visual;
    child.use_compile_options = parent.use_compile_options && child.use_compile_options;
    child.use_simulate_option = parent.use_simulate_option && child.use_simulate_option;
    child.use_statistics = parent.use_statistics && child.use_statistics;
    return child;
}

}  // namespace tsd_loader::include
