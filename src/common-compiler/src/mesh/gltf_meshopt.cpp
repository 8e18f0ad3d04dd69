/*
 * Rewrites a glTF or GLB asset that uses meshopt compression as a plain GLB with one embedded
 * buffer. transcode_if_compressed drives the work: it probes the JSON, loads the source buffers,
 * turns every buffer view into uncompressed bytes and appends them to one binary block, then
 * points the JSON at that block. View order is kept, so indices that refer to buffer views
 * elsewhere in the document stay valid. An asset that does not list the extension yields nullopt
 * before any buffer is loaded. Errors about a single view are thrown as plain errors and gain the
 * view's index in the driver.
 */
#include "common_compiler/mesh/gltf_meshopt.hpp"

#include "common_compiler/mesh/reference_path.hpp"

#include "base64.hpp"

#include <vorrik_utils/path.hpp>

#include <fmt/format.h>
#include <meshoptimizer.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstring>
#include <limits>
#include <string_view>

namespace common_compiler {

namespace {

using nlohmann::json;
constexpr std::string_view kExtension = "EXT_meshopt_compression";
constexpr std::uint32_t kMagic = 0x46546C67;
constexpr std::uint32_t kJsonChunk = 0x4E4F534A;
constexpr std::uint32_t kBinChunk = 0x004E4942;
// No meshopt codec packs more than 64 decoded bytes into one encoded byte
// (two header bits per 16-byte group of the vertex codec).
constexpr std::uint64_t kMaxDecodeRatio = 64;
// The GLB header holds 32-bit lengths.
constexpr std::uint64_t kMaxGlbBinary = std::numeric_limits<std::uint32_t>::max() - (1u << 20);

// Copies with memcpy because the offset need not be aligned for a 32-bit read. There is no bounds
// check, so the caller must know that four bytes exist at the offset.
std::uint32_t read_u32(std::span<const std::uint8_t> bytes, std::size_t offset) {
    std::uint32_t value = 0;
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

void write_u32(Bytes& out, std::uint32_t value) {
    const auto* raw = reinterpret_cast<const std::uint8_t*>(&value);
    out.insert(out.end(), raw, raw + 4);
}

bool contains(std::span<const std::uint8_t> bytes, std::string_view text) {
    const auto* begin = reinterpret_cast<const char*>(bytes.data());
    return std::string_view(begin, bytes.size()).find(text) != std::string_view::npos;
}

// Both spans point into the input bytes and own nothing, so the input must outlive them. An unset
// binary means that no BIN chunk was found, which differs from a BIN chunk of length zero.
struct GlbChunks {
    std::span<const std::uint8_t> json;
    std::optional<std::span<const std::uint8_t>> binary;
};

// Expects the caller to have matched the magic number already, since it is not tested here. The
// lambda throws, so each check guards the reads that follow it.
GlbChunks split_glb(std::span<const std::uint8_t> bytes) {
    const auto fail = [](std::string_view what) {
        throw LoadError::parse(fmt::format("invalid GLB while probing meshopt: <{}>", what));
    };
    // The 20 bytes are the 12-byte file header plus the 8-byte header of the first chunk, which
    // covers every fixed offset read below.
    if (bytes.size() < 20) fail("file shorter than the GLB header");
    if (read_u32(bytes, 4) != 2) fail("unsupported GLB version");
    // Lengths are widened to 64 bits so that sums such as 20 + json_length cannot wrap. A declared
    // total below the file size is accepted, and later checks then use the total as the end.
    const std::uint64_t total = read_u32(bytes, 8);
    if (total > bytes.size() || total < 20) fail("GLB length does not match the file");
    const std::uint64_t json_length = read_u32(bytes, 12);
    if (read_u32(bytes, 16) != kJsonChunk) fail("first GLB chunk is not JSON");
    if (20 + json_length > total) fail("JSON chunk runs past the end of the file");
    GlbChunks chunks{bytes.subspan(20, json_length), std::nullopt};
    // Chunks start on 4-byte boundaries, so the JSON length is rounded up: a length of 5 puts the
    // next chunk at 20 + 8 = 28.
    const std::uint64_t next = 20 + ((json_length + 3) & ~std::uint64_t{3});
    // Too little room for another chunk header, or a second chunk of another type, is not an
    // error; binary just stays unset.
    if (next + 8 <= total && read_u32(bytes, next + 4) == kBinChunk) {
        const std::uint64_t bin_length = read_u32(bytes, next);
        if (next + 8 + bin_length > total) fail("BIN chunk runs past the end of the file");
        chunks.binary = bytes.subspan(next + 8, bin_length);
    }
    return chunks;
}

bool lists_extension(const json& document, const char* key) {
    const auto it = document.find(key);
    if (it == document.end() || !it->is_array()) return false;
    return std::any_of(it->begin(), it->end(), [](const json& v) { return v.is_string() && v.get<std::string>() == kExtension; });
}

// Negative numbers and numbers written with a fraction are not unsigned in the parsed JSON, so
// they count as absent, just like a missing key.
std::optional<std::uint64_t> unsigned_member(const json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number_unsigned()) return std::nullopt;
    return it->get<std::uint64_t>();
}

// Throws the plain error type rather than LoadError, so that transcode_if_compressed can add the
// index of the buffer view.
std::uint64_t required(const json& object, const char* key, const char* missing) {
    const auto value = unsigned_member(object, key);
    if (!value) throw vorrik_utils::Error(missing);
    return *value;
}

std::string string_member(const json& object, const char* key, const char* fallback) {
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : fallback;
}

// Returns one entry per element of "buffers", in the same order, because views select a buffer by
// index. The BIN chunk goes to the first buffer without a URI, and later ones without a URI get an
// empty entry. With a BIN chunk, the list [no URI, no URI, file] becomes [BIN bytes, empty, file
// bytes]. A range of nonzero length in an empty entry is rejected by slice.
std::vector<Bytes> source_buffers(const json& document, std::optional<std::span<const std::uint8_t>> binary,
                                  const std::filesystem::path& path) {
    const auto buffers = document.find("buffers");
    if (buffers == document.end() || !buffers->is_array()) throw LoadError::parse("meshopt glTF has no buffers");
    std::vector<Bytes> out;
    bool binary_taken = false;
    for (std::size_t i = 0; i < buffers->size(); ++i) {
        const json& buffer = (*buffers)[i];
        const auto uri = buffer.is_object() ? buffer.find("uri") : buffer.end();
        if (uri == buffer.end() || !uri->is_string()) {
            if (!binary_taken && binary) {
                out.emplace_back(binary->begin(), binary->end());
            } else {
                out.emplace_back();
            }
            // Set even when there is no BIN chunk, since only the first buffer without a URI may
            // claim it.
            binary_taken = true;
            continue;
        }
        const std::string& text = uri->get_ref<const std::string&>();
        if (text.starts_with("data:")) {
            const std::size_t start = text.find("base64,");
            if (start == std::string::npos) {
                throw LoadError::parse(fmt::format("buffer[{}] data URI: {}", i, "only base64 data URIs are supported"));
            }
            try {
                // The 7 skips the length of "base64,", leaving just the payload.
                out.push_back(mesh::decode_base64(std::string_view(text).substr(start + 7)));
            } catch (const vorrik_utils::Error& e) {
                throw LoadError::parse(fmt::format("buffer[{}] data URI: invalid base64: {}", i, e.what()));
            }
            continue;
        }
        const std::filesystem::path file =
            resolve_reference(percent_decode(text), vorrik_utils::path::parent_path(path));
        try {
            out.push_back(read_to_buf(file));
        } catch (const vorrik_utils::path::PathError& e) {
            throw LoadError::parse(
                fmt::format("buffer[{}] file `{}`: {}: {}", i, text, vorrik_utils::path::display(file), e.e_display()));
        }
    }
    return out;
}

// Holds the preconditions of the meshoptimizer decoders, which they check only by assertion.
// Vertex strides must be multiples of 4 up to 256, so 12 passes and 6 fails. Index strides must be
// 2 or 4, and TRIANGLES also needs whole triangles, so a count of 36 passes and 35 fails. Any
// other mode is treated as INDICES, so the caller must reject unknown modes first.
void check_stride(const std::string& mode, std::uint64_t count, std::uint64_t stride) {
    const bool index_stride = stride == 2 || stride == 4;
    const bool valid = mode == "ATTRIBUTES" ? stride > 0 && stride <= 256 && stride % 4 == 0
                       : mode == "TRIANGLES" ? index_stride && count % 3 == 0
                                             : index_stride;
    if (!valid) throw vorrik_utils::Error(fmt::format("meshopt: byteStride {} is invalid for mode `{}`", stride, mode));
}

// The buffer, offset, length and stride come from the extension object, which describes the
// compressed data. The view itself supplies only its byteLength, as an upper limit on the decoded
// size.
Bytes decode_view(const json& view, const json& extension, const std::vector<Bytes>& buffers) {
    const std::uint64_t buffer = required(extension, "buffer", "meshopt: missing buffer");
    const std::uint64_t offset = unsigned_member(extension, "byteOffset").value_or(0);
    const std::uint64_t length = required(extension, "byteLength", "meshopt: missing byteLength");
    const std::uint64_t stride = required(extension, "byteStride", "meshopt: missing byteStride");
    const std::uint64_t count = required(extension, "count", "meshopt: missing count");
    const std::string mode = string_member(extension, "mode", "ATTRIBUTES");
    const std::string filter = string_member(extension, "filter", "NONE");

    const std::span<const std::uint8_t> compressed = slice(buffers, buffer, offset, length);
    // Dividing the maximum tests the product without computing it. A zero stride is skipped to
    // avoid dividing by zero; it gives size 0 here and is rejected by check_stride.
    if (stride != 0 && count > std::numeric_limits<std::uint64_t>::max() / stride) {
        throw vorrik_utils::Error(fmt::format("meshopt: count {} * stride {} overflows usize", count, stride));
    }
    // Bounded before allocating: a hostile count must not size the buffer.
    const std::uint64_t size = count * stride;
    const std::uint64_t view_length = required(view, "byteLength", "missing byteLength");
    // Both limits are needed because the view's byteLength is just another number in the file.
    // With 10 compressed bytes at most 640 decoded bytes are accepted, so count 100 with stride 12
    // fails even if byteLength says 1200.
    if (size > view_length || size > kMaxDecodeRatio * compressed.size()) {
        throw vorrik_utils::Error(fmt::format(
            "meshopt: count {} * stride {} exceeds the view's byteLength {} or what {} compressed bytes can hold", count,
            stride, view_length, compressed.size()));
    }
    if (mode != "ATTRIBUTES" && mode != "TRIANGLES" && mode != "INDICES") {
        throw vorrik_utils::Error(fmt::format("unsupported meshopt mode `{}`", mode));
    }
    check_stride(mode, count, stride);
    Bytes decoded(size);
    int code = 0;
    if (mode == "ATTRIBUTES") {
        code = meshopt_decodeVertexBuffer(decoded.data(), count, stride, compressed.data(), compressed.size());
    } else if (mode == "TRIANGLES") {
        code = meshopt_decodeIndexBuffer(decoded.data(), count, stride, compressed.data(), compressed.size());
    } else {
        code = meshopt_decodeIndexSequence(decoded.data(), count, stride, compressed.data(), compressed.size());
    }
    if (code != 0) throw vorrik_utils::Error(fmt::format("meshopt decode failed (mode `{}`, code {})", mode, code));
    // The decoders undo only the compression, not a filter, so filtered data would come out with
    // wrong values and is refused.
    if (filter != "NONE") {
        throw vorrik_utils::Error(fmt::format(
            "meshopt filter `{}` is unsupported (asset must be encoded without quantization)", filter));
    }
    return decoded;
}

// The presence of the extension key decides the path: such a view is decoded, and any other is
// copied as it stands. Plain views must be copied too, since all source buffers are replaced by
// one.
Bytes view_bytes(const json& view, const std::vector<Bytes>& buffers) {
    if (view.is_object()) {
        const auto extensions = view.find("extensions");
        if (extensions != view.end() && extensions->is_object()) {
            const auto extension = extensions->find(kExtension);
            if (extension != extensions->end()) return decode_view(view, *extension, buffers);
        }
    }
    // A view that is not an object is treated as an empty one, so it fails with "missing buffer".
    // The reference keeps the temporary made by the conditional alive to the end of the function.
    const json& object = view.is_object() ? view : json::object();
    const std::uint64_t buffer = required(object, "buffer", "missing buffer");
    const std::uint64_t offset = unsigned_member(object, "byteOffset").value_or(0);
    const std::uint64_t length = required(object, "byteLength", "missing byteLength");
    const auto bytes = slice(buffers, buffer, offset, length);
    return Bytes(bytes.begin(), bytes.end());
}

// Removes the key altogether once its list is empty, because glTF does not allow these arrays to
// be empty.
void drop_extension(json& document, const char* key) {
    const auto it = document.find(key);
    if (it == document.end() || !it->is_array()) return;
    auto& list = *it;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [](const json& v) { return v.is_string() && v.get<std::string>() == kExtension; }),
               list.end());
    if (list.empty()) document.erase(key);
}

}  // namespace

// The result points into the chosen buffer, so the buffers must outlive it and stay unchanged. A
// range that ends exactly at the end of the buffer is valid, including one of length zero.
std::span<const std::uint8_t> slice(const std::vector<Bytes>& buffers, std::uint64_t buffer, std::uint64_t offset,
                                    std::uint64_t length) {
    if (buffer >= buffers.size()) throw vorrik_utils::Error(fmt::format("buffer index {} out of range", buffer));
    // Tested by subtraction so that the sum below cannot wrap and slip under the size check.
    if (offset > std::numeric_limits<std::uint64_t>::max() - length) {
        throw vorrik_utils::Error(fmt::format("byte range {}+{} overflows usize for buffer {}", offset, length, buffer));
    }
    const Bytes& source = buffers[buffer];
    if (offset + length > source.size()) {
        throw vorrik_utils::Error(fmt::format("byte range {}..{} out of buffer {}", offset, offset + length, buffer));
    }
    return std::span<const std::uint8_t>(source).subspan(offset, length);
}

// The 28 bytes are the 12-byte file header and two 8-byte chunk headers. Each chunk is padded to a
// multiple of 4, and the stored lengths include the padding. JSON of 5 bytes and binary of 6 both
// become 8, for a total of 44. The BIN chunk is written even when binary is empty.
Bytes build_glb(std::span<const std::uint8_t> json_text, std::span<const std::uint8_t> binary) {
    const std::size_t json_length = (json_text.size() + 3) & ~std::size_t{3};
    const std::size_t bin_length = (binary.size() + 3) & ~std::size_t{3};
    Bytes out;
    out.reserve(28 + json_length + bin_length);
    write_u32(out, kMagic);
    write_u32(out, 2);
    write_u32(out, static_cast<std::uint32_t>(28 + json_length + bin_length));
    write_u32(out, static_cast<std::uint32_t>(json_length));
    write_u32(out, kJsonChunk);
    out.insert(out.end(), json_text.begin(), json_text.end());
    // JSON is padded with spaces so that it still parses. The 20 counts the headers already
    // written, so this must come before the BIN header.
    out.resize(20 + json_length, ' ');
    write_u32(out, static_cast<std::uint32_t>(bin_length));
    write_u32(out, kBinChunk);
    out.insert(out.end(), binary.begin(), binary.end());
    out.resize(28 + json_length + bin_length, 0);
    return out;
}

std::optional<Bytes> transcode_if_compressed(std::span<const std::uint8_t> bytes, const std::filesystem::path& path) {
    if (bytes.size() < 4) return std::nullopt;
    // Input without the GLB magic is taken as JSON text in full. A malformed GLB throws from
    // split_glb here, even if it does not use the extension.
    GlbChunks chunks{bytes, std::nullopt};
    if (read_u32(bytes, 0) == kMagic) chunks = split_glb(bytes);
    // A text search spares other assets a JSON parse. A hit is not proof, since the name may occur
    // in any string, so the extension lists are checked after parsing.
    if (chunks.json.size() < kExtension.size() || !contains(chunks.json, kExtension)) return std::nullopt;

    json document;
    try {
        document = json::parse(chunks.json.begin(), chunks.json.end());
    } catch (const json::exception& e) {
        throw LoadError::parse(fmt::format("invalid glTF JSON while probing meshopt: <{}>", e.what()));
    }
    if (!document.is_object() ||
        !(lists_extension(document, "extensionsRequired") || lists_extension(document, "extensionsUsed"))) {
        return std::nullopt;
    }

    const std::vector<Bytes> buffers = source_buffers(document, chunks.binary, path);
    const auto views = document.find("bufferViews");
    const json source_views = views != document.end() && views->is_array() ? *views : json::array();
    json new_views = json::array();
    Bytes combined;
    for (std::size_t j = 0; j < source_views.size(); ++j) {
        const json& view = source_views[j];
        Bytes data;
        try {
            data = view_bytes(view, buffers);
        } catch (const LoadError&) {
            throw;
        } catch (const vorrik_utils::Error& e) {
            throw LoadError::compile(fmt::format("bufferView[{}]: {}", j, e.what()));
        }
        // Aligns the start of each view to 4 bytes: after 10 bytes the next view starts at 12.
        // This must happen before the offset is recorded below.
        combined.resize((combined.size() + 3) & ~std::size_t{3}, 0);
        if (combined.size() + data.size() > kMaxGlbBinary) {
            throw LoadError::compile(fmt::format("bufferView[{}]: transcoded glTF exceeds the GLB size limit", j));
        }
        // The view is built afresh and takes over only byteStride and target, which drops its
        // compression extension. Its byteLength is the size of the data actually produced.
        json rebuilt = {{"buffer", 0}, {"byteOffset", combined.size()}, {"byteLength", data.size()}};
        for (const char* key : {"byteStride", "target"}) {
            if (view.is_object() && view.contains(key)) rebuilt[key] = view[key];
        }
        combined.insert(combined.end(), data.begin(), data.end());
        new_views.push_back(std::move(rebuilt));
    }
    combined.resize((combined.size() + 3) & ~std::size_t{3}, 0);

    document["bufferViews"] = std::move(new_views);
    // A buffer without a URI in a GLB refers to the BIN chunk. The padding above makes this
    // byteLength equal to the chunk length, so build_glb adds no more.
    document["buffers"] = json::array({{{"byteLength", combined.size()}}});
    drop_extension(document, "extensionsRequired");
    drop_extension(document, "extensionsUsed");
    std::string text;
    try {
        text = document.dump();
    } catch (const json::exception& e) {
        throw LoadError::compile(fmt::format("re-serialize transcoded glTF: <{}>", e.what()));
    }
    return build_glb(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), combined);
}

}  // namespace common_compiler
