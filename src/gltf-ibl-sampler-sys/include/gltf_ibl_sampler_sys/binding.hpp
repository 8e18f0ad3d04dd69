#pragma once

// The typed side of the sampler's C entry: owned options, one call per run
// and a typed error.

#include "gltf_ibl_sampler_sys/c_entry.h"
#include "gltf_ibl_sampler_sys/result_code.hpp"

#include "vorrik_utils/error.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace gltf_ibl_sampler_sys {

using IBLLib::ResultCode;

/// The options of one run. Paths reach the sampler as their bytes, unchanged.
struct SampleOptions {
    /// The defaults of a run on `input_path`: GGX into "outputCubeMap.ktx2"
    /// and "outputLUT.png", 16-bit float texels, automatic cube size and
    /// level count, 1024 samples, no lod bias, debug output or pipeline cache.
    explicit SampleOptions(std::filesystem::path input);

    std::filesystem::path input_path;
    std::filesystem::path output_cubemap_path = "outputCubeMap.ktx2";
    std::filesystem::path output_lut_path = "outputLUT.png";
    std::optional<std::filesystem::path> pipeline_cache_path;
    std::uint32_t distribution = 1;
    std::uint32_t target_format = 97;
    std::uint32_t cubemap_resolution = 0;
    std::uint32_t mip_level_count = 0;
    std::uint32_t sample_count = 1024;
    float lod_bias = 0.0f;
    bool debug_output = false;
};

/// A failed run: the sampler's code and message ("{code name}: {message}"),
/// or a path holding a NUL byte ("path contains an interior NUL byte: {}").
class Error : public vorrik_utils::Error {
public:
    enum class Kind { Sampler, InvalidPath };

    static Error sampler(ResultCode code, std::string message);
    static Error invalidPath(std::filesystem::path path);

    Kind kind() const { return kind_; }
    ResultCode code() const { return code_; }
    const std::string& message() const { return message_; }
    const std::filesystem::path& path() const { return path_; }

private:
    Error(std::string text, Kind kind, ResultCode code, std::string message, std::filesystem::path path);

    Kind kind_;
    ResultCode code_;
    std::string message_;
    std::filesystem::path path_;
};

/// A path as messages show it: bytes that are not UTF-8 as U+FFFD and a NUL
/// byte as the two characters "\0", so that no message is cut short.
std::string displayPath(const std::filesystem::path& path);

/// The C entry a run goes through; tests give their own.
using SampleEntry = gltf_ibl_sampler_result (*)(const gltf_ibl_sampler_options*);

/// One full run, blocking. Throws Error. Codes 1 to 6, 8 and 9 are kept;
/// 7 and every code above 9 become InvalidArgument. A run stopped by the
/// thread's stop request throws `vorrik_utils::Interrupted` instead.
void sample(const SampleOptions& options, SampleEntry entry = gltf_ibl_sampler_sample_safe);

}  // namespace gltf_ibl_sampler_sys
