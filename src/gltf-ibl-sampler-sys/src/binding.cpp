/*
 * Carries a sampling request from C++ types over a C entry function and turns a failing result
 * back into an exception. Paths are checked for NUL bytes first, then lent to the C record as raw
 * pointers, so a bad path throws before the entry runs. On failure the returned message is taken
 * into ownership, a pending interrupt gets precedence, and the numeric code is narrowed to a known
 * value before Error is built.
 */
#include "gltf_ibl_sampler_sys/binding.hpp"

#include "vorrik_utils/interrupt.hpp"
#include "vorrik_utils/path.hpp"

#include <fmt/format.h>

#include <memory>
#include <string>

namespace gltf_ibl_sampler_sys {
namespace fs = std::filesystem;
namespace {

/// The path's bytes as a C string; a NUL inside would cut it short.
const char* checkedCString(const fs::path& path) {
    // The pointer returned below borrows the path's own storage, so the path must stay alive and
    // unchanged while the C side uses it.
    if (path.native().find('\0') != std::string::npos) throw Error::invalidPath(path);
    return path.c_str();
}

// Numbers outside the accepted set collapse to InvalidArgument before the cast: 9 is kept, while 7
// and 10 are both replaced.
ResultCode boundaryCode(std::uint32_t code) {
    if (code == 7 || code > 9) return ResultCode::InvalidArgument;
    return static_cast<ResultCode>(code);
}

}  // namespace

std::string displayPath(const fs::path& path) {
    std::string text;
    for (char c : vorrik_utils::path::display(path)) {
        // A NUL is spelled as a backslash and a zero, so a three-byte name with a NUL in the
        // middle shows as four visible characters and is not cut short when read as a C string.
        if (c == '\0') {
            text += "\\0";
        } else {
            text += c;
        }
    }
    return text;
}

SampleOptions::SampleOptions(fs::path input) : input_path(std::move(input)) {}

Error::Error(std::string text, Kind kind, ResultCode code, std::string message, fs::path path)
    : vorrik_utils::Error(std::move(text)),
      kind_(kind),
      code_(code),
      message_(std::move(message)),
      path_(std::move(path)) {}

Error Error::sampler(ResultCode code, std::string message) {
    const char* name = IBLLib::resultCodeName(static_cast<std::uint32_t>(code)).value_or("InvalidArgument");
    // Formatted before the message is moved into the Error on the next line; the reverse order
    // would print a moved-from string.
    std::string text = fmt::format("{}: {}", name, message);
    return Error(std::move(text), Kind::Sampler, code, std::move(message), {});
}

Error Error::invalidPath(fs::path path) {
    std::string text = fmt::format("path contains an interior NUL byte: {}", displayPath(path));
    return Error(std::move(text), Kind::InvalidPath, ResultCode::InvalidArgument, {}, std::move(path));
}

void sample(const SampleOptions& options, SampleEntry entry) {
    gltf_ibl_sampler_options record{};
    record.input_path = checkedCString(options.input_path);
    record.output_cubemap_path = checkedCString(options.output_cubemap_path);
    record.output_lut_path = checkedCString(options.output_lut_path);
    // The pointer and the enabled flag both derive from the same optional, so an enabled cache
    // comes with a non-null path, as the C entry's check demands.
    record.pipeline_cache_path = options.pipeline_cache_path ? checkedCString(*options.pipeline_cache_path) : nullptr;
    record.pipeline_cache_enabled = options.pipeline_cache_path.has_value();
    record.distribution = options.distribution;
    record.cubemap_resolution = options.cubemap_resolution;
    record.mip_level_count = options.mip_level_count;
    record.sample_count = options.sample_count;
    record.target_format = options.target_format;
    record.lod_bias = options.lod_bias;
    record.debug_output = options.debug_output;

    const gltf_ibl_sampler_result result = entry(&record);
    // Success returns without looking at the message, which relies on the entry allocating none
    // when the code is 0.
    if (result.code == 0) return;
    // Owned from here, on every way out, the interrupt's included.
    const std::unique_ptr<char, void (*)(char*)> owned_message(result.error_message, &gltf_ibl_sampler_free_error_message);
    // The C entry turns the run's `Interrupted` into a code; a stopped run
    // is reported as what it is.
    vorrik_utils::check_interrupt();
    std::string message = "native sampler returned an error without a message";
    if (owned_message) message = vorrik_utils::path::display(fs::path(owned_message.get()));
    throw Error::sampler(boundaryCode(result.code), std::move(message));
}

}  // namespace gltf_ibl_sampler_sys
