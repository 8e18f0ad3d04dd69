#pragma once

// The per-format readers behind `VorrikMeshLoader::read_buf`; `file` is the
// path's display form used in messages.

#include "common_compiler/mesh/reader.hpp"

namespace common_compiler::mesh {

/// `read_stl_buf`, refusing a mesh without triangles with
/// `LoadError::Parse` naming `file`.
assets::MeshData read_stl(std::span<const std::uint8_t> bytes, std::string_view file);
/// Refuses, with `LoadError::Parse` naming the line and `file`, a word of a
/// vertex line that is no number and a face index that is no whole number
/// of 32 bits: the OBJ reader would read them as 0 or wrap them.
void check_obj_numbers(std::string_view text, const std::string& file);
InFileMeshSet read_obj(std::span<const std::uint8_t> bytes, const std::string& file);
InFileMeshSet read_dae(std::span<const std::uint8_t> bytes, const std::filesystem::path& path, const std::string& file);
/// Refuses, with `LoadError::Parse` after `quoted_path`, a COLLADA document
/// that is no XML or that the COLLADA reader would loop on, read through a
/// null pointer for, allocate a declared count for, or lose memory on.
void check_dae(std::span<const std::uint8_t> bytes, const std::string& quoted_path);
InFileMeshSet read_gltf(std::span<const std::uint8_t> bytes, const std::filesystem::path& path, const std::string& file);

/// Refuses non-finite positions and triangle indices past the vertex count
/// with `LoadError::Parse` naming `file`.
void validate_mesh(const assets::MeshData& mesh, std::string_view file);

}  // namespace common_compiler::mesh
