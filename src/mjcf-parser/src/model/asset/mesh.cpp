/*
 * Parses the number lists a mesh carries as text and checks that they fit together. The parse
 * methods work from the text on each call and store nothing, so a caller needing a list twice
 * should keep the result. Validation throws at the first rule broken, and each count is checked
 * before later rules rely on it.
 */
#include "mjcf/model/asset/mesh.hpp"

#include "mjcf/debug.hpp"
#include "mjcf/error.hpp"
#include "mjcf/file_name.hpp"
#include "mjcf/utils.hpp"

#include <fmt/format.h>

namespace mjcf {
namespace {

template <class T>
std::optional<std::vector<T>> parsed(const std::optional<std::string>& text) {
    // No attribute gives no list, which stays distinct from a list that was given.
    if (!text) return std::nullopt;
    return utils::parse_vec<T>(*text);
}

[[noreturn]] void fail(std::string message) { throw ParseError::invalid_model(std::move(message)); }

}  // namespace

std::optional<std::vector<float>> Mesh::parse_vertex() const { return parsed<float>(vertex); }
std::optional<std::vector<float>> Mesh::parse_normal() const { return parsed<float>(normal); }
std::optional<std::vector<float>> Mesh::parse_texcoord() const { return parsed<float>(texcoord); }
std::optional<std::vector<std::uint32_t>> Mesh::parse_face() const { return parsed<std::uint32_t>(face); }

std::string Mesh::file_stem() const {
    // Unlike the name_or_stem() of other assets, this does not fall back to a name: a mesh without
    // a file throws.
    if (!file) fail(fmt::format("file is None {}", debug_value(*this)));
    return stem_or_error(*file);
}

void Mesh::validate() const {
    if (!name && !file) fail(fmt::format("name or file should be set {}", info));
    if (!vertex && !normal && !face) {
        // Without inline vertices, normals or faces, setting both file and texcoord fails, and so
        // does setting neither.
        if (file.has_value() == texcoord.has_value())
            fail(fmt::format("file or vertex datas, only one should be set {}", info));
        return;
    }
    if (file) fail(fmt::format("file or vertex datas, only one should be set {}", info));
    if (!vertex) return;

    const std::vector<float> vertices = *parse_vertex();
    const std::size_t n = vertices.size();
    if (n % 3 != 0) fail(fmt::format(" Vertex length:{} should be multiple of 3 {}", n, info));
    const std::size_t nvertex = n / 3;
    // Four points are the fewest that can enclose a volume, so at least 12 numbers are needed.
    if (nvertex < 4) fail(fmt::format("Vertex length:{} should be at least 4 {}", nvertex, info));
    if (texcoord) {
        const std::vector<float> coords = *parse_texcoord();
        // Each vertex takes two coordinates: 4 vertices need 8 numbers.
        if (coords.size() != 2 * nvertex)
            fail(fmt::format("Texcoord length:{} should be multiple of 6*nvertex:{} {}", coords.size(), nvertex, info));
        for (const float value : coords)
            if (!(value >= 0.0f && value <= 1.0f)) fail(fmt::format(" texcoord value should in [0,1]  {}", info));
    }
    if (normal) {
        // The dereference holds because normal is set, and parsed() returns a list for any text
        // given.
        const std::size_t count = parse_normal()->size();
        if (count != n) fail(fmt::format("Normal length:{} is not equal to vertex length:{} {}", count, n, info));
    }
    if (face) {
        const std::vector<std::uint32_t> indices = *parse_face();
        if (indices.size() % 3 != 0) fail(fmt::format("Face length:{} should be multiple of 3 {}", indices.size(), info));
        // Indices count from zero, so 4 vertices allow 0 to 3; being unsigned, they need no lower
        // bound check.
        for (const std::uint32_t index : indices)
            if (index >= nvertex) fail(fmt::format("Face index should be less than nvertex:{} {}", nvertex, info));
    }
}

void Mesh::set_file(const std::filesystem::path& path) { file = path.native(); }

}  // namespace mjcf
