#pragma once

// Small fixed-size vectors and the mesh lists made of them, which besides a
// list of vectors take the packed binary form.

#include "record_reader.hpp"
#include "source.hpp"
#include "texts.hpp"

#include "tarquen_scene_descriptor/assets/binary_mesh.hpp"

#include <Eigen/Core>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>
#include <type_traits>
#include <vector>

namespace tarquen_scene_descriptor::io {
namespace detail {

template <class C>
C read_component(Source& source) {
    if constexpr (std::is_same_v<C, float>) {
        return to_f32(source.read_float("f32"));
    } else {
        return static_cast<std::uint32_t>(source.read_uint(0xffffffffu, "u32"));
    }
}

/// `n` components written as an array of numbers, or in MessagePack as a
/// bin of `n` bytes, one small number each.
template <class C>
void read_matrix(Source& source, C* out, std::size_t n) {
    constexpr std::string_view expected = "a matrix array";
    const Tag tag = source.peek();
    if (tag == Tag::Bin) {
        const std::string_view bytes = source.read_bin();
        if (bytes.size() != n) source.fail(texts::invalid_length(std::min(bytes.size(), n), expected));
        for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>(bytes[i]);
        return;
    }
    if (tag != Tag::Array) source.invalid_type(expected);
    const std::size_t count = source.begin_seq();
    for (std::size_t i = 0; i < n; ++i) {
        if (!source.seq_next(i, count)) source.fail(texts::invalid_length(i, expected));
        out[i] = read_component<C>(source);
    }
    if (source.seq_next(n, count)) {
        read_component<C>(source);
        source.fail(texts::invalid_length(n, expected));
    }
    source.end_seq(true, n, count);
}

/// The element kinds of mesh lists; no other type has a `name` here.
template <class V>
struct MeshElement {};
template <>
struct MeshElement<Eigen::Vector2f> {
    static constexpr std::string_view name = "Vec2";
    static auto parse(std::string_view bytes) { return assets::parse_f32_vec2(bytes); }
};
template <>
struct MeshElement<Eigen::Vector3f> {
    static constexpr std::string_view name = "Vec3";
    static auto parse(std::string_view bytes) { return assets::parse_f32_vec3(bytes); }
};
template <>
struct MeshElement<Eigen::Vector4f> {
    static constexpr std::string_view name = "Vec4";
    static auto parse(std::string_view bytes) { return assets::parse_f32_vec4(bytes); }
};
template <>
struct MeshElement<assets::Triangle> {
    static constexpr std::string_view name = "Vec3u";
    static auto parse(std::string_view bytes) { return assets::parse_u32_vec3u(bytes); }
};

template <class T>
struct mesh_list : std::false_type {};
template <class V>
struct mesh_list<std::vector<V>> : std::bool_constant<requires { MeshElement<V>::name; }> {};
template <class V>
struct mesh_list<std::optional<std::vector<V>>> : mesh_list<std::vector<V>> {};

template <class V>
void read_mesh_list(Source& source, std::vector<V>& out, std::string_view expected) {
    if (source.peek() == Tag::Bin) {
        try {
            out = MeshElement<V>::parse(source.read_bin());
        } catch (const assets::BinaryMeshError& e) {
            source.fail(e.what());
        }
        return;
    }
    // A MessagePack text value that is not UTF-8 is taken as packed bytes;
    // when they hold no whole number of elements the text error stands.
    if (source.peek() == Tag::Str) {
        if (const auto bytes = source.take_non_utf8_text()) {
            try {
                out = MeshElement<V>::parse(*bytes);
            } catch (const assets::BinaryMeshError&) {
                source.fail_utf8(*bytes);
            }
            return;
        }
    }
    if (source.peek() != Tag::Array) source.invalid_type(expected);
    out.clear();
    const std::size_t count = source.begin_seq();
    if (count != kUnknownCount) out.reserve(source.reservation(count, sizeof(V)));
    std::size_t i = 0;
    for (; source.seq_next(i, count); ++i) {
        V& element = out.emplace_back();
        read_matrix(source, element.data(), element.size());
    }
    source.end_seq(true, i, count);
}

}  // namespace detail

/// A list field of a record with `packed_arrays`.
template <class T>
concept MeshArrayField = detail::mesh_list<T>::value;

template <class V>
void read_mesh_array(Source& source, std::vector<V>& out) {
    static const std::string expected = "array of " + std::string(detail::MeshElement<V>::name) + " or binary bytes";
    detail::read_mesh_list(source, out, expected);
}

/// Null gives an absent list.
template <class V>
void read_mesh_array(Source& source, std::optional<std::vector<V>>& out) {
    static const std::string expected =
        "null, array of " + std::string(detail::MeshElement<V>::name) + ", or binary bytes";
    if (source.peek() == Tag::Nil) {
        source.take_nil();
        out.reset();
        return;
    }
    detail::read_mesh_list(source, out.emplace(), expected);
}

}  // namespace tarquen_scene_descriptor::io
