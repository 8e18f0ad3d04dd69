#pragma once

// Baking image-based lighting: one equirectangular panorama becomes a GGX
// specular cube map, a Lambertian diffuse cube map and their lookup tables.

#include "gltf_ibl_sampler_sys/binding.hpp"

#include "vorrik_utils/error.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <utility>

namespace vorrik_ibl_baker {

/// A failed bake, with its text.
class BakeError : public vorrik_utils::Error {
public:
    using vorrik_utils::Error::Error;
};

struct BakedMaps {
    std::filesystem::path diffuse;
    std::filesystem::path specular;
};

/// One sampler run; tests give their own.
using SampleRun = std::function<void(const gltf_ibl_sampler_sys::SampleOptions&)>;

/// Creates `output_dir` with its missing parents and writes "specular.ktx2",
/// "specular_brdf_lut.png", "diffuse.ktx2" and "diffuse_brdf_lut.png" into
/// it, the specular run first. Strict: a run that reports success without a
/// non-empty cube map fails the bake, and a failed specular run ends it
/// before the diffuse run. Blocking; throws BakeError, or
/// `vorrik_utils::Interrupted` once the thread's stop request is set (the
/// files of a run that finished stay; a stopped run writes none).
BakedMaps bake_map_strict(const std::filesystem::path& input, const std::filesystem::path& output_dir,
                          std::uint32_t sample_count);
BakedMaps bake_map_strict(const std::filesystem::path& input, const std::filesystem::path& output_dir,
                          std::uint32_t sample_count, const SampleRun& run);

}  // namespace vorrik_ibl_baker
