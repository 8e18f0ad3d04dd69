#pragma once

// A robot scene that uses every asset kind, with its asset files on disk:
// the fixture for the world tools that must keep references and file paths
// whole.

#include "world_builders.hpp"

#include <filesystem>
#include <string>

namespace asset_scene {

using namespace world_builders;
namespace fs = std::filesystem;

/// A fresh directory under the system's temporary directory, removed with
/// everything in it when the fixture ends.
class ScratchDirectory {
public:
    ScratchDirectory();
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    const fs::path& path() const { return path_; }

    /// Creates an empty file, with its directories, at `relative`.
    void touch(const fs::path& relative) const;

private:
    fs::path path_;
};

/// The robot "arm", read from robots/arm/arm.json under `root`: a base
/// link "base" (hinge "hinge") with a child "forearm" (ball joint "ball")
/// and its child "hand". The hand's geometries use a mesh file, an
/// in-memory mesh, a height-field file and the material "steel" (main and
/// layer textures); its site uses "paint"; a splat places "cloud"; its light
/// turns toward the hand and its camera tracks it. The base uses only the mesh "shell" and the
/// material "rust" with the texture "rust_tex". An actuator, a tendon,
/// sensors, an equality constraint and a collision pair refer to items.
World arm(const ScratchDirectory& root);

/// The scene "table", read from scenes/s.json under `root`, with a fixed
/// body whose base link "table" has the child "mount".
World table(const ScratchDirectory& root);

}  // namespace asset_scene
