#pragma once

// One sampling run: panorama → cube map → mip chain → filtered cube map for
// one distribution, with the lookup table of that distribution, written as a
// KTX2 file and a PNG file.

#include "gltf_ibl_sampler_sys/result_code.hpp"
#include "gltf_ibl_sampler_sys/sample_options.hpp"
#include "gltf_ibl_sampler_sys/shader_compiler.hpp"

#include <vulkan/vulkan.h>

#include <cstdint>
#include <optional>

namespace IBLLib {

class vkHelper;

/// The push constants of one filter pass.
struct FilterParameters {
    float roughness;
    std::uint32_t sampleCount;
    std::uint32_t currentMipLevel;
    std::uint32_t width;
    float lodBias;
    std::uint32_t distribution;
    /// The samples this pass draws: indices firstSample to sampleEnd − 1 of
    /// the run's `sampleCount`.
    std::uint32_t firstSample;
    std::uint32_t sampleEnd;
    /// What the filtered colour's sum over all the run's samples is divided
    /// by: the sample count (Lambertian), or the sum of the accepted
    /// samples' N·L (GGX, Charlie), which is the same for every texel.
    float filterWeight;
};
static_assert(sizeof(FilterParameters) == 36);

/// The sizes of one run: the cube side N, the levels L of the unfiltered
/// cube and the output levels M.
struct RunSizes {
    std::uint32_t side;
    std::uint32_t unfilteredLevels;
    std::uint32_t outputLevels;
};

/// N is `cubemap_resolution`, or half the panorama height when that is 0;
/// L = floor(log2 N) + 1; M is 1 for Lambertian, else `mip_level_count` or
/// floor(log2 N) when that is 0. None unless N ≥ 1 and 1 ≤ M ≤ L.
std::optional<RunSizes> deriveRunSizes(const SampleOptions& options, std::uint32_t panoramaHeight);

/// The most filter samples one submission draws: a CPU device takes well
/// under a second for them, so a stop request is seen within about that.
inline constexpr std::uint64_t filterBandSamples = std::uint64_t{1} << 25;

/// The most samples one filter pass draws a texel. A CPU device (lavapipe)
/// ends a shader invocation's loops after 65,535 iterations in all; a
/// pass runs six face loops and the lookup table's loop, so a run of more
/// samples draws them in passes of at most this many, each adding its share.
inline constexpr std::uint32_t filterPassSamples = 8192;

/// The rows of a CPU device's tile: a band takes rows from every run of this
/// many, so that it spreads over all of a level's tiles.
inline constexpr std::uint32_t filterBandTile = 64;

/// The rows a band of a level of `side` takes from each run of
/// `filterBandTile` rows: as many as `filterBandSamples` allows at six faces
/// and `sampleCount` samples a texel over all the runs, at least one, at
/// most `filterBandTile` (or `side` when smaller). A band's pass draws at
/// most `filterPassSamples` of the run's samples.
std::uint32_t filterBandRows(std::uint32_t side, std::uint32_t sampleCount);

/// The push constants of output level `level` of a run: roughness
/// level / (M − 1), 0 when M is 1, all the run's samples in one pass.
/// `filterWeight` as the shader sums it (the sample count when no sample
/// is accepted).
FilterParameters filterParameters(const SampleOptions& options, const RunSizes& sizes, std::uint32_t level);

/// One full run on a Vulkan helper of its own. The options were checked by
/// the C entry. A failing Vulkan call of the run or of its steps below throws
/// `SampleFailure` naming the step and the result code (`checkStep`). The GPU
/// work goes in several submissions (the cube map, then bands of each filter
/// level, then the conversion); after each the run calls
/// `vorrik_utils::check_interrupt`, which throws `Interrupted` once the
/// thread's stop request is set. Nothing is written before all of them ran.
ResultCode sample(const SampleOptions& options);

ResultCode compileShader(vkHelper& vulkan, const char* source, const char* entryPoint, VkShaderModule& outModule,
                         ShaderCompiler::Stage stage);
/// Loads the panorama and copies it into a sampled RGBA32F image.
ResultCode uploadImage(vkHelper& vulkan, const char* inputPath, VkImage& outImage);
/// Records the resampling of the panorama onto level 0 of the cube.
ResultCode panoramaToCubemap(vkHelper& vulkan, VkCommandBuffer commandBuffer, VkShaderModule vertexShader,
                             VkImage panorama, VkImage cubeMap);
/// Records the blits of levels 1 to levelCount − 1 from their predecessor;
/// the cube is left shader-read-only.
void generateMipmapLevels(vkHelper& vulkan, VkCommandBuffer commandBuffer, VkImage image, std::uint32_t levelCount,
                          std::uint32_t side, VkImageLayout currentLayout);
/// Records a copy of `source` in `targetFormat` into a new image, left
/// transfer-destination-optimal; `outImage` must be empty.
ResultCode convertVkFormat(vkHelper& vulkan, VkCommandBuffer commandBuffer, VkImage source, VkImage& outImage,
                           VkFormat targetFormat, VkImageLayout sourceLayout);

}  // namespace IBLLib
