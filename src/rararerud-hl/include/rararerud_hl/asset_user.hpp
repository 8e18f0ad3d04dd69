#pragma once

// A mesh file that cannot be read, told with the geometry that uses it, so
// that the user knows which element of the scene file to look at.

#include <tarquen_scene_descriptor/multibody/link.hpp>
#include <vorrik_utils/error.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace rararerud_hl::asset {

/// The mesh asset `mesh` whose file cannot be read; the text is the reader's.
class MeshFileError : public vorrik_utils::Error {
public:
    MeshFileError(std::string mesh, std::string_view text) : vorrik_utils::Error(std::string(text)), mesh_(std::move(mesh)) {}

    const std::string& mesh() const noexcept { return mesh_; }

private:
    std::string mesh_;
};

/// The first geometry of `hierarchy` that uses the mesh asset `mesh`:
/// "geometry `foot` of link `leg`", "an unnamed geometry of link `leg`",
/// "world geometry `floor`"; none when no geometry does.
std::optional<std::string> mesh_user(const tarquen_scene_descriptor::multibody::Hierarchy& hierarchy,
                                     std::string_view mesh);

/// `failure`'s text with the mesh and its user: "{text}; mesh `{mesh}` is
/// used by {user}".
std::string with_mesh_user(const MeshFileError& failure, const tarquen_scene_descriptor::multibody::Hierarchy& hierarchy);

}  // namespace rararerud_hl::asset
