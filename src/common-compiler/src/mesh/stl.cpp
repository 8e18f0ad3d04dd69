/*
 * Reads binary and ASCII STL into one mesh with unshared vertices. read_stl_buf decides between
 * the two forms from the byte count and the leading word, trying ASCII first where both are
 * possible. Both readers feed faces to UnsharedMesh, whose finish validates the result. read_stl
 * adds the rule that a file must hold triangles, and read_stl_file adds reading from disk.
 */
#include "common_compiler/mesh/reader.hpp"

#include "formats.hpp"

#include <vorrik_utils/interrupt.hpp>
#include <vorrik_utils/path.hpp>

#include <fmt/format.h>

#include <charconv>
#include <cstring>
#include <string_view>

namespace common_compiler {

namespace {

// 80 header bytes followed by a 32-bit triangle count.
constexpr std::size_t kHeaderSize = 84;
// Twelve floats take 48 bytes; the last two bytes of each record are skipped.
constexpr std::size_t kFaceSize = 50;

struct Face {
    Eigen::Vector3f normal;
    std::array<Eigen::Vector3f, 3> corners;
};

// Appends faces unshared; normals are kept only when some face normal has
// x + y + z above 0.001.
class UnsharedMesh {
public:
    // The triangle list is created here even for zero faces, so push and the readers may
    // dereference it unchecked. The count is a reservation, not a limit.
    explicit UnsharedMesh(std::size_t faces) {
        mesh_.vertices.reserve(3 * faces);
        normals_.reserve(3 * faces);
        mesh_.triangles.emplace().reserve(faces);
    }

    void push(const Face& face) {
        // Each face gets three new vertices: after two faces this is 6, and the third face becomes
        // {6, 7, 8}.
        const auto first = static_cast<std::uint32_t>(mesh_.vertices.size());
        for (const Eigen::Vector3f& corner : face.corners) {
            mesh_.vertices.push_back(corner);
            normals_.push_back(face.normal);
        }
        mesh_.triangles->push_back({first, first + 1, first + 2});
        has_normal_ = has_normal_ || face.normal.x() + face.normal.y() + face.normal.z() > 0.001f;
    }

    // Empties the builder, so it is called last and on an rvalue. The name is set before
    // validation because validate_mesh quotes it in its errors.
    assets::MeshData finish() && {
        if (has_normal_) mesh_.normal = std::move(normals_);
        mesh_.name.assign(1, '0');
        mesh::validate_mesh(mesh_, "STL");
        return std::move(mesh_);
    }

private:
    assets::MeshData mesh_;
    std::vector<Eigen::Vector3f> normals_;
    bool has_normal_ = false;
};

Eigen::Vector3f read_vector(const std::uint8_t* data) {
    float xyz[3];
    // Copied bytewise because records are not float-aligned: the second one starts at 84 + 50 =
    // 134. The floats are taken in the host's byte order.
    std::memcpy(xyz, data, sizeof xyz);
    return {xyz[0], xyz[1], xyz[2]};
}

// Needs at least kHeaderSize bytes, which read_stl_buf makes sure of; otherwise reading the count
// would run past the end.
assets::MeshData read_binary(std::span<const std::uint8_t> bytes) {
    std::uint32_t count = 0;
    std::memcpy(&count, bytes.data() + 80, sizeof count);
    // Computed in 64 bits, since 50 times a large 32-bit count does not fit in 32.
    const std::uint64_t needed = kHeaderSize + std::uint64_t{kFaceSize} * count;
    // Checked before the reservation below, so that a false count can't ask for a huge buffer. Two
    // triangles need 84 + 2 * 50 = 184 bytes; extra bytes after them are accepted.
    if (needed > bytes.size()) {
        throw LoadError::parse(
            fmt::format("binary STL declares {} triangles ({} bytes) but holds {} bytes", count, needed, bytes.size()));
    }
    UnsharedMesh mesh(count);
    for (std::size_t k = 0; k < count; ++k) {
        vorrik_utils::check_interrupt_at(k);
        const std::uint8_t* face = bytes.data() + kHeaderSize + k * kFaceSize;
        // The normal lies at offset 0 and the corners at 12, 24 and 36, each vector being 12 bytes
        // long.
        mesh.push({read_vector(face), {read_vector(face + 12), read_vector(face + 24), read_vector(face + 36)}});
    }
    return std::move(mesh).finish();
}

// Whitespace-separated words with the line they start on.
class Words {
public:
    explicit Words(std::string_view text) : text_(text) {}

    // Returns an empty view at the end of the text. Newlines are counted only while skipping space
    // before a word, so line_ is the line of the word just returned, which is what fail reports.
    // The views point into the caller's text.
    std::string_view next() {
        while (pos_ < text_.size() && is_space(text_[pos_])) {
            if (text_[pos_] == '\n') ++line_;
            ++pos_;
        }
        const std::size_t start = pos_;
        while (pos_ < text_.size() && !is_space(text_[pos_])) ++pos_;
        return text_.substr(start, pos_ - start);
    }

    // Stops in front of the newline, so that next() still counts it.
    void skip_line() {
        while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
    }

    void expect(std::string_view word) {
        const std::string_view found = next();
        if (found != word) fail(fmt::format("expected `{}` but found `{}`", word, found));
    }

    float number() {
        std::string_view word = next();
        // std::from_chars accepts no leading plus sign.
        if (!word.empty() && word.front() == '+') word.remove_prefix(1);
        float value = 0.0f;
        const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
        // The whole word must be a number: "1.0x" fails, and so does the empty word at the end of
        // the text.
        if (error != std::errc() || end != word.data() + word.size()) fail(fmt::format("invalid number `{}`", word));
        return value;
    }

    Eigen::Vector3f vector() {
        // Named locals make the order in which the words are consumed plain.
        const float x = number();
        const float y = number();
        return {x, y, number()};
    }

    [[noreturn]] void fail(const std::string& what) const {
        throw LoadError::parse(fmt::format("ASCII STL line {}: {}", line_, what));
    }

private:
    static bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

    std::string_view text_;
    std::size_t pos_ = 0;
    std::size_t line_ = 1;
};

// Reads facets up to the first "endsolid" and ignores whatever follows. Structure words are
// matched exactly and in lower case.
assets::MeshData read_ascii(std::span<const std::uint8_t> bytes) {
    Words words(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    words.expect("solid");
    // The rest of the first line is a free name that may contain words such as "facet", so it is
    // dropped unread.
    words.skip_line();
    UnsharedMesh mesh(0);
    for (std::uint64_t faces = 0;; ++faces) {
        vorrik_utils::check_interrupt_at(faces);
        const std::string_view word = words.next();
        // The end of the text between facets is accepted like "endsolid"; inside a facet it makes
        // expect or number throw.
        if (word == "endsolid" || word.empty()) break;
        if (word != "facet") words.fail(fmt::format("expected `facet` but found `{}`", word));
        words.expect("normal");
        Face face{words.vector(), {}};
        words.expect("outer");
        words.expect("loop");
        for (Eigen::Vector3f& corner : face.corners) {
            words.expect("vertex");
            corner = words.vector();
        }
        words.expect("endloop");
        words.expect("endfacet");
        mesh.push(face);
    }
    return std::move(mesh).finish();
}

// Compares a prefix after leading blanks, so "solidX" passes here and then fails the whole-word
// test in read_ascii.
bool starts_with_solid(std::span<const std::uint8_t> bytes) {
    std::size_t i = 0;
    while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\r' || bytes[i] == '\n')) ++i;
    return bytes.size() - i >= 5 && std::memcmp(bytes.data() + i, "solid", 5) == 0;
}

/// A binary reading: the header's triangle count fits in the bytes.
bool fits_binary(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < kHeaderSize) return false;
    std::uint32_t count = 0;
    std::memcpy(&count, bytes.data() + 80, sizeof count);
    return kHeaderSize + std::uint64_t{kFaceSize} * count <= bytes.size();
}

}  // namespace

assets::MeshData read_stl_buf(std::span<const std::uint8_t> bytes) {
    // Binary files may also begin with "solid" (CAD tools write it into the
    // header): an exact binary size decides first.
    if (bytes.size() >= kHeaderSize) {
        std::uint32_t count = 0;
        std::memcpy(&count, bytes.data() + 80, sizeof count);
        // Twelve triangles, for example, take exactly 84 + 12 * 50 = 684 bytes. Any other length
        // leaves the choice to the checks below.
        if (kHeaderSize + std::uint64_t{kFaceSize} * count == bytes.size()) return read_binary(bytes);
    }
    if (starts_with_solid(bytes)) {
        try {
            assets::MeshData mesh = read_ascii(bytes);
            // An ASCII reading without triangles is doubtful, so it is kept only if the bytes
            // can't be binary either.
            if (!mesh.triangles->empty() || !fits_binary(bytes)) return mesh;
        } catch (const LoadError&) {
            // When no binary reading is possible, the ASCII error goes out with its line number.
            if (!fits_binary(bytes)) throw;
        }
        // A binary file whose header begins with "solid" and that carries
        // trailing bytes.
        return read_binary(bytes);
    }
    if (bytes.size() < kHeaderSize) {
        throw LoadError::parse(fmt::format("STL file of {} bytes is shorter than a binary STL header", bytes.size()));
    }
    return read_binary(bytes);
}

namespace mesh {

// read_stl_buf may return an empty mesh; the refusal happens here, where the file's name is known.
assets::MeshData read_stl(std::span<const std::uint8_t> bytes, std::string_view file) {
    assets::MeshData mesh = read_stl_buf(bytes);
    if (mesh.triangles->empty()) throw LoadError::parse(fmt::format("STL file {} holds no triangles", file));
    return mesh;
}

}  // namespace mesh

assets::MeshData read_stl_file(const std::filesystem::path& path) {
    try {
        return mesh::read_stl(read_to_buf(path), vorrik_utils::path::display(path));
    } catch (const vorrik_utils::path::PathError& e) {
        // Rewrapped so that callers meet I/O trouble as a LoadError, like parse trouble.
        throw LoadError(LoadError::IoError{e});
    }
}

}  // namespace common_compiler
