#pragma once

// The Gaussian-splat IBL baker's entry: parses the command line, reads the
// cloud's bounds, picks the capture centre, checks the options and runs the
// capture application, which draws the six faces and bakes the maps.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zirivirid::gs_ibl_baker::imp {

/// `args` without the program name; none on success (help included), else
/// the failure text.
std::optional<std::string> run_from_args(const std::vector<std::string>& args);

}  // namespace zirivirid::gs_ibl_baker::imp
