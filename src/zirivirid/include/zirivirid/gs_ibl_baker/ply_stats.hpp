#pragma once

// The bounds and mean of a binary little-endian PLY's vertex positions, read
// from the file's bytes without keeping the vertices.

#include <splat_render/ply_header.hpp>

#include <Eigen/Core>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace zirivirid::gs_ibl_baker::imp {

using splat_render::PlyProperty;
using splat_render::property_offset;

struct PlyStats {
    Eigen::Vector3f min;
    Eigen::Vector3f max;
    Eigen::Vector3f sum;
    std::uint64_t count = 0;
    /// The spherical-harmonic degree its cloud decodes to.
    std::uint32_t sh_degree = 0;
    /// The file's length.
    std::uint64_t file_bytes = 0;

    Eigen::Vector3f mean() const { return sum / static_cast<float>(count); }

    /// The stats, or the failure text naming the file: "failed to read PLY
    /// {path}: {why}" (a FIFO, device or folder is not a regular file; the
    /// loaders' size bound holds), else "PLY {path}: " and `read_bytes`' text.
    static std::variant<PlyStats, std::string> read(const std::filesystem::path& path);
    /// The same over a file's bytes.
    static std::variant<PlyStats, std::string> read_bytes(std::span<const std::byte> bytes);
};

/// A little-endian float or double at `offset`, as a 32-bit float, or
/// "PLY coordinate property must be float or double, got `{}`".
std::variant<float, std::string> read_scalar_f32(std::span<const std::byte> bytes, std::size_t offset, std::string_view type_name);

}  // namespace zirivirid::gs_ibl_baker::imp
