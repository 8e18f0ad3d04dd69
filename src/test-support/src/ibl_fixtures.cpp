/*
 * Writes small panoramas as sampler input, runs the sampler and reads its results back as plain
 * numbers. runOptions names the output files inside a directory, runCode performs the run, and
 * readKtx2 or readPng then loads what it left there. texel and faceDirection take the same face, x
 * and y, so a stored colour can be set against the direction it stands for.
 */
#include "test_support/ibl_fixtures.hpp"

#include <immintrin.h>
#include <stb_image.h>
#include <stb_image_write.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace ibl_testing {

void writeHdrPanorama(const fs::path& path, int width, int height, const std::function<Rgb(int, int)>& radiance) {
    std::vector<float> pixels;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Rgb value = radiance(x, y);
            pixels.insert(pixels.end(), value.begin(), value.end());
        }
    }
    if (!stbi_write_hdr(path.c_str(), width, height, 3, pixels.data())) throw std::runtime_error("cannot write HDR");
}

void writePngPanorama(const fs::path& path, int width, int height, std::array<std::uint8_t, 3> rgb) {
    std::vector<std::uint8_t> pixels;
    for (int i = 0; i < width * height; ++i) pixels.insert(pixels.end(), rgb.begin(), rgb.end());
    if (!stbi_write_png(path.c_str(), width, height, 3, pixels.data(), width * 3)) {
        throw std::runtime_error("cannot write PNG");
    }
}

std::vector<std::byte> readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path.string());
    const std::vector<char> chars((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::byte> bytes(chars.size());
    std::memcpy(bytes.data(), chars.data(), chars.size());
    return bytes;
}

IBLLib::ktx2::Texture readKtx2(const fs::path& path) { return IBLLib::ktx2::read(readBytes(path), path.string()); }

Rgb texel(const IBLLib::ktx2::Texture& texture, std::uint32_t level, std::uint32_t face, std::uint32_t x,
          std::uint32_t y) {
    // Each level halves the side and stops at 1: a width of 256 gives 32 at level 3.
    const std::uint32_t side = std::max(1u, texture.width >> level);
    const std::byte* data = texture.images.at(level).at(face).data();
    Rgb out{};
    for (int c = 0; c < 3; ++c) {
        // The index counts channels, not bytes, and texels have four of them, the fourth being
        // skipped. Each case below scales it by its own channel size of one, two or four bytes.
        const std::size_t index = (static_cast<std::size_t>(y) * side + x) * 4 + c;
        switch (texture.vkFormat) {
            case 37:
                out[c] = std::to_integer<int>(data[index]) / 255.0f;
                break;
            case 97: {
                std::uint16_t half = 0;
                std::memcpy(&half, data + index * 2, 2);
                out[c] = _cvtsh_ss(half);
                break;
            }
            default:
                // Other formats are read as 32-bit floats. memcpy avoids a misaligned read from
                // the byte buffer.
                std::memcpy(&out[c], data + index * 4, 4);
                break;
        }
    }
    return out;
}

Png readPng(const fs::path& path) {
    Png png;
    stbi_uc* pixels = stbi_load(path.c_str(), &png.width, &png.height, &png.channels, 0);
    if (pixels == nullptr) throw std::runtime_error("cannot read PNG " + path.string());
    png.pixels.assign(pixels, pixels + png.width * png.height * png.channels);
    stbi_image_free(pixels);
    return png;
}

// Returns the unit vector through the centre of a texel. With side 4, x = 0 gives u = -0.75 and x
// = 3 gives 0.75, so no sample lies on a face edge. Faces above 4 share the last case.
std::array<double, 3> faceDirection(std::uint32_t face, std::uint32_t side, std::uint32_t x, std::uint32_t y) {
    const double u = 2.0 * (x + 0.5) / side - 1.0;
    const double v = 2.0 * (y + 0.5) / side - 1.0;
    std::array<double, 3> d{};
    switch (face) {
        case 0:
            d = {1.0, v, -u};
            break;
        case 1:
            d = {-1.0, v, u};
            break;
        case 2:
            d = {u, -1.0, v};
            break;
        case 3:
            d = {u, 1.0, -v};
            break;
        case 4:
            d = {u, v, 1.0};
            break;
        default:
            d = {-u, v, -1.0};
            break;
    }
    const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    return {d[0] / length, d[1] / length, d[2] / length};
}

gltf_ibl_sampler_sys::SampleOptions runOptions(const fs::path& input, const fs::path& dir, std::uint32_t distribution,
                                               std::uint32_t samples) {
    gltf_ibl_sampler_sys::SampleOptions options(input);
    options.output_cubemap_path = dir / "cube.ktx2";
    options.output_lut_path = dir / "lut.png";
    options.distribution = distribution;
    options.sample_count = samples;
    return options;
}

// Turns the sampler's exception into a code, so a test can compare success and failure alike.
// Exceptions of other types pass through.
IBLLib::ResultCode runCode(const gltf_ibl_sampler_sys::SampleOptions& options) {
    try {
        gltf_ibl_sampler_sys::sample(options);
    } catch (const gltf_ibl_sampler_sys::Error& error) {
        return error.code();
    }
    return IBLLib::ResultCode::Success;
}

}  // namespace ibl_testing
