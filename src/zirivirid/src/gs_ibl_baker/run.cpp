/*
 * Carries a command line through to the finished bake, returning nothing on success and the
 * failure text otherwise. `run_from_args` claims logging, parses the arguments, reads the cloud's
 * statistics and picks the capture center from them. It then checks the settings, the output
 * directory and the memory the bake needs, and finally builds and runs the capture app. These
 * checks come before the app is built, so a refused run ends before any face is rendered.
 */
#include <zirivirid/gs_ibl_baker/run.hpp>

#include <zirivirid/gs_ibl_baker/bake_memory.hpp>
#include <zirivirid/gs_ibl_baker/capture.hpp>
#include <zirivirid/gs_ibl_baker/capture_app.hpp>
#include <zirivirid/gs_ibl_baker/cli.hpp>
#include <zirivirid/gs_ibl_baker/ply_stats.hpp>

#include <vorrik_log/runtime.hpp>
#include <vorrik_utils/path.hpp>

#include <fmt/format.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

namespace zirivirid::gs_ibl_baker::imp {
namespace {

std::string vec3(const Eigen::Vector3f& v) { return fmt::format("Vec3({}, {}, {})", v.x(), v.y(), v.z()); }

// Returns nothing when logging is ready. Logging already set up by another owner counts as a
// failure, not as something to share.
std::optional<std::string> check_logging() {
    try {
        const vorrik_log::runtime::InitOutcome outcome = vorrik_log::runtime::initialize(vorrik_log::facade::Level::info);
        if (const auto* owned = std::get_if<vorrik_log::runtime::ExternallyOwned>(&outcome)) {
            return fmt::format("global logging is externally owned ({}); gs_ibl_baker requires Vorrik logging ownership",
                               vorrik_log::runtime::debug_name(owned->owner));
        }
    } catch (const vorrik_log::runtime::InitError& error) {
        return fmt::format("failed to initialize process logging: {}", error.what());
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> run_from_args(const std::vector<std::string>& args) {
    if (auto failure = check_logging()) return failure;
    auto parsed = parse_cli(args);
    if (auto* help = std::get_if<HelpRequested>(&parsed)) {
        // Output is buffered, so a full disk or closed pipe may show up only at the flush; both
        // results are checked.
        if (std::fwrite(help->text.data(), 1, help->text.size(), stdout) != help->text.size() || std::fflush(stdout) != 0) {
            return fmt::format("failed to print the help: {}", std::error_code(errno, std::generic_category()).message());
        }
        return std::nullopt;
    }
    if (auto* error = std::get_if<CliError>(&parsed)) return error->text;
    const CliArgs& cli = std::get<CliArgs>(parsed);

    std::error_code resolve_error;
    // Gives an absolute path with symbolic links resolved, and fails if the file does not exist.
    // The same path then serves the statistics, the memory check and the capture's asset load.
    const std::filesystem::path ply = std::filesystem::canonical(cli.ply, resolve_error);
    if (resolve_error) return fmt::format("failed to resolve --ply path {}: {}", cli.ply.string(), resolve_error.message());
    // Sized before it is read: the statistics hold the whole file.
    std::error_code size_error;
    // If the size cannot be read, the check is skipped and `PlyStats::read` gets to report the
    // problem.
    if (const std::uintmax_t size = std::filesystem::file_size(ply, size_error); !size_error) {
        if (auto refused = check_ply_read_fits(ply, size)) return refused;
    }
    auto read = PlyStats::read(ply);
    if (auto* failure = std::get_if<std::string>(&read)) return std::move(*failure);
    const PlyStats& stats = std::get<PlyStats>(read);

    const Eigen::Vector3f mean = stats.mean();
    Eigen::Vector3f center;
    std::string_view label;
    if (cli.center) {
        // `parse_cli` sets `center` with at least three values or returns an error, so these
        // indexes exist.
        center = Eigen::Vector3f((*cli.center)[0], (*cli.center)[1], (*cli.center)[2]);
        label = "manual";
    } else if (cli.auto_center == AutoCenter::Mean) {
        center = mean;
        label = "mean";
    } else {
        // The middle of the box: a minimum of -1 and a maximum of 3 give 1. Unlike the mean, it
        // ignores how densely the splats lie.
        center = (stats.min + stats.max) * 0.5f;
        label = "bounds";
    }
    // Printed before the center is checked, so a refused cloud still shows the bounds and mean
    // that explain the refusal.
    fmt::print("PLY bounds min={} max={} mean={}; using {} center {}\n", vec3(stats.min), vec3(stats.max), vec3(mean), label, vec3(center));
    std::fflush(stdout);
    // The command line takes finite numbers only; a cloud's own positions may not be.
    if (!center.allFinite()) {
        return fmt::format("--auto-center {} gives the center {}, which is not finite: PLY {} holds positions that are not finite or too large "
                           "to sum; give --center <x> <y> <z>",
                           label, vec3(center), vorrik_utils::path::display(ply));
    }

    if (cli.resolution == 0) return std::string("--resolution must be greater than zero");
    // Equal values are refused too, as they leave no depth range. Written as negated comparisons,
    // so a NaN would also be refused.
    if (!(cli.near > 0.0f) || !(cli.near < cli.far)) return std::string("expected 0 < --near < --far");
    if (auto refused = check_output_directory(cli.out)) return refused;
    if (auto refused = check_bake_fits(ply, stats.file_bytes, stats.count, stats.sh_degree, cli.resolution)) return refused;

    return run_capture(build_capture_app(Settings{ply, cli.out, center, cli.resolution, cli.near, cli.far, cli.debug}));
}

}  // namespace zirivirid::gs_ibl_baker::imp
