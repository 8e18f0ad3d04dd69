#pragma once

// Panoramas written for the sampler and its outputs read back, for the
// sampler's and the baker's tests.

#include "gltf_ibl_sampler_sys/binding.hpp"
#include "gltf_ibl_sampler_sys/ktx2.hpp"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

namespace ibl_testing {

namespace fs = std::filesystem;
using Rgb = std::array<float, 3>;

/// A Radiance HDR panorama: `radiance(x, y)` of each pixel, row 0 at the top.
void writeHdrPanorama(const fs::path& path, int width, int height, const std::function<Rgb(int, int)>& radiance);

/// An 8-bit RGB PNG panorama of one colour.
void writePngPanorama(const fs::path& path, int width, int height, std::array<std::uint8_t, 3> rgb);

std::vector<std::byte> readBytes(const fs::path& path);
IBLLib::ktx2::Texture readKtx2(const fs::path& path);

/// Texel (x, y) of `face` at `level`, in floats whatever the file's format.
Rgb texel(const IBLLib::ktx2::Texture& texture, std::uint32_t level, std::uint32_t face, std::uint32_t x,
          std::uint32_t y);

struct Png {
    int width = 0;
    int height = 0;
    int channels = 0;
    std::vector<std::uint8_t> pixels;
};
/// The PNG as stored: its own channel count, rows top first.
Png readPng(const fs::path& path);

/// The unit direction the sampler's face table gives the centre of texel
/// (x, y) of `face` on a level of `side` texels.
std::array<double, 3> faceDirection(std::uint32_t face, std::uint32_t side, std::uint32_t x, std::uint32_t y);

/// The options of a run on `input` writing "cube.ktx2" and "lut.png" into
/// `dir`, with `samples` samples.
gltf_ibl_sampler_sys::SampleOptions runOptions(const fs::path& input, const fs::path& dir, std::uint32_t distribution,
                                               std::uint32_t samples);

/// The run's code: Success, or the code of the error it threw.
IBLLib::ResultCode runCode(const gltf_ibl_sampler_sys::SampleOptions& options);

}  // namespace ibl_testing
