#pragma once

// The Gaussian-splat IBL baker's entry: parses the command line, reads the
// cloud's bounds, picks the capture centre, checks the options and runs the
// capture application. The capture needs a Gaussian-splat renderer, which
// this build does not have: the run stops where the first face would be
// drawn, with `kRenderingNotAvailable` on standard error.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zirivirid::gs_ibl_baker::imp {

/// The failure of a capture that nothing can draw.
inline constexpr std::string_view kRenderingNotAvailable = "bake stage failed: Gaussian-splat rendering is not available in this build";

/// `args` without the program name; none on success (help included), else
/// the failure text.
std::optional<std::string> run_from_args(const std::vector<std::string>& args);

}  // namespace zirivirid::gs_ibl_baker::imp
