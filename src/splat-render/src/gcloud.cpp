/*
 * Reads and writes splat clouds in the .gcloud binary form, and picks the decoder for a cloud file
 * by its extension. Decoding checks the header and the exact file length before it reserves
 * memory, then passes the records one at a time to append_splat and reports the dropped ones once
 * at the end. The encoder writes the fields in the order the decoder reads them, so the two must
 * change together.
 */
#include <splat_render/cloud_files.hpp>
#include <splat_render/ply_header.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstring>
#include <string>

// ".gcloud": the magic "RRGCLOUD", then little-endian u32 version, u32
// spherical-harmonic degree and u64 splat count, then per splat 11 + 3·(d+1)²
// float32: position xyz, rotation wxyz, scale xyz, opacity, coefficients.

namespace splat_render {
namespace {

// Magic 8 bytes, version 4, degree 4 and count 8; the reads at offsets 8, 12 and 16 rest on this
// split.
constexpr std::size_t kHeaderBytes = 24;

// The 11 are position 3, rotation 4, scale 3 and opacity 1. Degree 1 has 4 coefficients per
// channel, so a record is 11 + 12 = 23 floats, or 92 bytes.
std::size_t floats_per_splat(std::uint32_t degree) { return 11 + 3 * sh_coefficients(degree); }

template <class T>
T read_at(std::span<const std::byte> bytes, std::size_t offset) {
    // Values are copied without a byte swap, so a big-endian build has to stop here instead of
    // misreading files.
    static_assert(std::endian::native == std::endian::little);
    T value;
    // A copy, since the offset need not be aligned for T. The caller must have checked that the
    // value lies within the bytes.
    std::memcpy(&value, bytes.data() + offset, sizeof(T));
    return value;
}

template <class T>
void append(std::vector<std::byte>& out, T value) {
    const auto* raw = reinterpret_cast<const std::byte*>(&value);
    out.insert(out.end(), raw, raw + sizeof(T));
}

[[noreturn]] void refuse(std::string_view file, std::string_view reason) {
    throw CloudError(fmt::format("cannot read Gaussian cloud {}: {}", file, reason));
}

}  // namespace

PlanarGaussian3d decode_gcloud(std::span<const std::byte> bytes, std::string_view file) {
    // The size test comes first, so that neither the comparison nor the header reads after it run
    // past a short file.
    if (bytes.size() < kHeaderBytes || std::memcmp(bytes.data(), kGcloudMagic.data(), kGcloudMagic.size()) != 0) {
        refuse(file, "it does not start with the .gcloud magic");
    }
    const auto version = read_at<std::uint32_t>(bytes, 8);
    if (version != kGcloudVersion) refuse(file, fmt::format(".gcloud version {} is not read (version {})", version, kGcloudVersion));
    const auto degree = read_at<std::uint32_t>(bytes, 12);
    if (degree > kMaxShDegree) refuse(file, fmt::format("spherical-harmonic degree {} is above {}", degree, kMaxShDegree));
    const auto count = read_at<std::uint64_t>(bytes, 16);
    const std::size_t per_splat = floats_per_splat(degree);
    // Empty when the end does not fit 64 bits, so a huge count cannot wrap round to a plausible
    // length. Trailing bytes are refused as well as missing ones: two splats of degree 0 take
    // exactly 24 + 2 · 56 = 136 bytes.
    const std::optional<std::uint64_t> end = records_end(kHeaderBytes, count, per_splat * sizeof(float));
    if (!end || *end != bytes.size()) {
        refuse(file, fmt::format("it declares {} splats of {} bytes but holds {} bytes after its header", count, per_splat * sizeof(float),
                                 bytes.size() - kHeaderBytes));
    }
    check_cloud_fits(count, degree, file);
    PlanarGaussian3d cloud;
    cloud.sh_degree = degree;
    cloud.positions.reserve(count);
    cloud.rotations.reserve(count);
    cloud.scales.reserve(count);
    cloud.opacities.reserve(count);
    cloud.sh.reserve(count * (per_splat - 11));
    std::vector<float> record(per_splat);
    DroppedSplats dropped;
    for (std::size_t i = 0; i < count; ++i) {
        std::memcpy(record.data(), bytes.data() + kHeaderBytes + i * per_splat * sizeof(float), per_splat * sizeof(float));
        RawSplat splat;
        splat.position = {record[0], record[1], record[2]};
        // Eigen's constructor takes w first, as the file does.
        splat.rotation = Eigen::Quaternionf(record[3], record[4], record[5], record[6]);
        splat.scale = {record[7], record[8], record[9]};
        splat.opacity = record[10];
        append_splat(cloud, splat, record.data() + 11, dropped);
    }
    warn_dropped(file, dropped, count);
    return cloud;
}

std::vector<std::byte> encode_gcloud(const PlanarGaussian3d& cloud) {
    std::vector<std::byte> out;
    out.reserve(kHeaderBytes + cloud.size() * floats_per_splat(cloud.sh_degree) * sizeof(float));
    for (char c : kGcloudMagic) out.push_back(static_cast<std::byte>(c));
    append(out, kGcloudVersion);
    append(out, cloud.sh_degree);
    append(out, static_cast<std::uint64_t>(cloud.size()));
    const std::size_t coefficients = 3 * sh_coefficients(cloud.sh_degree);
    for (std::size_t i = 0; i < cloud.size(); ++i) {
        for (float v : {cloud.positions[i].x(), cloud.positions[i].y(), cloud.positions[i].z()}) append(out, v);
        // Written through the named accessors because Eigen keeps the coefficients x first, while
        // the file wants w first.
        const Eigen::Quaternionf& q = cloud.rotations[i];
        for (float v : {q.w(), q.x(), q.y(), q.z()}) append(out, v);
        for (float v : {cloud.scales[i].x(), cloud.scales[i].y(), cloud.scales[i].z()}) append(out, v);
        append(out, cloud.opacities[i]);
        // The count covers all three channels, so at degree 1 splat 2 starts at value 2 · 12 = 24.
        for (std::size_t k = 0; k < coefficients; ++k) append(out, cloud.sh[i * coefficients + k]);
    }
    return out;
}

PlanarGaussian3d decode_cloud(std::span<const std::byte> bytes, std::string_view file) {
    std::string extension = std::filesystem::path(file).extension().string();
    // Lower-cased so that ".PLY" matches too; the unsigned char keeps bytes above 127 from
    // reaching tolower as negative values.
    std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return std::tolower(c); });
    if (extension == ".ply") return decode_ply_cloud(bytes, file);
    if (extension == ".gcloud") return decode_gcloud(bytes, file);
    throw CloudError(fmt::format("cannot read Gaussian cloud {}: it is neither .ply nor .gcloud", file));
}

}  // namespace splat_render
