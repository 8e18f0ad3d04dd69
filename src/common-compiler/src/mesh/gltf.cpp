/*
 * Reads one glTF document, text or binary, and returns each of its triangle-list primitives as a
 * separate named mesh. The bytes first go through `transcode_if_compressed`, then tinygltf parses
 * them into a model, asking `ConfinedFiles` for whatever other files the document refers to.
 * `read_primitive` then builds a mesh from the accessors, and every accessor passes through
 * `accessor_view`, whose bounds checks the typed readers depend on. Failures surface as a
 * `LoadError`, and one bad triangle primitive fails the whole file.
 */
#include "formats.hpp"

#include "common_compiler/mesh/gltf_meshopt.hpp"
#include "common_compiler/mesh/reference_path.hpp"

#include <vorrik_utils/path.hpp>

#include <fmt/format.h>

// The reader is compiled here from its header: geometry only, no image
// decoding, no external image files.
#define TINYGLTF_IMPLEMENTATION
#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_EXTERNAL_IMAGE
#include <tiny_gltf.h>

#include <algorithm>
#include <cstring>
#include <string_view>

namespace common_compiler::mesh {

namespace {

// File access of the glTF reader, confined to the glTF file's directory. The
// reader is given an empty base directory so that it hands over each decoded
// URI unchanged; the first refusal or read failure is kept for the message.
struct ConfinedFiles {
    std::filesystem::path base_dir;
    std::optional<LoadError> refused;
    // Only whether this is set matters to `read_gltf`, which uses it to choose the buffer message;
    // the text itself reaches that message through `err` in `read`.
    std::optional<std::string> read_failure;

    // Resolves a reference against `base_dir`. A refusal is stored instead of thrown through the
    // library, and the empty string returned makes `exists` answer false; `read_gltf` throws the
    // stored error once the reader has returned.
    static std::string expand(const std::string& reference, void* self) {
        auto& files = *static_cast<ConfinedFiles*>(self);
        try {
            return resolve_reference(reference, files.base_dir).string();
        } catch (const LoadError& e) {
            if (!files.refused) files.refused = e;
            return {};
        }
    }

    // Accepts every non-empty path without looking at the disk, so a missing file fails in `read`,
    // where the cause is recorded.
    static bool exists(const std::string& path, void*) { return !path.empty(); }

    // `self` is the `ConfinedFiles` registered in `read_gltf`. A `PathError` becomes a false
    // return plus text in `err`, the form in which the library expects failures.
    static bool read(std::vector<unsigned char>* out, std::string* err, const std::string& path, void* self) {
        auto& files = *static_cast<ConfinedFiles*>(self);
        try {
            *out = read_to_buf(path);
            return true;
        } catch (const vorrik_utils::path::PathError& e) {
            if (!files.read_failure) files.read_failure = e.what();
            if (err) *err += e.what();
            return false;
        }
    }

    static bool write(std::string*, const std::string&, const std::vector<unsigned char>&, void*) { return false; }
};

// Images are never decoded: only geometry is read.
bool skip_image(tinygltf::Image*, const int, std::string*, std::string*, int, int, const unsigned char*, int, void*) {
    // True reports the image as loaded; false would make the reader reject a file over a texture
    // that no mesh needs.
    return true;
}

// A borrowed window on an accessor's bytes inside the model's buffer, valid only while the model
// lives unchanged. `data` is null when the accessor has no elements, so readers test it before
// dereferencing. `stride` is the distance in bytes between the starts of two elements.
struct AccessorView {
    const std::uint8_t* data = nullptr;
    std::size_t count = 0;
    std::size_t stride = 0;
    int component_type = 0;
    bool normalized = false;
};

// The accessor's elements, every byte checked to lie inside its buffer view
// and buffer before anything is read.
AccessorView accessor_view(const tinygltf::Model& model, int index, int type, const std::string& file) {
    // Always throws; the declared return type only lets the checks below be written as `return
    // fail(...)`.
    const auto fail = [&](std::string_view what) -> AccessorView {
        throw LoadError::parse(fmt::format("invalid accessor {}: {} at file {}", index, what, file));
    };
    if (index < 0 || static_cast<std::size_t>(index) >= model.accessors.size()) return fail("no such accessor");
    const tinygltf::Accessor& accessor = model.accessors[index];
    if (accessor.type != type) return fail("unexpected element type");
    if (accessor.sparse.isSparse) return fail("sparse accessors are not supported");
    // The library reports an unknown type as a negative size, so both results are tested as signed
    // values before the conversion to `std::size_t`.
    const int component_size = tinygltf::GetComponentSizeInBytes(static_cast<std::uint32_t>(accessor.componentType));
    const int components = tinygltf::GetNumComponentsInType(static_cast<std::uint32_t>(accessor.type));
    if (component_size <= 0 || components <= 0) return fail("unknown component type");
    const std::size_t element = static_cast<std::size_t>(component_size) * static_cast<std::size_t>(components);
    AccessorView out{nullptr, accessor.count, element, accessor.componentType, accessor.normalized};
    // Returning before the buffer view is looked up means an empty accessor needs none.
    if (accessor.count == 0) return out;
    if (accessor.bufferView < 0 || static_cast<std::size_t>(accessor.bufferView) >= model.bufferViews.size()) {
        return fail("missing buffer view");
    }
    const tinygltf::BufferView& view = model.bufferViews[accessor.bufferView];
    if (view.buffer < 0 || static_cast<std::size_t>(view.buffer) >= model.buffers.size()) return fail("missing buffer");
    const auto& buffer = model.buffers[view.buffer].data;
    // A stride of 0 means tightly packed elements, which leaves `out.stride` at the element size,
    // 12 bytes for three floats. A stride shorter than the element would make neighbours overlap.
    if (view.byteStride != 0) {
        if (view.byteStride < element) return fail("byte stride shorter than one element");
        out.stride = view.byteStride;
    }
    // The offset is compared first so that the subtraction cannot wrap; adding offset and length
    // instead could overflow and pass.
    if (view.byteOffset > buffer.size() || view.byteLength > buffer.size() - view.byteOffset) {
        return fail("buffer view out of its buffer");
    }
    // Each quantity is bounded by the view before it enters the arithmetic. The last element needs
    // only its own size, not a full stride: 3 elements of 12 bytes at stride 16 from offset 0 end
    // at 16 * 2 + 12 = 44, so a view of 44 bytes is enough and one of 43 is refused.
    if (accessor.count > view.byteLength || out.stride > view.byteLength || accessor.byteOffset > view.byteLength ||
        accessor.byteOffset + std::uint64_t{out.stride} * (accessor.count - 1) + element > view.byteLength) {
        return fail("elements run past the end of the buffer view");
    }
    out.data = buffer.data() + view.byteOffset + accessor.byteOffset;
    return out;
}

// Copies instead of casting the pointer, because offsets and strides come from the file and need
// not be aligned for `T`.
template <class T>
T load(const std::uint8_t* at) {
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

std::vector<Eigen::Vector3f> read_vec3(const tinygltf::Model& model, int index, const std::string& file) {
    const AccessorView view = accessor_view(model, index, TINYGLTF_TYPE_VEC3, file);
    if (view.component_type != TINYGLTF_COMPONENT_TYPE_FLOAT) {
        throw LoadError::parse(fmt::format("invalid accessor {}: expected float components at file {}", index, file));
    }
    std::vector<Eigen::Vector3f> out(view.count, Eigen::Vector3f::Zero());
    // Copies the 12 bytes of three floats per element and steps by the stride, so interleaved
    // attributes are skipped over.
    for (std::size_t i = 0; view.data && i < view.count; ++i) std::memcpy(out[i].data(), view.data + i * view.stride, 12);
    return out;
}

// Integer coordinates are scaled by the largest value of their type, so 255 as a byte and 65535 as
// a short both become 1.0. Floats are taken as they are and may lie outside 0 to 1.
std::vector<Eigen::Vector2f> read_texcoord(const tinygltf::Model& model, int index, const std::string& file) {
    const AccessorView view = accessor_view(model, index, TINYGLTF_TYPE_VEC2, file);
    std::vector<Eigen::Vector2f> out(view.count, Eigen::Vector2f::Zero());
    for (std::size_t i = 0; view.data && i < view.count; ++i) {
        const std::uint8_t* at = view.data + i * view.stride;
        for (int k = 0; k < 2; ++k) {
            switch (view.component_type) {
                case TINYGLTF_COMPONENT_TYPE_FLOAT: out[i][k] = load<float>(at + 4 * k); break;
                case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: out[i][k] = at[k] / 255.0f; break;
                case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: out[i][k] = load<std::uint16_t>(at + 2 * k) / 65535.0f; break;
                default:
                    throw LoadError::parse(
                        fmt::format("invalid accessor {}: unsupported texture coordinate type at file {}", index, file));
            }
        }
    }
    return out;
}

std::vector<assets::Triangle> read_triangles(const tinygltf::Model& model, int index, const std::string& file) {
    const AccessorView view = accessor_view(model, index, TINYGLTF_TYPE_SCALAR, file);
    // Widens each index type to 32 bits. It must only be called when `view.data` is set, which the
    // early return below ensures.
    const auto index_at = [&](std::size_t i) -> std::uint32_t {
        const std::uint8_t* at = view.data + i * view.stride;
        switch (view.component_type) {
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return *at;
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: return load<std::uint16_t>(at);
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: return load<std::uint32_t>(at);
            default: throw LoadError::parse(fmt::format("invalid accessor {}: unsupported index type at file {}", index, file));
        }
    };
    std::vector<assets::Triangle> out;
    if (!view.data) return out;
    out.reserve(view.count / 3);
    // Takes whole groups of three; with 7 indices it yields two triangles and ignores the last
    // index. Indices are not compared with the vertex count here, which is left to
    // `validate_mesh`.
    for (std::size_t i = 0; i + 2 < view.count; i += 3) out.push_back({index_at(i), index_at(i + 1), index_at(i + 2)});
    return out;
}

// `m` and `p` serve only to locate the primitive in messages. Absent positions or indices raise a
// compile error, while malformed data raises a parse error.
assets::MeshData read_primitive(const tinygltf::Model& model, const tinygltf::Primitive& primitive, std::size_t m,
                                std::size_t p, const std::string& file) {
    // Gives -1 for an absent attribute, so a negative result means "not there"; an index too large
    // is caught later by `accessor_view`.
    const auto attribute = [&](const char* name) {
        const auto it = primitive.attributes.find(name);
        return it == primitive.attributes.end() ? -1 : it->second;
    };
    const int positions = attribute("POSITION");
    if (positions < 0) {
        throw LoadError::compile(fmt::format("missing positions at file {} mesh {} primitive {}", file, m, p));
    }
    if (primitive.indices < 0) {
        throw LoadError::compile(fmt::format("missing indices at file {} mesh {} primitive {}", file, m, p));
    }
    assets::MeshData mesh;
    mesh.vertices = read_vec3(model, positions, file);
    mesh.triangles = read_triangles(model, primitive.indices, file);
    // Optional attributes are matched to positions by index, so their counts must be equal.
    const auto per_vertex = [&](std::size_t count, std::string_view what) {
        if (count != mesh.vertices.size()) {
            throw LoadError::parse(fmt::format("{} count {} differs from position count {} at file {} mesh {} primitive {}",
                                               what, count, mesh.vertices.size(), file, m, p));
        }
    };
    if (const int texcoord = attribute("TEXCOORD_0"); texcoord >= 0) {
        mesh.texcoord = read_texcoord(model, texcoord, file);
        per_vertex(mesh.texcoord->size(), "texture coordinate");
    }
    if (const int normal = attribute("NORMAL"); normal >= 0) {
        mesh.normal = read_vec3(model, normal, file);
        per_vertex(mesh.normal->size(), "normal");
    }
    // Comes last because it needs both the vertices and the triangles filled in.
    validate_mesh(mesh, file);
    return mesh;
}

/// The texts with which the glTF reader reports a buffer it could not load:
/// data that does not decode or whose size differs from its `byteLength`.
bool is_buffer_failure(std::string_view error) {
    // Matched as substrings of the library's own wording, so a tinygltf update that rewords them
    // would turn these failures into the "invalid content" message.
    constexpr std::string_view marks[] = {"in Buffer", "File size mismatch", "Invalid `byteLength'",
                                          "Invalid binary data in `Buffer'", "glTF file buffer"};
    return std::ranges::any_of(marks, [&](std::string_view mark) { return error.find(mark) != std::string_view::npos; });
}

}  // namespace

InFileMeshSet read_gltf(std::span<const std::uint8_t> bytes, const std::filesystem::path& path, const std::string& file) {
    const std::optional<Bytes> transcoded = transcode_if_compressed(bytes, path);
    // `bytes` now points into `transcoded`, which must therefore outlive the parsing below.
    if (transcoded) bytes = *transcoded;

    ConfinedFiles files{vorrik_utils::path::parent_path(path), std::nullopt, std::nullopt};
    tinygltf::TinyGLTF reader;
    reader.SetFsCallbacks({&ConfinedFiles::exists, &ConfinedFiles::expand, &ConfinedFiles::read, &ConfinedFiles::write, &files});
    reader.SetImageLoader(&skip_image, nullptr);
    tinygltf::Model model;
    std::string error;
    std::string warning;
    // The format is told by the leading magic, not by the file extension; the size test keeps the
    // comparison from reading past a shorter input.
    const bool binary = bytes.size() >= 4 && std::memcmp(bytes.data(), "glTF", 4) == 0;
    // The reader takes its length as `unsigned int`, so a larger size would be cut short by the
    // cast below.
    if (bytes.size() > std::numeric_limits<unsigned int>::max()) {
        throw LoadError::parse(fmt::format("invalid content: <file too large> at file {}", file));
    }
    const auto size = static_cast<unsigned int>(bytes.size());
    const bool loaded = binary ? reader.LoadBinaryFromMemory(&model, &error, &warning, bytes.data(), size, "")
                               : reader.LoadASCIIFromString(&model, &error, &warning,
                                                            reinterpret_cast<const char*>(bytes.data()), size, "");
    // Checked before `loaded`, so a refused reference is reported with its own reason and fails
    // the file even if the reader carried on without it.
    if (files.refused) throw *files.refused;
    if (!loaded) {
        if (files.read_failure || is_buffer_failure(error)) {
            throw LoadError::parse(fmt::format("can't import buffer: <{}> at file {}", error, file));
        }
        throw LoadError::parse(fmt::format("invalid content: <{}> at file {}", error, file));
    }

    InFileMeshSet set;
    set.file = file;
    for (std::size_t m = 0; m < model.meshes.size(); ++m) {
        const auto& primitives = model.meshes[m].primitives;
        for (std::size_t p = 0; p < primitives.size(); ++p) {
            // Other modes are skipped but still counted in `p`, so names keep the file's
            // numbering: if mesh 0 holds lines and then triangles, the only entry is "0/1". A file
            // with no triangle primitives gives an empty set, not an error.
            if (primitives[p].mode != TINYGLTF_MODE_TRIANGLES) continue;
            set.meshes.emplace_back(fmt::format("{}/{}", m, p),
                                    InFileMesh{read_primitive(model, primitives[p], m, p, file), std::nullopt});
        }
    }
    return set;
}

}  // namespace common_compiler::mesh
