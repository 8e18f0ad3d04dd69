#include "formats.hpp"

#include "common_compiler/mesh/reference_path.hpp"

#include <tarquen_scene_descriptor/visual/file_texture.hpp>
#include <vorrik_log/log.hpp>
#include <vorrik_utils/format.hpp>
#include <vorrik_utils/path.hpp>

#include <Eigen/LU>
#include <assimp/Importer.hpp>
#include <assimp/config.h>
#include <assimp/material.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <fmt/format.h>

#include <fstream>
#include <optional>
#include <utility>
#include <vector>

namespace common_compiler::mesh {

namespace {

/// The file a texture reference names, or none, with one warning, when it is
/// refused or cannot be read: a texture is for the eye, and losing it must
/// not cost the mesh.
std::optional<std::filesystem::path> texture_file(const std::string& reference, const std::filesystem::path& base_dir,
                                                  const std::string& file) {
    std::filesystem::path resolved;
    try {
        resolved = resolve_reference(reference, base_dir);
    } catch (const LoadError& e) {
        vorrik_log::warn("common_compiler::mesh", "texture `{}` of {} is not used: {}", reference, file, e.what());
        return std::nullopt;
    }
    std::error_code error;
    if (!std::filesystem::is_regular_file(resolved, error) || !std::ifstream(resolved, std::ios::binary).is_open()) {
        vorrik_log::warn("common_compiler::mesh", "texture file {} of {} cannot be read; the material keeps its colour",
                         vorrik_utils::path::display(resolved), file);
        return std::nullopt;
    }
    return resolved;
}

visual::Material render_material(const aiMaterial& source, const std::string& name) {
    visual::Material material;
    material.name = name;
    aiColor4D diffuse;
    if (source.Get(AI_MATKEY_COLOR_DIFFUSE, diffuse) == aiReturn_SUCCESS) {
        material.color.rgba = {diffuse.r, diffuse.g, diffuse.b, diffuse.a};
        const Eigen::Map<const Eigen::Array4f> rgba(material.color.rgba.data());
        if ((rgba < 0.0f).any() || (rgba > 1.0f).any() || !rgba.allFinite()) {
            throw LoadError::parse(fmt::format("material `{}` has a diffuse colour outside 0..1", name));
        }
    }
    aiString texture;
    if (source.GetTexture(aiTextureType_DIFFUSE, 0, &texture) == aiReturn_SUCCESS) {
        material.texture_name = std::string(texture.C_Str());
    }
    float reflectivity = 0.0f;
    if (source.Get(AI_MATKEY_REFLECTIVITY, reflectivity) == aiReturn_SUCCESS) material.reflectance = reflectivity;
    return material;
}

assets::MeshData to_mesh(const aiMesh& source) {
    assets::MeshData mesh;
    mesh.vertices.reserve(source.mNumVertices);
    for (unsigned i = 0; i < source.mNumVertices; ++i) {
        mesh.vertices.emplace_back(source.mVertices[i].x, source.mVertices[i].y, source.mVertices[i].z);
    }
    auto& triangles = mesh.triangles.emplace();
    for (unsigned f = 0; f < source.mNumFaces; ++f) {
        const aiFace& face = source.mFaces[f];
        if (face.mNumIndices == 3) triangles.push_back({face.mIndices[0], face.mIndices[1], face.mIndices[2]});
    }
    // One entry per vertex: of the texture-coordinate sets only the first
    // fits, the reader delivering every set at full vertex count.
    if (source.HasTextureCoords(0)) {
        auto& texcoord = mesh.texcoord.emplace();
        for (unsigned i = 0; i < source.mNumVertices; ++i) {
            texcoord.emplace_back(source.mTextureCoords[0][i].x, 1.0f - source.mTextureCoords[0][i].y);
        }
    }
    if (source.HasNormals()) {
        auto& normal = mesh.normal.emplace();
        for (unsigned i = 0; i < source.mNumVertices; ++i) {
            normal.emplace_back(source.mNormals[i].x, source.mNormals[i].y, source.mNormals[i].z);
        }
    }
    return mesh;
}

/// One use of a mesh by a node of the scene, with the node's transform from
/// the file's root.
struct Instance {
    unsigned mesh = 0;
    aiMatrix4x4 transform;
};

/// Every mesh use of the scene, depth first in file order, each with its
/// accumulated node transform. The reader turns a file to Y up (X_UP and
/// Z_UP files by a rotation of its root) and scales the root by the file's
/// unit; the root is turned on to Z up here, as the bodies that use the meshes
/// are, so a Z_UP file keeps its own axes. Walked without recursion, since a
/// file may nest nodes arbitrarily deep.
std::vector<Instance> instances(const aiScene& scene) {
    // Y up to Z up: (x, y, z) -> (x, -z, y).
    const aiMatrix4x4 z_up(1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1);
    std::vector<Instance> out;
    if (scene.mRootNode == nullptr) return out;
    std::vector<std::pair<const aiNode*, aiMatrix4x4>> stack{{scene.mRootNode, z_up * scene.mRootNode->mTransformation}};
    while (!stack.empty()) {
        const auto [node, transform] = stack.back();
        stack.pop_back();
        for (unsigned k = 0; k < node->mNumMeshes; ++k) out.push_back({node->mMeshes[k], transform});
        for (unsigned c = node->mNumChildren; c-- > 0;) {
            stack.emplace_back(node->mChildren[c], transform * node->mChildren[c]->mTransformation);
        }
    }
    return out;
}

/// Moves the mesh by `transform`: positions, normals by the inverse
/// transpose, and the winding reversed for a mirroring transform so that the
/// faces keep facing out.
void place(assets::MeshData& mesh, const aiMatrix4x4& transform) {
    if (transform.IsIdentity()) return;
    Eigen::Matrix4f m;
    for (unsigned r = 0; r < 4; ++r) {
        for (unsigned c = 0; c < 4; ++c) m(r, c) = transform[r][c];
    }
    const Eigen::Matrix3f linear = m.topLeftCorner<3, 3>();
    const Eigen::Vector3f offset = m.topRightCorner<3, 1>();
    for (Eigen::Vector3f& v : mesh.vertices) v = linear * v + offset;
    if (mesh.normal) {
        const Eigen::Matrix3f normal_map = linear.inverse().transpose();
        for (Eigen::Vector3f& n : *mesh.normal) n = (normal_map * n).normalized();
    }
    if (linear.determinant() < 0.0f && mesh.triangles) {
        for (assets::Triangle& t : *mesh.triangles) std::swap(t[1], t[2]);
    }
}

}  // namespace

InFileMeshSet read_dae(std::span<const std::uint8_t> bytes, const std::filesystem::path& path, const std::string& file) {
    const std::string quoted_path = vorrik_utils::format::quoted(file);
    check_dae(bytes, quoted_path);
    Assimp::Importer importer;
    // Meshes are named by their COLLADA name, not their id.
    importer.SetPropertyBool(AI_CONFIG_IMPORT_COLLADA_USE_COLLADA_NAMES, true);
    const aiScene* scene = importer.ReadFileFromMemory(bytes.data(), bytes.size(), aiProcess_Triangulate, "dae");
    if (scene == nullptr) throw LoadError::parse(fmt::format("{}: {}", quoted_path, importer.GetErrorString()));

    const std::filesystem::path base_dir = vorrik_utils::path::parent_path(path);
    const auto meshes = std::span(scene->mMeshes, scene->mNumMeshes);
    std::set<std::string> explicit_names;
    for (const aiMesh* mesh : meshes) {
        if (mesh->mNumVertices > 0 && mesh->mName.length > 0) explicit_names.insert(mesh->mName.C_Str());
    }
    InFileMeshSet set;
    set.file = file;
    std::set<std::string> used;
    std::set<std::string> lost_textures;
    for (const Instance& instance : instances(*scene)) {
        const std::size_t i = instance.mesh;
        if (i >= meshes.size()) throw LoadError::parse(fmt::format("a node names a missing mesh in dae file {}", quoted_path));
        const aiMesh& source = *meshes[i];
        if (source.mNumVertices == 0) continue;
        assets::MeshData mesh = to_mesh(source);
        place(mesh, instance.transform);
        std::string name = unique_in_file_path(source.mName.C_Str(), "mesh", i, used, explicit_names);
        mesh.name = name;
        validate_mesh(mesh, file);

        if (source.mMaterialIndex >= scene->mNumMaterials) {
            throw LoadError::parse(fmt::format("mesh `{}` names a missing material in dae file {}", name, quoted_path));
        }
        const aiMaterial& source_material = *scene->mMaterials[source.mMaterialIndex];
        const std::string material_name = source_material.GetName().C_Str();
        visual::Material material = render_material(source_material, material_name);
        if (material.texture_name && lost_textures.contains(*material.texture_name)) material.texture_name.reset();
        if (material.texture_name && !set.textures.contains(*material.texture_name)) {
            const std::string& texture_name = *material.texture_name;
            if (const auto source = texture_file(texture_name, base_dir, file)) {
                set.textures.insert_or_assign(texture_name, visual::file_texture(texture_name, *source, true));
            } else {
                lost_textures.insert(texture_name);
                material.texture_name.reset();
            }
        }
        set.materials.insert_or_assign(material_name, std::move(material));
        set.meshes.emplace_back(std::move(name), InFileMesh{std::move(mesh), material_name});
    }
    return set;
}

}  // namespace common_compiler::mesh
