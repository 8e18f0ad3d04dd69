#pragma once

// The baker's command line: long options only, parsed by hand.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace zirivirid::gs_ibl_baker::imp {

/// Listed to the user in this order.
enum class AutoCenter : std::uint8_t { Bounds, Mean };

struct CliArgs {
    std::filesystem::path ply;
    std::filesystem::path out;
    /// Three values per `--center`; absent without one.
    std::optional<std::vector<float>> center;
    AutoCenter auto_center = AutoCenter::Mean;
    std::uint32_t resolution = 512;
    float near = 0.01f;
    float far = 1000.0f;
    bool debug = false;
};

struct HelpRequested {
    std::string text;
};

/// A parser failure, rendered with the usage line.
struct CliError {
    std::string text;
};

/// `args` without the program name.
std::variant<CliArgs, HelpRequested, CliError> parse_cli(const std::vector<std::string>& args);

}  // namespace zirivirid::gs_ibl_baker::imp
