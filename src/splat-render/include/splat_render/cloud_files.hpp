#pragma once

// Reading Gaussian-splat clouds from ".ply" (the common 3D Gaussian
// splatting layout, binary little-endian or ASCII) and ".gcloud" (our own
// compact layout), and writing ".gcloud".

#include <splat_render/cloud.hpp>
#include <splat_render/ply_header.hpp>

#include <vorrik_utils/error.hpp>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

namespace splat_render {

/// A cloud file that cannot be read; the text names the file and why.
class CloudError : public vorrik_utils::Error {
public:
    using vorrik_utils::Error::Error;
};

/// The magic that opens a ".gcloud" file, and the version written.
inline constexpr std::string_view kGcloudMagic = "RRGCLOUD";
inline constexpr std::uint32_t kGcloudVersion = 1;

/// The bytes one splat of spherical-harmonic `degree` takes once decoded
/// and drawn in one view (each further view that sees it keeps 64 more).
std::uint64_t splat_bytes(std::uint32_t degree);

/// Throws `CloudError` naming `file`, the estimate and the limit when
/// `count` splats of `degree` need more memory than this process can have
/// (`vorrik_utils::memory::memory_limit_bytes`). Every decode checks this
/// from the header, after its count was checked against the file's length
/// and before anything is reserved.
void check_cloud_fits(std::uint64_t count, std::uint32_t degree, std::string_view file);

/// The spherical-harmonic degree a PLY of the common layout gives its
/// cloud: the highest whose higher coefficients (`f_rest_*`) it holds for
/// all three channels.
std::uint32_t ply_sh_degree(const PlyHeader& header);

/// Decodes a PLY cloud. Splats that cannot be drawn are dropped and counted
/// in one warning naming `file`. Throws `CloudError`.
PlanarGaussian3d decode_ply_cloud(std::span<const std::byte> bytes, std::string_view file);

/// Decodes a ".gcloud" cloud, checking its counts against its length before
/// anything is allocated. Throws `CloudError`.
PlanarGaussian3d decode_gcloud(std::span<const std::byte> bytes, std::string_view file);

/// The ".gcloud" bytes of `cloud`; decoding them gives `cloud` back bit for bit.
std::vector<std::byte> encode_gcloud(const PlanarGaussian3d& cloud);

/// Decodes by the file name's extension (".ply" or ".gcloud", any case).
PlanarGaussian3d decode_cloud(std::span<const std::byte> bytes, std::string_view file);

}  // namespace splat_render
