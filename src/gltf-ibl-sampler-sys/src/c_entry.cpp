/*
 * Forms the C boundary of the sampler: a request is validated, copied into the C++ options type
 * and run, and whatever comes out is folded into a code with a message. Validation comes first
 * because the copy and the run rely on non-null paths. Exceptions are caught here since they must
 * not unwind into a C caller. A non-zero result carries a message that the caller hands back to
 * gltf_ibl_sampler_free_error_message.
 */
#include "gltf_ibl_sampler_sys/c_entry.h"

#include "gltf_ibl_sampler_sys/error_message.hpp"
#include "gltf_ibl_sampler_sys/result_code.hpp"
#include "gltf_ibl_sampler_sys/sampler.hpp"

#include <exception>

namespace {

// The text is duplicated because callers pass error.what(), which dies with the exception once the
// catch block ends.
gltf_ibl_sampler_result failure(std::uint32_t code, const char* text) {
    return {code, IBLLib::copy_error_message(text)};
}

constexpr std::uint32_t invalidArgument = static_cast<std::uint32_t>(IBLLib::ResultCode::InvalidArgument);

/// The first failing check's message, or null when the record is sound.
const char* check(const gltf_ibl_sampler_options* options) {
    // Has to stay first, as the later checks read through this pointer.
    if (options == nullptr) return "options must not be null";
    if (options->input_path == nullptr) return "input_path must not be null";
    if (options->output_cubemap_path == nullptr) return "output_cubemap_path must not be null";
    if (options->output_lut_path == nullptr) return "output_lut_path must not be null";
    if (options->distribution > 2) return "invalid distribution";
    if (options->target_format != 97 && options->target_format != 109 && options->target_format != 37) {
        return "invalid target_format";
    }
    // With the cache disabled a null path passes, so copy() can meet a null pipeline_cache_path.
    if (options->pipeline_cache_enabled && options->pipeline_cache_path == nullptr) {
        return "pipeline_cache_path must not be null when enabled";
    }
    // No sample would divide 0 by 0 and write NaN texels as a success.
    if (options->sample_count == 0) return "invalid sample_count";
    return nullptr;
}

IBLLib::SampleOptions copy(const gltf_ibl_sampler_options& options) {
    IBLLib::SampleOptions out;
    out.input_path = options.input_path;
    out.output_cubemap_path = options.output_cubemap_path;
    out.output_lut_path = options.output_lut_path;
    out.distribution = options.distribution;
    out.cubemap_resolution = options.cubemap_resolution;
    out.mip_level_count = options.mip_level_count;
    out.sample_count = options.sample_count;
    out.target_format = options.target_format;
    out.lod_bias = options.lod_bias;
    out.debug_output = options.debug_output;
    out.pipeline_cache_enabled = options.pipeline_cache_enabled;
    out.pipeline_cache_path = options.pipeline_cache_path;
    return out;
}

}  // namespace

extern "C" gltf_ibl_sampler_result gltf_ibl_sampler_sample_safe(const gltf_ibl_sampler_options* options) {
    if (const char* problem = check(options)) return failure(invalidArgument, problem);
    try {
        // The copy is made inside the try block, so an exception thrown while building the options
        // also becomes a result.
        const auto code = static_cast<std::uint32_t>(IBLLib::sample(copy(*options)));
        if (code == 0) return {0, nullptr};
        if (const auto name = IBLLib::resultCodeName(code)) return failure(code, *name);
        // A code without a name is not passed on; the caller sees InvalidArgument instead.
        return failure(invalidArgument, "Unknown");
    } catch (const IBLLib::SampleFailure& error) {
        // This handler keeps the code the failure carries, whereas the two below have none to use
        // and report InvalidArgument.
        return failure(static_cast<std::uint32_t>(error.code()), error.what());
    } catch (const std::exception& error) {
        return failure(invalidArgument, error.what());
    } catch (...) {
        return failure(invalidArgument, "an unknown exception was raised inside the glTF IBL Sampler");
    }
}
