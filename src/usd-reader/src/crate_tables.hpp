#pragma once

// The structural sections of one crate file, read and checked: tokens,
// strings, fields, field sets, the path tree and the specs.

#include "crate_io.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace usd_reader::crate {

enum class PathKind : std::uint8_t { Unset, Root, Prim, Property, VariantSelection, Other };

struct PathNode {
    std::uint32_t parent = 0;
    std::uint32_t element = 0;  // token index
    PathKind kind = PathKind::Unset;
};

struct Field {
    std::uint32_t token = 0;
    std::uint64_t rep = 0;
};

struct Spec {
    std::uint32_t path = 0;
    std::uint32_t field_set = 0;  // index of the set's first field index
    std::uint32_t type = 0;
};

/// Spec types of the crate format.
enum class SpecType : std::uint32_t {
    Attribute = 1, Connection = 2, Expression = 3, Mapper = 4, MapperArg = 5, Prim = 6, PseudoRoot = 7,
    Relationship = 8, RelationshipTarget = 9, Variant = 10, VariantSet = 11,
};

struct Tables {
    Version version;
    std::vector<std::string> tokens;
    std::vector<std::uint32_t> strings;  // token indexes
    std::vector<Field> fields;
    std::vector<std::uint32_t> field_sets;  // field indexes, each set ended by ~0
    std::vector<PathNode> paths;
    std::vector<Spec> specs;

    /// The path's text ("/A/B.c", "/A{v=x}B"); empty for an unset path.
    std::string path_text(std::uint32_t path) const;
    const std::string& token(std::uint32_t index) const { return tokens[index]; }
};

/// Reads the bootstrap, the table of contents and the six sections.
Tables read_tables(const Source& source);

}  // namespace usd_reader::crate
