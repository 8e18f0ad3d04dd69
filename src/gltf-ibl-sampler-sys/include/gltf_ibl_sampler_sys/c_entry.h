#pragma once

// The sampler's C boundary: no exception and no borrowed text crosses it.

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct gltf_ibl_sampler_options {
    const char* input_path;
    const char* output_cubemap_path;
    const char* output_lut_path;
    uint32_t distribution;
    uint32_t cubemap_resolution;
    uint32_t mip_level_count;
    uint32_t sample_count;
    uint32_t target_format;
    float lod_bias;
    bool debug_output;
    bool pipeline_cache_enabled;
    const char* pipeline_cache_path;
} gltf_ibl_sampler_options;

/// `error_message` is null on success; otherwise the caller owns it and
/// releases it with gltf_ibl_sampler_free_error_message.
typedef struct gltf_ibl_sampler_result {
    uint32_t code;
    char* error_message;
} gltf_ibl_sampler_result;

/// Validates the record and runs one sampling run.
gltf_ibl_sampler_result gltf_ibl_sampler_sample_safe(const gltf_ibl_sampler_options* options);

/// Releases a message of a result; null and the static allocation-failure
/// text are left alone.
void gltf_ibl_sampler_free_error_message(char* message);

#ifdef __cplusplus
}
#endif
