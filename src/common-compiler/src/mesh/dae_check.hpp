#pragma once

// The checks of a COLLADA document that run before the COLLADA reader sees
// it; each throws `LoadError::Parse` after `quoted_path`.

#include "formats.hpp"

#include <pugixml.hpp>

#include <string>

namespace common_compiler::mesh {

/// The white space that separates the words of a COLLADA list.
inline bool is_list_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

/// Counts against the file's size, value arrays against their counts and
/// index lists against their primitives.
void check_dae_lists(pugi::xml_document& document, std::size_t file_bytes, const std::string& quoted_path);
/// Every accessor's offset + count × stride lies inside the array it reads.
void check_dae_accessors(const pugi::xml_document& document, const std::string& quoted_path);
/// Every link names an element of the file, the scene is one visual scene,
/// every sampler samples a surface, every image a texture uses names its
/// file, every source a mesh names resolves to an element of the right kind,
/// every index lies inside the source its input reads, and no id that a mesh
/// depends on is repeated (a repeated one that none does is a warning).
void check_dae_references(const pugi::xml_document& document, const std::string& quoted_path);

}  // namespace common_compiler::mesh
