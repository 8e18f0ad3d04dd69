#pragma once

// The offline bake: every mesh of an OBJ or STL file (or of every such file
// below a directory) decomposed, one part file per source file, and a report
// of what was done.

#include "rararerud_coacd/bake/output.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace rararerud_coacd::bake {

struct DecomposeOptions {
    std::string output = kDefaultOutput;
    double threshold = 0.1;
    std::int32_t max_convex_hull = 64;
    bool dry_run = false;
};

struct MeshReport {
    std::string name;
    std::vector<std::string> part_files;
    /// Empty on success.
    std::string skipped_reason;
    std::size_t part_count = 0;
};

struct FileReport {
    std::filesystem::path path;
    std::vector<MeshReport> meshes;
    /// Set when the file could not be read; `meshes` is then empty.
    std::optional<std::string> fatal_error;
};

struct DecomposeReport {
    std::vector<FileReport> files;
};

/// Throws `DecomposeError`.
DecomposeReport decompose_path(const std::filesystem::path& input, const DecomposeOptions& options);

/// Appends the ".obj" and ".stl" files below `directory`, following links
/// but entering each directory (by device and inode) once.
void collect_into(const std::filesystem::path& directory, std::vector<std::filesystem::path>& files);

}  // namespace rararerud_coacd::bake
