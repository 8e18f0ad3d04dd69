/*
 * Builds small meshes as indexed triangle lists and turns them into STL, OBJ, COLLADA and glTF
 * contents in memory, as text or bytes. Triangle winding carries through: the STL and OBJ normals
 * are computed from it. glTF takes two steps: a JSON document and its binary buffer are made
 * together, then packed as text or GLB, with the meshopt variant compressing the buffer and
 * redirecting the views in between. Indices go unchecked, so they must stay below the position
 * count.
 */
#pragma once

// Small mesh files written in every format the reader takes, for tests.

#include <common_compiler/mesh/gltf_meshopt.hpp>
#include <common_compiler/mesh/reader.hpp>

#include <fmt/format.h>
#include <meshoptimizer.h>
#include <nlohmann/json.hpp>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace common_compiler::test {

struct TriangleSoup {
    std::vector<Eigen::Vector3f> positions;
    std::vector<assets::Triangle> triangles;
};

/// The unit cube [0, 1]^3, faces counter-clockwise seen from outside.
inline TriangleSoup unit_cube() {
    TriangleSoup cube;
    // The bits of i are the coordinates, bit 0 for x, bit 1 for y and bit 2 for z: corner 5
    // (binary 101) is (1, 0, 1). The triangle table relies on this numbering.
    for (int i = 0; i < 8; ++i) cube.positions.emplace_back(float(i & 1), float(i >> 1 & 1), float(i >> 2 & 1));
    // Two triangles per face. In {0, 2, 1} the edges (0, 1, 0) and (1, 0, 0) have the cross
    // product (0, 0, -1), which points out of the bottom.
    cube.triangles = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                      {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
    return cube;
}

// Crosses the two edges that leave the first corner, so swapping two corners flips the result. The
// triangle needs a non-zero area.
inline Eigen::Vector3f face_normal(const TriangleSoup& soup, const assets::Triangle& t) {
    const auto& p = soup.positions;
    return (p[t[1]] - p[t[0]]).cross(p[t[2]] - p[t[0]]).normalized();
}

inline Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

// Copies the value's memory as it lies, in the host's byte order, so T must be plain and packed,
// and its type sets the field's width. STL and glTF numbers are little-endian, which this yields
// on a little-endian host.
template <class T>
void append(Bytes& out, const T& value) {
    const auto* raw = reinterpret_cast<const std::uint8_t*>(&value);
    out.insert(out.end(), raw, raw + sizeof value);
}

// A header and count of 84 bytes, then 50 per triangle: 12 for the normal, 36 for the corners, 2
// for the last field. The cube takes 84 + 12 * 50 = 684 bytes.
inline Bytes stl_binary(const TriangleSoup& soup) {
    // Filled with 'x' so that the header does not begin with "solid", the word that opens an ASCII
    // STL.
    Bytes out(80, 'x');
    append(out, static_cast<std::uint32_t>(soup.triangles.size()));
    for (const assets::Triangle& t : soup.triangles) {
        const Eigen::Vector3f n = face_normal(soup, t);
        append(out, n);
        for (std::uint32_t i : t) append(out, soup.positions[i]);
        // The type matters: a bare 0 would append an int and shift the records that follow.
        append(out, std::uint16_t{0});
    }
    return out;
}

// Corners are written out per triangle, so sharing is lost: the cube's 8 positions become 36
// vertex lines.
inline std::string stl_ascii(const TriangleSoup& soup) {
    std::string out = "solid cube\n";
    for (const assets::Triangle& t : soup.triangles) {
        const Eigen::Vector3f n = face_normal(soup, t);
        out += fmt::format(" facet normal {} {} {}\n  outer loop\n", n.x(), n.y(), n.z());
        for (std::uint32_t i : t) {
            const auto& p = soup.positions[i];
            out += fmt::format("   vertex {} {} {}\n", p.x(), p.y(), p.z());
        }
        out += "  endloop\n endfacet\n";
    }
    return out + "endsolid cube\n";
}

/// With `normals`, one "vn" per face; with `groups`, two groups of faces.
inline std::string obj_text(const TriangleSoup& soup, bool normals, bool groups) {
    std::string out = "# cube\n";
    for (const auto& p : soup.positions) out += fmt::format("v {} {} {}\n", p.x(), p.y(), p.z());
    if (normals) {
        for (const assets::Triangle& t : soup.triangles) {
            const Eigen::Vector3f n = face_normal(soup, t);
            out += fmt::format("vn {} {} {}\n", n.x(), n.y(), n.z());
        }
    }
    for (std::size_t f = 0; f < soup.triangles.size(); ++f) {
        // For 12 faces the divisor is 6, so "parta" starts at face 0 and "partb" at face 6. With
        // `groups` the soup needs at least two triangles, or the divisor is zero.
        if (groups && f % (soup.triangles.size() / 2) == 0) out += fmt::format("g part{}\n", f == 0 ? "a" : "b");
        out += "f";
        for (std::uint32_t i : soup.triangles[f]) {
            // OBJ counts from 1, and "v//n" skips the texture coordinate: triangle {0, 2, 1} as
            // face 0 becomes "f 1//1 3//1 2//1".
            out += normals ? fmt::format(" {}//{}", i + 1, f + 1) : fmt::format(" {}", i + 1);
        }
        out += "\n";
    }
    return out;
}

/// The asset header and the visual scene of a COLLADA file of `dae_text`.
struct DaeScene {
    /// Metres per file unit.
    double meter = 1.0;
    std::string up_axis = "Z_UP";
    /// The <node> elements of the visual scene; each "$INSTANCE" becomes an
    /// instance of the geometry.
    std::string nodes = R"(<node id="node" name="node">$INSTANCE</node>)";
};

/// With `texture`, the mesh's material "wood" has that diffuse texture
/// file and a reflectivity of 0.25.
inline std::string dae_text(const TriangleSoup& soup, const std::optional<std::string>& texture = std::nullopt,
                            const DaeScene& scene = {}) {
    std::string positions;
    for (const auto& p : soup.positions) positions += fmt::format("{} {} {} ", p.x(), p.y(), p.z());
    std::string indices;
    for (const assets::Triangle& t : soup.triangles) indices += fmt::format("{} {} {} ", t[0], t[1], t[2]);
    // These three stay empty without a texture, and the file then has no material at all.
    std::string material_libraries;
    std::string binding;
    std::string material_symbol;
    if (texture) {
        // The diffuse colour reaches the image through ids: "samp" names "surf", which names
        // "tex", which holds the path. The path is inserted unescaped, so it must be valid XML
        // text.
        material_libraries = fmt::format(R"(
  <library_images><image id="tex" name="tex"><init_from>{}</init_from></image></library_images>
  <library_effects><effect id="fx"><profile_COMMON>
    <newparam sid="surf"><surface type="2D"><init_from>tex</init_from></surface></newparam>
    <newparam sid="samp"><sampler2D><source>surf</source></sampler2D></newparam>
    <technique sid="common"><phong>
      <diffuse><texture texture="samp" texcoord="uv"/></diffuse>
      <reflectivity><float>0.25</float></reflectivity>
    </phong></technique>
  </profile_COMMON></effect></library_effects>
  <library_materials><material id="mat" name="wood"><instance_effect url="#fx"/></material></library_materials>)",
                                         *texture);
        binding = R"(<bind_material><technique_common><instance_material symbol="wood_symbol" target="#mat"/></technique_common></bind_material>)";
        // The triangles name only a symbol, which the binding above maps to the material "mat";
        // both must spell it alike.
        material_symbol = R"( material="wood_symbol")";
    }
    const std::string instance = fmt::format(R"(<instance_geometry url="#cube-mesh">{}</instance_geometry>)", binding);
    std::string nodes = scene.nodes;
    constexpr std::string_view kInstance = "$INSTANCE";
    // The search resumes behind the inserted text, so several nodes can each instance the one
    // mesh.
    for (std::size_t at = nodes.find(kInstance); at != std::string::npos; at = nodes.find(kInstance, at + instance.size())) {
        nodes.replace(at, kInstance.size(), instance);
    }
    return fmt::format(R"(<?xml version="1.0" encoding="utf-8"?>
<COLLADA xmlns="http://www.collada.org/2005/11/COLLADASchema" version="1.4.1">
  <asset><unit name="unit" meter="{}"/><up_axis>{}</up_axis></asset>{}
  <library_geometries>
    <geometry id="cube-mesh" name="cube">
      <mesh>
        <source id="cube-positions">
          <float_array id="cube-positions-array" count="{}">{}</float_array>
          <technique_common>
            <accessor source="#cube-positions-array" count="{}" stride="3">
              <param name="X" type="float"/><param name="Y" type="float"/><param name="Z" type="float"/>
            </accessor>
          </technique_common>
        </source>
        <vertices id="cube-vertices"><input semantic="POSITION" source="#cube-positions"/></vertices>
        <triangles{} count="{}"><input semantic="VERTEX" source="#cube-vertices" offset="0"/><p>{}</p></triangles>
      </mesh>
    </geometry>
  </library_geometries>
  <library_visual_scenes>
    <visual_scene id="scene">{}</visual_scene>
  </library_visual_scenes>
  <scene><instance_visual_scene url="#scene"/></scene>
</COLLADA>
)",
                       scene.meter, scene.up_axis, material_libraries, 3 * soup.positions.size(), positions,
                       soup.positions.size(), material_symbol, soup.triangles.size(), indices, nodes);
}

inline std::string base64(const Bytes& bytes) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        std::uint32_t group = std::uint32_t{bytes[i]} << 16;
        if (i + 1 < bytes.size()) group |= std::uint32_t{bytes[i + 1]} << 8;
        if (i + 2 < bytes.size()) group |= bytes[i + 2];
        // n remaining bytes fill n + 1 characters and '=' pads the rest. The single byte 0x4D
        // gives the group 0x4D0000 and the indices 19 and 16, hence "TQ==".
        const std::size_t chars = std::min<std::size_t>(3, bytes.size() - i) + 1;
        for (std::size_t k = 0; k < 4; ++k) out += k < chars ? kAlphabet[group >> (18 - 6 * k) & 63] : '=';
    }
    return out;
}

/// A glTF document whose every primitive is `soup` (float positions, u32
/// indices) and its binary buffer.
struct Gltf {
    nlohmann::json document;
    Bytes binary;
};

// Positions come first, then indices, as the two buffer views state: 96 + 144 = 240 bytes for the
// cube.
inline Gltf gltf_of(const TriangleSoup& soup, int primitives = 1) {
    Gltf out;
    for (const auto& p : soup.positions) append(out.binary, p);
    // Relies on a triangle being three packed 32-bit indices, as does the cast in `meshopt_glb`.
    for (const assets::Triangle& t : soup.triangles) append(out.binary, t);
    const std::size_t position_bytes = 12 * soup.positions.size();
    out.document = {
        {"asset", {{"version", "2.0"}}},
        {"buffers", {{{"byteLength", out.binary.size()}}}},
        {"bufferViews",
         {{{"buffer", 0}, {"byteOffset", 0}, {"byteLength", position_bytes}},
          {{"buffer", 0}, {"byteOffset", position_bytes}, {"byteLength", out.binary.size() - position_bytes}}}},
        {"accessors",
         {{{"bufferView", 0}, {"componentType", 5126}, {"count", soup.positions.size()}, {"type", "VEC3"}},
          {{"bufferView", 1}, {"componentType", 5125}, {"count", 3 * soup.triangles.size()}, {"type", "SCALAR"}}}},
    };
    nlohmann::json list = nlohmann::json::array();
    // The primitives share the same two accessors, so more of them do not grow the buffer.
    for (int i = 0; i < primitives; ++i) list.push_back({{"attributes", {{"POSITION", 0}}}, {"indices", 1}});
    out.document["meshes"] = {{{"primitives", list}}};
    return out;
}

/// Text glTF with the buffer in a data URI.
inline Bytes gltf_text(Gltf gltf) {
    gltf.document["buffers"][0]["uri"] = "data:application/octet-stream;base64," + base64(gltf.binary);
    return bytes_of(gltf.document.dump());
}

// Buffer 0 has no uri here, which in a GLB makes the binary chunk its data.
inline Bytes glb(const Gltf& gltf) {
    const std::string text = gltf.document.dump();
    return build_glb(bytes_of(text), gltf.binary);
}

/// GLB whose position and index views are meshopt-compressed; the
/// uncompressed views point at a fallback buffer without data.
inline Bytes meshopt_glb(const TriangleSoup& soup) {
    Gltf gltf = gltf_of(soup);
    Bytes compressed(meshopt_encodeVertexBufferBound(soup.positions.size(), 12));
    const std::size_t vertex_bytes =
        meshopt_encodeVertexBuffer(compressed.data(), compressed.size(), soup.positions.data(), soup.positions.size(), 12);
    compressed.resize(vertex_bytes);
    const std::size_t index_count = 3 * soup.triangles.size();
    Bytes indices(meshopt_encodeIndexBufferBound(index_count, soup.positions.size()));
    indices.resize(meshopt_encodeIndexBuffer(indices.data(), indices.size(),
                                             reinterpret_cast<const unsigned*>(soup.triangles.data()), index_count));
    // Rounds up to a multiple of 4, as 97 becomes 100. `vertex_bytes` stays unpadded, because the
    // view declares the length of the encoded stream alone.
    const std::size_t index_offset = (compressed.size() + 3) & ~std::size_t{3};
    compressed.resize(index_offset);
    compressed.insert(compressed.end(), indices.begin(), indices.end());

    auto& views = gltf.document["bufferViews"];
    const auto compress = [&](nlohmann::json& view, std::size_t offset, std::size_t length, std::size_t stride,
                              std::size_t count, const char* mode) {
        // The view's own offset and length stay as `gltf_of` set them and now describe the decoded
        // layout in buffer 1, while the extension locates the compressed bytes in buffer 0.
        view["buffer"] = 1;
        view["extensions"]["EXT_meshopt_compression"] = {{"buffer", 0}, {"byteOffset", offset}, {"byteLength", length},
                                                         {"byteStride", stride}, {"count", count}, {"mode", mode}};
    };
    compress(views[0], 0, vertex_bytes, 12, soup.positions.size(), "ATTRIBUTES");
    compress(views[1], index_offset, indices.size(), 4, index_count, "TRIANGLES");
    // Must come before `gltf.binary` is replaced: the fallback's length is that of the
    // uncompressed data, 240 bytes for the cube.
    gltf.document["buffers"] = {{{"byteLength", compressed.size()}},
                                {{"byteLength", gltf.binary.size()},
                                 {"extensions", {{"EXT_meshopt_compression", {{"fallback", true}}}}}}};
    gltf.document["extensionsUsed"] = {"EXT_meshopt_compression"};
    // Required and not just used, since the fallback has no data for a reader that lacks the
    // extension.
    gltf.document["extensionsRequired"] = {"EXT_meshopt_compression"};
    gltf.binary = std::move(compressed);
    return glb(gltf);
}

}  // namespace common_compiler::test
