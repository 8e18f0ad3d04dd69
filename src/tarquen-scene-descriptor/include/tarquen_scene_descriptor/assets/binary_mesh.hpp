#pragma once

// The packed form of mesh lists: the raw little-endian 32-bit components of
// every element back to back, with no header, count or padding.

#include "tarquen_scene_descriptor/assets/mesh_data.hpp"
#include "vorrik_utils/error.hpp"

#include <Eigen/Core>

#include <string_view>
#include <vector>

namespace tarquen_scene_descriptor::assets {

/// "invalid byte length {} for Vec3 array (must be multiple of {})".
class BinaryMeshError : public vorrik_utils::Error {
public:
    using Error::Error;
};

std::vector<Eigen::Vector2f> parse_f32_vec2(std::string_view bytes);
std::vector<Eigen::Vector3f> parse_f32_vec3(std::string_view bytes);
std::vector<Eigen::Vector4f> parse_f32_vec4(std::string_view bytes);
std::vector<Triangle> parse_u32_vec3u(std::string_view bytes);

}  // namespace tarquen_scene_descriptor::assets
