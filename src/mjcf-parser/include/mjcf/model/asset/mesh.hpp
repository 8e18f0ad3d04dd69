#pragma once

// The `<mesh>` asset: a triangle mesh from a file or from inline number
// lists, which stay text until they are parsed.

#include "mjcf/de_wrap/table.hpp"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace mjcf {

struct Mesh {
    std::optional<std::string> name;
    std::optional<std::string> class_;
    std::optional<std::string> file;
    std::optional<std::array<float, 3>> scale;
    std::optional<std::string> vertex;
    std::optional<std::string> texcoord;
    std::optional<std::string> normal;
    std::optional<std::string> face;
    std::optional<std::array<float, 3>> refpos;
    std::optional<std::array<float, 4>> refquat;
    std::optional<bool> acd;
    std::string info;

    bool operator==(const Mesh&) const = default;

    /// The inline lists as numbers, parsed anew at each call; unset when the
    /// text is. Throw `ParseError::InvalidModel` at an item that is no number.
    std::optional<std::vector<float>> parse_vertex() const;
    std::optional<std::vector<float>> parse_normal() const;
    std::optional<std::vector<float>> parse_texcoord() const;
    std::optional<std::vector<std::uint32_t>> parse_face() const;

    /// The name an unnamed mesh goes by. Throws "file is None {debug}" or
    /// "invalid file {}".
    std::string file_stem() const;
    /// Throws `ParseError::InvalidModel` with the first failing rule.
    void validate() const;
    /// The path's bytes as they are.
    void set_file(const std::filesystem::path& path);
};

constexpr auto mjcf_table(const Mesh*) noexcept {
    return de_wrap::table<Mesh>(
        "Mesh", MJCF_FIELD(Mesh, name, "@name"), de_wrap::field("@class", "class", &Mesh::class_),
        MJCF_FIELD(Mesh, file, "@file"), MJCF_FIELD(Mesh, scale, "@scale"), MJCF_FIELD(Mesh, vertex, "@vertex"),
        MJCF_FIELD(Mesh, texcoord, "@texcoord"), MJCF_FIELD(Mesh, normal, "@normal"), MJCF_FIELD(Mesh, face, "@face"),
        MJCF_FIELD(Mesh, refpos, "@refpos"), MJCF_FIELD(Mesh, refquat, "@refquat"), MJCF_FIELD(Mesh, acd, "@acd"),
        MJCF_FIELD(Mesh, info, "@__info"));
}

}  // namespace mjcf
