/*
 * Turns a PLY file of Gaussian splats into a cloud. The header is read first and its property
 * names are resolved to indices; then a binary or a text reader supplies the values of each record
 * to one shared routine, which undoes the file's encoding of scale and opacity and reorders the
 * colour coefficients. Both readers check the declared vertex count against the bytes present
 * before that routine reserves memory.
 */
#include <splat_render/cloud_files.hpp>
#include <splat_render/ply_header.hpp>

#include <vorrik_utils/format.hpp>

#include <fmt/format.h>

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>

namespace splat_render {
namespace {

/// Where each field of the common layout sits among the vertex properties.
struct Fields {
    // Here and below, indices into the header's property list, not byte offsets.
    std::array<std::size_t, 3> position;
    std::size_t opacity;
    std::array<std::size_t, 3> scale;
    std::array<std::size_t, 4> rotation;
    // Set only when all three `f_dc_*` properties exist; otherwise the first coefficient of each
    // channel becomes 0.
    std::optional<std::array<std::size_t, 3>> dc;
    /// The `f_rest_*` properties in index order.
    std::vector<std::size_t> rest;
};

[[noreturn]] void refuse(std::string_view file, std::string_view reason) {
    throw CloudError(fmt::format("cannot read Gaussian cloud {}: {}", file, reason));
}

std::size_t required(const PlyHeader& header, std::string_view name, std::string_view file) {
    const std::optional<std::size_t> at = header.find(name);
    // refuse does not return, so the value below is present.
    if (!at) refuse(file, fmt::format("missing PLY property `{}`", name));
    return *at;
}

/// The `f_rest_*` properties in index order, up to the first one missing.
std::vector<std::size_t> rest_properties(const PlyHeader& header) {
    std::vector<std::size_t> rest;
    for (std::size_t k = 0;; ++k) {
        // A gap ends the list: with `f_rest_0`, `f_rest_1` and `f_rest_3` only the first two are
        // used.
        const std::optional<std::size_t> at = header.find(fmt::format("f_rest_{}", k));
        if (!at) return rest;
        rest.push_back(*at);
    }
}

Fields fields_of(const PlyHeader& header, std::string_view file) {
    Fields fields{};
    for (std::size_t axis = 0; axis < 3; ++axis) fields.position[axis] = required(header, std::array{"x", "y", "z"}[axis], file);
    fields.opacity = required(header, "opacity", file);
    for (std::size_t axis = 0; axis < 3; ++axis) fields.scale[axis] = required(header, fmt::format("scale_{}", axis), file);
    for (std::size_t k = 0; k < 4; ++k) fields.rotation[k] = required(header, fmt::format("rot_{}", k), file);
    if (header.find("f_dc_0") && header.find("f_dc_1") && header.find("f_dc_2")) {
        fields.dc = {*header.find("f_dc_0"), *header.find("f_dc_1"), *header.find("f_dc_2")};
    }
    fields.rest = rest_properties(header);
    return fields;
}

/// The highest degree whose higher-order coefficients the file holds for
/// all three channels.
std::uint32_t degree_of(std::size_t rest) {
    // Degree 1 needs 3 · (4 - 1) = 9 properties and degree 2 needs 3 · (9 - 1) = 24, so 12
    // properties give degree 1 and fewer than 9 give degree 0.
    std::uint32_t degree = 0;
    while (degree < kMaxShDegree && 3 * (sh_coefficients(degree + 1) - 1) <= rest) ++degree;
    return degree;
}

// Widens one scalar to double, which holds every value of these types exactly. The type must be
// one that scalar_size accepts: the last return serves the names left over, "uint" and "uint32".
// The caller must ensure that the scalar's bytes exist.
double binary_scalar(const std::byte* at, std::string_view type) {
    const auto get = [at]<class T>(T) {
        T value;
        // Records are packed, so the address may not be aligned for T.
        std::memcpy(&value, at, sizeof(T));
        return static_cast<double>(value);
    };
    static_assert(std::endian::native == std::endian::little);
    if (type == "float" || type == "float32") return get(float{});
    if (type == "double" || type == "float64") return get(double{});
    if (type == "char" || type == "int8") return get(std::int8_t{});
    if (type == "uchar" || type == "uint8") return get(std::uint8_t{});
    if (type == "short" || type == "int16") return get(std::int16_t{});
    if (type == "ushort" || type == "uint16") return get(std::uint16_t{});
    if (type == "int" || type == "int32") return get(std::int32_t{});
    return get(std::uint32_t{});
}

// Opacity is stored as a logit: 0 becomes 0.5 and 2.2 about 0.9. For a very low logit the
// exponential overflows to infinity and the result is 0.
float sigmoid(double logit) { return static_cast<float>(1.0 / (1.0 + std::exp(-logit))); }

/// Builds the cloud from each record's property values, in header order.
template <class RecordValues>
PlanarGaussian3d assemble(const PlyHeader& header, const Fields& fields, std::string_view file, RecordValues&& values_of) {
    PlanarGaussian3d cloud;
    cloud.sh_degree = degree_of(fields.rest.size());
    const std::size_t per_channel = sh_coefficients(cloud.sh_degree);
    // The file's own spacing between channels, which can exceed what the degree uses. With 12
    // properties it is 4 while degree 1 reads 3 of them, so channel 2 starts at index 8, not 6.
    const std::size_t rest_per_channel = fields.rest.size() / 3;
    const auto count = static_cast<std::size_t>(header.vertex_count);
    // Must precede the reserves, whose sizes all follow from the count the file declares.
    check_cloud_fits(count, cloud.sh_degree, file);
    cloud.positions.reserve(count);
    cloud.rotations.reserve(count);
    cloud.scales.reserve(count);
    cloud.opacities.reserve(count);
    cloud.sh.reserve(count * per_channel * 3);
    // One slot for every property, used or not, so that the indices in Fields apply directly. Both
    // buffers are reused from splat to splat.
    std::vector<double> values(header.properties.size());
    std::vector<float> coefficients(per_channel * 3);
    DroppedSplats dropped;
    for (std::size_t i = 0; i < count; ++i) {
        // Records must be asked for once each and in ascending order, because the text reader
        // carries on from where the previous record stopped.
        values_of(i, values);
        const auto v = [&](std::size_t property) { return values[property]; };
        RawSplat splat;
        for (std::size_t a = 0; a < 3; ++a) {
            splat.position[a] = static_cast<float>(v(fields.position[a]));
            // Scales are stored as natural logarithms: 0 becomes 1 and -2.3 about 0.1.
            splat.scale[a] = static_cast<float>(std::exp(v(fields.scale[a])));
        }
        // The file writes the rotation w first.
        splat.rotation = Eigen::Quaternionf(static_cast<float>(v(fields.rotation[0])), static_cast<float>(v(fields.rotation[1])),
                                            static_cast<float>(v(fields.rotation[2])), static_cast<float>(v(fields.rotation[3])));
        splat.opacity = sigmoid(v(fields.opacity));
        for (std::size_t c = 0; c < 3; ++c) {
            // The cloud interleaves the channels, so coefficient k of channel c goes to k · 3 + c,
            // and the first three slots hold the `f_dc_*` values.
            coefficients[c] = fields.dc ? static_cast<float>(v((*fields.dc)[c])) : 0.0f;
            // The higher coefficients are stored channel by channel.
            for (std::size_t k = 1; k < per_channel; ++k) {
                // The -1 is there because `f_rest_*` leaves out coefficient 0, which came from
                // `f_dc_*`.
                coefficients[k * 3 + c] = static_cast<float>(v(fields.rest[c * rest_per_channel + k - 1]));
            }
        }
        append_splat(cloud, splat, coefficients.data(), dropped);
    }
    warn_dropped(file, dropped, count);
    return cloud;
}

PlanarGaussian3d decode_binary(std::span<const std::byte> bytes, const PlyHeader& header, const Fields& fields, std::string_view file) {
    const std::size_t stride = header.stride();
    // Empty on 64-bit overflow, which is refused like a file that is too short. Bytes past the
    // last vertex are accepted, since other PLY elements may follow.
    const std::optional<std::uint64_t> end = records_end(header.payload, header.vertex_count, stride);
    if (!end || *end > bytes.size()) {
        refuse(file, fmt::format("it declares {} splats of {} bytes but holds {} bytes after its header", header.vertex_count, stride,
                                 bytes.size() - std::min(bytes.size(), header.payload)));
    }
    // Running sums of the property sizes: float, uchar, float gives 0, 4, 5.
    std::vector<std::size_t> offsets;
    std::size_t offset = 0;
    for (const PlyProperty& property : header.properties) {
        offsets.push_back(offset);
        offset += property.size;
    }
    return assemble(header, fields, file, [&](std::size_t i, std::vector<double>& values) {
        const std::byte* record = bytes.data() + header.payload + i * stride;
        for (std::size_t p = 0; p < values.size(); ++p) values[p] = binary_scalar(record + offsets[p], header.properties[p].type_name);
    });
}

/// Why vertex `vertex`'s `property`, at `at` of the text after the header
/// (byte `byte` of the file), is no number a double holds.
std::string ascii_fault(std::string_view text, std::size_t at, std::errc error, std::size_t vertex, std::string_view property, std::size_t byte) {
    // Leading space has been skipped by now, so standing at the end means that no value is left to
    // quote.
    if (at == text.size()) return fmt::format("vertex {} property `{}`: the text ends before its value", vertex, property);
    // The quoted word stops at 32 bytes, so that a long run without spaces cannot flood the
    // message.
    std::size_t end = at;
    while (end < text.size() && end - at < 32 && std::isspace(static_cast<unsigned char>(text[end])) == 0) ++end;
    const std::string_view word = text.substr(at, end - at);
    const std::string_view what = error == std::errc::result_out_of_range ? "is outside the range of a double" : "is not a number";
    return fmt::format("vertex {} property `{}` value {} at byte {} {}", vertex, property, vorrik_utils::format::quoted(word), byte, what);
}

PlanarGaussian3d decode_ascii(std::span<const std::byte> bytes, const PlyHeader& header, const Fields& fields, std::string_view file) {
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()) + header.payload, bytes.size() - header.payload);
    // Every value takes at least a digit and a separator: a count the text
    // cannot hold is refused before anything is reserved for it.
    const std::optional<std::uint64_t> values_needed = records_end(0, header.vertex_count, header.properties.size());
    // With offset 0, records_end is just an overflow-checked product. n values need at least 2n -
    // 1 bytes, and the test is slightly looser: 10 bytes let 6 values through, and the parser then
    // reports the one that is missing.
    if (!values_needed || *values_needed > text.size() / 2 + 1) {
        refuse(file, fmt::format("it declares {} splats but its text holds fewer values", header.vertex_count));
    }
    // Kept outside the callback so that it carries over between records. Line breaks count as
    // plain space, so a vertex need not sit on one line.
    std::size_t at = 0;
    return assemble(header, fields, file, [&](std::size_t i, std::vector<double>& values) {
        for (std::size_t p = 0; p < values.size(); ++p) {
            while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])) != 0) ++at;
            const char* first = text.data() + at;
            // from_chars does not skip leading space, hence the loop before it, and it ignores the
            // locale, so the decimal sign is a point everywhere.
            const auto [last, error] = std::from_chars(first, text.data() + text.size(), values[p]);
            // Adding the payload offset turns the position in the text into one in the whole file.
            if (error != std::errc()) refuse(file, ascii_fault(text, at, error, i, header.properties[p].name, header.payload + at));
            at += static_cast<std::size_t>(last - first);
        }
    });
}

}  // namespace

// Uses the same two steps as the decoder, so the degree is known from the header alone and agrees
// with the decoded cloud.
std::uint32_t ply_sh_degree(const PlyHeader& header) { return degree_of(rest_properties(header).size()); }

PlanarGaussian3d decode_ply_cloud(std::span<const std::byte> bytes, std::string_view file) {
    auto read = read_ply_header(bytes);
    if (auto* failure = std::get_if<std::string>(&read)) refuse(file, *failure);
    const PlyHeader& header = std::get<PlyHeader>(read);
    // Both readers take the payload's first byte as the start of vertex 0, so records of an
    // earlier element would be read as splats.
    if (header.vertex_not_first) refuse(file, "its vertex element must come first");
    const Fields fields = fields_of(header, file);
    if (header.format == "binary_little_endian") return decode_binary(bytes, header, fields, file);
    if (header.format == "ascii") return decode_ascii(bytes, header, fields, file);
    refuse(file, fmt::format("PLY format `{}` is not read (binary_little_endian or ascii)", header.format));
}

}  // namespace splat_render
