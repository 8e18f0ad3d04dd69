#include <zirivirid/gs_ibl_baker/ply_stats.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <bit>
#include <charconv>
#include <cstring>
#include <fstream>
#include <limits>
#include <optional>

namespace zirivirid::gs_ibl_baker::imp {
namespace {

constexpr std::string_view kEndHeader = "end_header";
constexpr std::array<std::string_view, 3> kAxes{"x", "y", "z"};

std::optional<std::size_t> scalar_size(std::string_view type) {
    if (type == "char" || type == "int8" || type == "uchar" || type == "uint8") return 1;
    if (type == "short" || type == "int16" || type == "ushort" || type == "uint16") return 2;
    if (type == "int" || type == "int32" || type == "uint" || type == "uint32" || type == "float" || type == "float32") return 4;
    if (type == "double" || type == "float64") return 8;
    return std::nullopt;
}

/// The first UTF-8 fault of `text`, or none.
std::optional<std::string> utf8_error(std::string_view text) {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = s[i];
        std::size_t extra = 0;
        std::uint32_t lowest = 0;
        if (c < 0x80) {
            ++i;
            continue;
        }
        if ((c & 0xE0) == 0xC0) {
            extra = 1;
            lowest = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            lowest = 0x800;
        } else if ((c & 0xF8) == 0xF0 && c <= 0xF4) {
            extra = 3;
            lowest = 0x10000;
        } else {
            return fmt::format("invalid utf-8 sequence of 1 bytes from index {}", i);
        }
        std::uint32_t code = c & (0x3F >> extra);
        for (std::size_t k = 1; k <= extra; ++k) {
            if (i + k >= text.size() || (s[i + k] & 0xC0) != 0x80) {
                if (i + k >= text.size()) return fmt::format("incomplete utf-8 byte sequence from index {}", i);
                return fmt::format("invalid utf-8 sequence of {} bytes from index {}", k, i);
            }
            code = (code << 6) | (s[i + k] & 0x3F);
        }
        if (code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            return fmt::format("invalid utf-8 sequence of 1 bytes from index {}", i);
        }
        i += extra + 1;
    }
    return std::nullopt;
}

std::vector<std::string_view> words_of(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && std::isspace(static_cast<unsigned char>(line[at])) != 0) ++at;
        const std::size_t start = at;
        while (at < line.size() && std::isspace(static_cast<unsigned char>(line[at])) == 0) ++at;
        if (at > start) words.push_back(line.substr(start, at - start));
    }
    return words;
}

std::optional<std::uint64_t> read_count(std::string_view word) {
    if (!word.empty() && word.front() == '+') word.remove_prefix(1);
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (error != std::errc() || end != word.data() + word.size() || word.empty()) return std::nullopt;
    return value;
}

template <class T>
T little_endian(std::span<const std::byte> bytes, std::size_t offset) {
    T value;
    std::memcpy(&value, bytes.data() + offset, sizeof(T));
    static_assert(std::endian::native == std::endian::little);
    return value;
}

}  // namespace

std::variant<std::pair<std::string, std::size_t>, std::string> property_offset(const std::vector<PlyProperty>& properties,
                                                                               std::string_view name) {
    std::size_t offset = 0;
    for (const PlyProperty& property : properties) {
        if (property.name == name) return std::pair{property.type_name, offset};
        offset += property.size;
    }
    return fmt::format("missing PLY property `{}`", name);
}

std::variant<float, std::string> read_scalar_f32(std::span<const std::byte> bytes, std::size_t offset, std::string_view type_name) {
    if (type_name == "float" || type_name == "float32") return little_endian<float>(bytes, offset);
    if (type_name == "double" || type_name == "float64") return static_cast<float>(little_endian<double>(bytes, offset));
    return fmt::format("PLY coordinate property must be float or double, got `{}`", type_name);
}

std::variant<PlyStats, std::string> PlyStats::read(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::vector<char> data;
    if (file) data.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    if (!file && !file.eof()) {
        return fmt::format("failed to read PLY {}: {}", path.string(), std::error_code(errno, std::generic_category()).message());
    }
    return read_bytes(std::as_bytes(std::span<const char>(data)));
}

std::variant<PlyStats, std::string> PlyStats::read_bytes(std::span<const std::byte> bytes) {
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    const std::size_t marker = text.find(kEndHeader);
    if (marker == std::string_view::npos) return std::string("missing PLY end_header");
    std::size_t payload = marker + kEndHeader.size();
    if (payload < text.size() && text[payload] == '\r') ++payload;
    if (payload < text.size() && text[payload] == '\n') ++payload;
    const std::string_view header = text.substr(0, marker);
    if (auto error = utf8_error(header)) return fmt::format("PLY header is not UTF-8: {}", *error);

    std::optional<std::string_view> format;
    std::optional<std::uint64_t> count;
    bool in_vertex = false;
    std::vector<PlyProperty> properties;
    std::size_t line_start = 0;
    while (line_start <= header.size()) {
        std::size_t line_end = header.find('\n', line_start);
        if (line_end == std::string_view::npos) line_end = header.size();
        std::string_view line = header.substr(line_start, line_end - line_start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        line_start = line_end + 1;
        const std::vector<std::string_view> words = words_of(line);
        if (words.empty()) continue;
        if (words[0] == "format") {
            format = words.size() > 1 ? std::optional(words[1]) : std::nullopt;
        } else if (words[0] == "element") {
            in_vertex = words.size() > 1 && words[1] == "vertex";
            if (in_vertex) count = words.size() > 2 ? read_count(words[2]) : std::nullopt;
        } else if (words[0] == "property" && in_vertex) {
            if (words.size() < 3) return std::string("invalid PLY property line");
            const std::optional<std::size_t> size = scalar_size(words[1]);
            if (!size) return fmt::format("unsupported PLY scalar type `{}`", words[1]);
            properties.push_back({std::string(words[2]), std::string(words[1]), *size});
        }
    }
    if (format != "binary_little_endian") return std::string("only binary_little_endian PLY stats are supported");
    if (!count) return std::string("missing PLY vertex count");
    if (*count == 0) return std::string("PLY contains no vertices");

    std::size_t stride = 0;
    for (const PlyProperty& property : properties) stride += property.size;
    std::array<std::pair<std::string, std::size_t>, 3> axes;
    for (int axis = 0; axis < 3; ++axis) {
        auto found = property_offset(properties, kAxes[axis]);
        if (auto* failure = std::get_if<std::string>(&found)) return std::move(*failure);
        axes[axis] = std::get<0>(std::move(found));
    }
    // In 64 bits with overflow checks: a huge declared count must not wrap
    // into a size that seems to fit.
    std::uint64_t vertex_bytes = 0, end = 0;
    if (__builtin_mul_overflow(static_cast<std::uint64_t>(stride), *count, &vertex_bytes) ||
        __builtin_add_overflow(static_cast<std::uint64_t>(payload), vertex_bytes, &end) || end > bytes.size()) {
        return std::string("PLY payload is shorter than the declared vertex data");
    }

    PlyStats stats;
    stats.min = Eigen::Vector3f::Constant(std::numeric_limits<float>::infinity());
    stats.max = Eigen::Vector3f::Constant(-std::numeric_limits<float>::infinity());
    stats.sum = Eigen::Vector3f::Zero();
    stats.count = *count;
    for (std::uint64_t i = 0; i < *count; ++i) {
        const std::size_t record = payload + static_cast<std::size_t>(i) * stride;
        for (int axis = 0; axis < 3; ++axis) {
            auto value = read_scalar_f32(bytes, record + axes[axis].second, axes[axis].first);
            if (auto* failure = std::get_if<std::string>(&value)) return std::move(*failure);
            const float v = std::get<float>(value);
            stats.min[axis] = std::min(stats.min[axis], v);
            stats.max[axis] = std::max(stats.max[axis], v);
            stats.sum[axis] += v;
        }
    }
    return stats;
}

}  // namespace zirivirid::gs_ibl_baker::imp
