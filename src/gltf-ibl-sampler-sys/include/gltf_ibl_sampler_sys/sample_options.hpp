#pragma once

#include <cstdint>

namespace IBLLib {

enum class Distribution : std::uint32_t { Lambertian = 0, GGX = 1, Charlie = 2 };

/// The options of one sampling run, copied field by field from the C record;
/// the paths are borrowed NUL-terminated byte strings.
struct SampleOptions {
    const char* input_path = nullptr;
    const char* output_cubemap_path = nullptr;
    const char* output_lut_path = nullptr;
    std::uint32_t distribution = 1;
    std::uint32_t cubemap_resolution = 0;
    std::uint32_t mip_level_count = 0;
    std::uint32_t sample_count = 1024;
    std::uint32_t target_format = 97;
    float lod_bias = 0.0f;
    bool debug_output = false;
    bool pipeline_cache_enabled = false;
    const char* pipeline_cache_path = nullptr;
};

}  // namespace IBLLib
