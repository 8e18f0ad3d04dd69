#pragma once

// Reading Gaussian-splat clouds from ".ply" (the common 3D Gaussian
// splatting layout, binary little-endian or ASCII) and ".gcloud" (our own
// compact layout), and writing ".gcloud".

#include <splat_render/cloud.hpp>

#include <vorrik_utils/error.hpp>

#include <cstddef>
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
