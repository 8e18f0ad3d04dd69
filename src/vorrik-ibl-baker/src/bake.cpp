/*
 * Bakes one panorama by running the sampler twice over the same input, first for the specular cube
 * map and then for the diffuse one. The output directory is created and probed for write access
 * before the first run, so a bad directory costs no sampling. Both option sets are built up front,
 * and each run's cube map is checked on disk before the next step. Failures leave as BakeError
 * naming the directory or cube map concerned.
 */
#include "vorrik_ibl_baker/bake.hpp"

#include "vorrik_utils/path.hpp"

#include <fmt/format.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>

#include <unistd.h>

namespace vorrik_ibl_baker {
namespace fs = std::filesystem;
namespace {

using gltf_ibl_sampler_sys::displayPath;
using gltf_ibl_sampler_sys::SampleOptions;
using vorrik_utils::path::os_error_text;

void create_output_dir(const fs::path& dir) {
    std::error_code e;
    // The system call would see the path cut at a NUL and make another directory.
    if (dir.native().find('\0') != std::string::npos) {
        e = std::make_error_code(std::errc::invalid_argument);
    } else {
        fs::create_directories(dir, e);
    }
    if (e)
        throw BakeError(
            fmt::format("failed to create IBL output directory {}: {}", displayPath(dir), os_error_text(e)));
}

/// Refuses a directory that takes no new file before any GPU work: the
/// sampler reports a refused write only as a Vulkan error.
void require_writable_dir(const fs::path& dir) {
    // mkstemp overwrites the six X characters in place, so the path is copied into a mutable
    // string that unlink can reuse.
    std::string probe = (dir / ".ibl-write-probe-XXXXXX").native();
    const int fd = ::mkstemp(probe.data());
    if (fd < 0) {
        // errno is copied first, since the formatting below may change it.
        const std::error_code e(errno, std::system_category());
        throw BakeError(fmt::format("cannot write into IBL output directory {}: {}", displayPath(dir), os_error_text(e)));
    }
    ::close(fd);
    ::unlink(probe.c_str());
}

// The two runs differ only in file names and distribution, 1 for specular and 0 for diffuse.
// Options not set here keep their SampleOptions defaults.
SampleOptions run_options(const fs::path& input, const fs::path& output_dir, std::uint32_t sample_count,
                          const char* cube_map, const char* lookup_table, std::uint32_t distribution) {
    SampleOptions options(input);
    options.output_cubemap_path = output_dir / cube_map;
    options.output_lut_path = output_dir / lookup_table;
    options.distribution = distribution;
    options.target_format = 97;
    options.sample_count = sample_count;
    return options;
}

// Only the sampler's own errors are rewrapped; an exception of another type passes through
// unchanged.
void run_strictly(const SampleOptions& options, const SampleRun& run) {
    const fs::path& cube_map = options.output_cubemap_path;
    try {
        run(options);
    } catch (const gltf_ibl_sampler_sys::Error& error) {
        throw BakeError(
            fmt::format("failed to bake {} with glTF IBL Sampler: {}", displayPath(cube_map), error.what()));
    }
    std::error_code e;
    // A missing file sets the error code and returns the largest value, not zero, so the code is
    // tested before the size.
    const std::uintmax_t size = fs::file_size(cube_map, e);
    if (e) throw BakeError(fmt::format("IBL bake did not produce {}: {}", displayPath(cube_map), os_error_text(e)));
    if (size == 0) throw BakeError(fmt::format("IBL bake produced an empty file: {}", displayPath(cube_map)));
}

}  // namespace

BakedMaps bake_map_strict(const fs::path& input, const fs::path& output_dir, std::uint32_t sample_count) {
    return bake_map_strict(input, output_dir, sample_count,
                           [](const SampleOptions& options) { gltf_ibl_sampler_sys::sample(options); });
}

BakedMaps bake_map_strict(const fs::path& input, const fs::path& output_dir, std::uint32_t sample_count,
                          const SampleRun& run) {
    create_output_dir(output_dir);
    require_writable_dir(output_dir);
    const SampleOptions specular =
        run_options(input, output_dir, sample_count, "specular.ktx2", "specular_brdf_lut.png", 1);
    const SampleOptions diffuse =
        run_options(input, output_dir, sample_count, "diffuse.ktx2", "diffuse_brdf_lut.png", 0);
    run_strictly(specular, run);
    run_strictly(diffuse, run);
    // Diffuse comes first to match the field order of BakedMaps, not the run order.
    return {diffuse.output_cubemap_path, specular.output_cubemap_path};
}

}  // namespace vorrik_ibl_baker
