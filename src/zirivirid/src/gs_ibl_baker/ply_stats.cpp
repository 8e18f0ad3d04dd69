/*
 * Computes the bounds, coordinate sum and vertex count of a binary little-endian PLY, along with
 * its file size and spherical harmonics degree. `PlyStats::read` loads the whole file and passes
 * it to `read_bytes`, which parses the header, finds the three axes, checks the payload length and
 * then scans the records. Failures come back as text in the variant, and `read` puts the path in
 * front of them.
 */
#include <zirivirid/gs_ibl_baker/ply_stats.hpp>

#include <fmt/format.h>

#include <splat_render/cloud_files.hpp>
#include <splat_render/ply_header.hpp>
#include <vorrik_utils/file_read.hpp>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <optional>

namespace zirivirid::gs_ibl_baker::imp {
namespace {

constexpr std::array<std::string_view, 3> kAxes{"x", "y", "z"};

template <class T>
T little_endian(std::span<const std::byte> bytes, std::size_t offset) {
    // Copied with `memcpy` because a record offset need not be aligned for `T`. There is no bounds
    // check: the caller must make sure that `offset + sizeof(T)` lies within `bytes`.
    T value;
    std::memcpy(&value, bytes.data() + offset, sizeof(T));
    static_assert(std::endian::native == std::endian::little);
    return value;
}

}  // namespace

std::variant<float, std::string> read_scalar_f32(std::span<const std::byte> bytes, std::size_t offset, std::string_view type_name) {
    if (type_name == "float" || type_name == "float32") return little_endian<float>(bytes, offset);
    // Doubles are narrowed to float, so the statistics have float precision whichever type the
    // file uses.
    if (type_name == "double" || type_name == "float64") return static_cast<float>(little_endian<double>(bytes, offset));
    return fmt::format("PLY coordinate property must be float or double, got `{}`", type_name);
}

std::variant<PlyStats, std::string> PlyStats::read(const std::filesystem::path& path) {
    std::vector<std::uint8_t> data;
    try {
        data = vorrik_utils::path::read_regular_file(path, "failed to read PLY");
    } catch (const vorrik_utils::path::PathError& e) {
        return fmt::format("failed to read PLY {}: {}", vorrik_utils::path::display(path), e.e_display());
    }
    auto stats = read_bytes(std::as_bytes(std::span<const std::uint8_t>(data)));
    if (auto* failure = std::get_if<std::string>(&stats)) *failure = fmt::format("PLY {}: {}", vorrik_utils::path::display(path), *failure);
    return stats;
}

std::variant<PlyStats, std::string> PlyStats::read_bytes(std::span<const std::byte> bytes) {
    auto read = splat_render::read_ply_header(bytes);
    if (auto* failure = std::get_if<std::string>(&read)) return std::move(*failure);
    const splat_render::PlyHeader& header = std::get<splat_render::PlyHeader>(read);
    if (header.format != "binary_little_endian") return std::string("only binary_little_endian PLY stats are supported");
    const std::vector<PlyProperty>& properties = header.properties;
    const std::uint64_t count = header.vertex_count;
    const std::size_t payload = header.payload;

    const std::size_t stride = header.stride();
    // Holds the type name and the byte offset within a record for each axis; the scan passes them
    // to `read_scalar_f32`.
    std::array<std::pair<std::string, std::size_t>, 3> axes;
    for (int axis = 0; axis < 3; ++axis) {
        auto found = property_offset(properties, kAxes[axis]);
        if (auto* failure = std::get_if<std::string>(&found)) return std::move(*failure);
        axes[axis] = std::get<0>(std::move(found));
    }
    // This check has to precede the scan, which reads without checking. With a payload at 300, two
    // vertices and a stride of 12, the records fill bytes 300 to 323 and the file needs at least
    // 324. Bytes after the records are accepted.
    const std::optional<std::uint64_t> end = splat_render::records_end(payload, count, stride);
    if (!end || *end > bytes.size()) return std::string("PLY payload is shorter than the declared vertex data");

    PlyStats stats;
    // Starting from opposite infinities lets the first ordinary value replace both bounds. With no
    // vertices they stay infinite, and their midpoint is NaN.
    stats.min = Eigen::Vector3f::Constant(std::numeric_limits<float>::infinity());
    stats.max = Eigen::Vector3f::Constant(-std::numeric_limits<float>::infinity());
    stats.sum = Eigen::Vector3f::Zero();
    stats.count = count;
    stats.sh_degree = splat_render::ply_sh_degree(header);
    stats.file_bytes = bytes.size();
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::size_t record = payload + static_cast<std::size_t>(i) * stride;
        for (int axis = 0; axis < 3; ++axis) {
            auto value = read_scalar_f32(bytes, record + axes[axis].second, axes[axis].first);
            if (auto* failure = std::get_if<std::string>(&value)) return std::move(*failure);
            const float v = std::get<float>(value);
            // With the running value as first argument, a NaN coordinate compares false and leaves
            // the bounds alone. It does turn the sum into NaN, so the bounds can be finite while
            // the mean is not.
            stats.min[axis] = std::min(stats.min[axis], v);
            stats.max[axis] = std::max(stats.max[axis], v);
            stats.sum[axis] += v;
        }
    }
    return stats;
}

}  // namespace zirivirid::gs_ibl_baker::imp
