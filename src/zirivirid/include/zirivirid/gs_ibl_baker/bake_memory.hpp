#pragma once

// What a bake will hold at its peak, estimated before anything is read or
// made, so that a run that cannot fit is refused at once, naming the file or
// the resolution and the figures, instead of ending in an allocation failure.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace zirivirid::gs_ibl_baker::imp {

/// Bytes a face pixel costs while the faces are captured: the six face
/// images and their GPU targets, the view's own targets, the read-back and
/// the file written.
inline constexpr std::uint64_t kCaptureBytesPerPixel = 80;

/// Bytes a face pixel costs while the panorama (8 face pixels a face pixel)
/// is baked: the decoded faces, the panorama in floats on the host and the
/// device, the unfiltered and filtered cube maps with their mip chains, the
/// converted map and its read-back.
inline constexpr std::uint64_t kBakeBytesPerPixel = 680;

/// None when reading the PLY of `file_bytes` fits in the memory this
/// process can have, else the refusal naming the file and the figures.
std::optional<std::string> check_ply_read_fits(const std::filesystem::path& ply, std::uint64_t file_bytes);

/// None when the capture (the file read again and its `count` splats of
/// `degree` decoded and drawn, with the faces) and the bake at `resolution`
/// each fit in the memory this process can have, else the refusal naming
/// the file or the resolution and the figures.
std::optional<std::string> check_bake_fits(const std::filesystem::path& ply, std::uint64_t file_bytes, std::uint64_t count, std::uint32_t degree,
                                           std::uint32_t resolution);

}  // namespace zirivirid::gs_ibl_baker::imp
