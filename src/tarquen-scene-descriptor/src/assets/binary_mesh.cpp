/*
 * Decodes raw little-endian bytes into vectors of floats or triangles of vertex indices. The
 * public functions only choose element type, component count and the label used in errors; one
 * template does the work.
 */
#include "tarquen_scene_descriptor/assets/binary_mesh.hpp"

#include <fmt/format.h>

#include <bit>
#include <cstdint>

namespace tarquen_scene_descriptor::assets {
namespace {

// Building the value by shifts gives the same result on any host byte order and needs no aligned
// input: bytes 00 00 80 3F become 0x3F800000, which is 1.0 as a float.
std::uint32_t little_endian_u32(const char* bytes) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);
    return std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 | std::uint32_t{b[2]} << 16 | std::uint32_t{b[3]} << 24;
}

template <class Element, std::size_t N, class Component>
std::vector<Element> parse(std::string_view bytes, std::string_view kind) {
    constexpr std::size_t size = N * 4;
    // A Vec3 takes 12 bytes, so 24 bytes give two elements and 26 throw. Empty input gives an
    // empty list.
    if (bytes.size() % size != 0) {
        throw BinaryMeshError(
            fmt::format("invalid byte length {} for {} array (must be multiple of {})", bytes.size(), kind, size));
    }
    std::vector<Element> elements(bytes.size() / size);
    const char* at = bytes.data();
    for (Element& element : elements) {
        for (std::size_t c = 0; c < N; ++c, at += 4) element[c] = std::bit_cast<Component>(little_endian_u32(at));
    }
    return elements;
}

}  // namespace

std::vector<Eigen::Vector2f> parse_f32_vec2(std::string_view bytes) {
    return parse<Eigen::Vector2f, 2, float>(bytes, "Vec2");
}
std::vector<Eigen::Vector3f> parse_f32_vec3(std::string_view bytes) {
    return parse<Eigen::Vector3f, 3, float>(bytes, "Vec3");
}
std::vector<Eigen::Vector4f> parse_f32_vec4(std::string_view bytes) {
    return parse<Eigen::Vector4f, 4, float>(bytes, "Vec4");
}
std::vector<Triangle> parse_u32_vec3u(std::string_view bytes) {
    return parse<Triangle, 3, std::uint32_t>(bytes, "Vec3u");
}

}  // namespace tarquen_scene_descriptor::assets
