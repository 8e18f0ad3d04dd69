#pragma once

// The Gaussian-splat IBL baker's entry: parses the command line, reads the
// cloud's bounds, picks the capture centre and checks the options. The
// capture needs a Gaussian-splat renderer, which this build does not have:
// after the checks the run stops with the stage's failure on standard error.

#include <optional>
#include <string>
#include <vector>

namespace zirivirid::gs_ibl_baker::imp {

/// The failure shown when the checks pass: nothing can capture the faces.
inline constexpr std::string_view kRenderingNotAvailable = "bake stage failed: Gaussian-splat rendering is not available in this build";

/// `args` without the program name; none on success (help included), else
/// the failure text.
std::optional<std::string> run_from_args(const std::vector<std::string>& args);

}  // namespace zirivirid::gs_ibl_baker::imp
