#pragma once

// Plain records of the meshes, materials and textures the readers produce.
// Texture coordinates have their origin at the top left of the image.

#include <Eigen/Dense>

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace common_compiler {

using Triangle = std::array<std::uint32_t, 3>;

struct MeshData {
    std::vector<Eigen::Vector3f> vertices;
    /// Absent: consecutive vertex triples form the triangles.
    std::optional<std::vector<Triangle>> triangles;
    std::optional<std::vector<Eigen::Vector2f>> texcoord;
    std::optional<std::vector<Eigen::Vector3f>> normal;
    std::optional<std::vector<Eigen::Vector4f>> tangents;
    std::string name;
};

/// The render-material fields the mesh reader sets.
struct Material {
    std::string name;
    Eigen::Vector4f color{0.5f, 0.5f, 0.5f, 1.0f};
    std::optional<std::string> texture_name;
    float reflectance = 0.0f;
};

enum class TextureType { D2 };
enum class ColorSpace { Srgb };

/// A 2-D texture read from a file.
struct Texture {
    std::string name;
    std::filesystem::path source;
    TextureType type_ = TextureType::D2;
    ColorSpace color_space = ColorSpace::Srgb;
    bool gen_mipmaps = true;
    bool compress = false;
};

}  // namespace common_compiler
