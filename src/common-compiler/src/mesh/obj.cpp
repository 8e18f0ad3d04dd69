/*
 * Reads OBJ text into a set of named meshes, one for each shape that has faces. read_obj checks
 * the numbers in the text, parses it with tinyobjloader and passes each shape through to_model,
 * which gives its corners a single shared index. obj_model_to_mesh then turns those flat arrays
 * into mesh data, which is validated before it joins the set.
 */
#include "formats.hpp"

#include <tiny_obj_loader.h>

#include <fmt/format.h>
#include <vorrik_utils/interrupt.hpp>

#include <map>
#include <tuple>

namespace common_compiler {

// Regroups flat arrays into vectors and triangles; an incomplete group at the end of an array is
// dropped. Texture coordinates and normals stay unset when the model has none, while triangles are
// set even if empty.
assets::MeshData obj_model_to_mesh(ObjModel model, std::string name) {
    assets::MeshData mesh;
    mesh.vertices.reserve(model.positions.size() / 3);
    // Written as i + 2 < size because size - 2 would wrap for an empty array.
    for (std::size_t i = 0; i + 2 < model.positions.size(); i += 3) {
        mesh.vertices.emplace_back(model.positions[i], model.positions[i + 1], model.positions[i + 2]);
    }
    auto& triangles = mesh.triangles.emplace();
    triangles.reserve(model.indices.size() / 3);
    for (std::size_t i = 0; i + 2 < model.indices.size(); i += 3) {
        triangles.push_back({model.indices[i], model.indices[i + 1], model.indices[i + 2]});
    }
    if (!model.texcoords.empty()) {
        auto& texcoord = mesh.texcoord.emplace();
        for (std::size_t i = 0; i + 1 < model.texcoords.size(); i += 2) {
            // Flips the vertical texture coordinate, so 0.25 becomes 0.75.
            texcoord.emplace_back(model.texcoords[i], 1.0f - model.texcoords[i + 1]);
        }
    }
    if (!model.normals.empty()) {
        auto& normal = mesh.normal.emplace();
        for (std::size_t i = 0; i + 2 < model.normals.size(); i += 3) {
            normal.emplace_back(model.normals[i], model.normals[i + 1], model.normals[i + 2]);
        }
    }
    mesh.name = std::move(name);
    return mesh;
}

namespace mesh {

namespace {

// Re-indexes one shape so that position, normal and texture coordinate share
// one index; corners that differ in any of them become distinct vertices.
// Normals and texture coordinates are kept only when every corner has one.
ObjModel to_model(const tinyobj::attrib_t& attrib, const tinyobj::shape_t& shape, const std::string& file) {
    const auto& corners = shape.mesh.indices;
    const auto check = [&](int index, std::size_t count, std::string_view what) {
        if (index < 0 || static_cast<std::size_t>(index) >= count) {
            throw LoadError::parse(
                fmt::format("OBJ {} index {} out of range for {} entries in {}", what, index, count, file));
        }
    };
    // Both flags must be settled over the whole shape before any vertex is built, since they
    // decide what the key of a vertex contains.
    bool all_normals = true;
    bool all_texcoords = true;
    for (const tinyobj::index_t& c : corners) {
        check(c.vertex_index, attrib.vertices.size() / 3, "vertex");
        if (c.normal_index >= 0) {
            check(c.normal_index, attrib.normals.size() / 3, "normal");
        } else {
            all_normals = false;
        }
        if (c.texcoord_index >= 0) {
            check(c.texcoord_index, attrib.texcoords.size() / 2, "texture coordinate");
        } else {
            all_texcoords = false;
        }
    }

    ObjModel model;
    model.name = shape.name;
    std::map<std::tuple<int, int, int>, std::uint32_t> index_of;
    std::vector<std::uint32_t> corner_index;
    corner_index.reserve(corners.size());
    for (const tinyobj::index_t& c : corners) {
        vorrik_utils::check_interrupt_at(corner_index.size());
        // An attribute that is being dropped becomes -1 for every corner, so corners that differ
        // only in it share one vertex.
        const int normal = all_normals ? c.normal_index : -1;
        const int texcoord = all_texcoords ? c.texcoord_index : -1;
        // The size is read before the insertion, so a new key gets the next free index, which is
        // also the position of the vertex appended below. Corners A, B, A give indices 0, 1, 0 and
        // two vertices.
        const auto [it, added] =
            index_of.try_emplace({c.vertex_index, normal, texcoord}, static_cast<std::uint32_t>(index_of.size()));
        if (added) {
            const auto v = static_cast<std::size_t>(c.vertex_index);
            const float* position = attrib.vertices.data() + 3 * v;
            model.positions.insert(model.positions.end(), position, position + 3);
            if (all_normals) {
                const auto n = static_cast<std::size_t>(normal);
                const float* normal_at = attrib.normals.data() + 3 * n;
                model.normals.insert(model.normals.end(), normal_at, normal_at + 3);
            }
            if (all_texcoords) {
                const auto t = static_cast<std::size_t>(texcoord);
                const float* texcoord_at = attrib.texcoords.data() + 2 * t;
                model.texcoords.insert(model.texcoords.end(), texcoord_at, texcoord_at + 2);
            }
        }
        corner_index.push_back(it->second);
    }
    // Faces left with more than three corners are fanned from their first.
    std::size_t first = 0;
    for (const unsigned char count : shape.mesh.num_face_vertices) {
        if (first + count > corner_index.size()) break;
        // A face with corners 0 to 3 gives the triangles (0, 1, 2) and (0, 2, 3). A face with
        // fewer than three corners gives none.
        for (std::size_t k = 1; k + 1 < count; ++k) {
            model.indices.insert(model.indices.end(),
                                 {corner_index[first], corner_index[first + k], corner_index[first + k + 1]});
        }
        first += count;
    }
    return model;
}

}  // namespace

InFileMeshSet read_obj(std::span<const std::uint8_t> bytes, const std::string& file) {
    tinyobj::ObjReaderConfig config;
    config.triangulate = true;
    config.vertex_color = false;
    tinyobj::ObjReader reader;
    const std::string text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // Runs before the parser, which would accept some malformed numbers without an error.
    check_obj_numbers(text, file);
    // Material libraries are not loaded: OBJ meshes carry no material.
    if (!reader.ParseFromString(text, "", config)) {
        throw LoadError::parse(reader.Error());
    }
    // These pointers refer to shapes owned by the reader, which must stay alive and must not parse
    // again while they are used.
    std::vector<const tinyobj::shape_t*> shapes;
    for (const tinyobj::shape_t& shape : reader.GetShapes()) {
        // Shapes without face corners, such as those holding only lines or points, are left out
        // and do not count towards the index used for naming.
        if (!shape.mesh.indices.empty()) shapes.push_back(&shape);
    }
    if (shapes.empty()) throw LoadError::parse(fmt::format("Empty OBJ file:{}", file));

    // Collected from every shape before naming starts, so the call for an early shape already
    // receives the names written on later ones.
    std::set<std::string> explicit_names;
    for (const auto* shape : shapes) {
        if (!shape->name.empty()) explicit_names.insert(shape->name);
    }
    InFileMeshSet set;
    set.file = file;
    std::set<std::string> used;
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        // All shapes draw on the same attribute arrays, but each gets its own vertices, holding
        // only what its corners use.
        ObjModel model = to_model(reader.GetAttrib(), *shapes[i], file);
        std::string name = unique_in_file_path(model.name, "model", i, used, explicit_names);
        // The name is copied here because it is moved into the set below as the key of the mesh.
        assets::MeshData data = obj_model_to_mesh(std::move(model), name);
        validate_mesh(data, file);
        set.meshes.emplace_back(std::move(name), InFileMesh{std::move(data), std::nullopt});
    }
    return set;
}

}  // namespace mesh

}  // namespace common_compiler
