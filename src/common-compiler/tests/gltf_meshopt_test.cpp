/*
 * Builds small glTF and GLB documents in memory and checks how transcode_if_compressed turns one
 * that lists EXT_meshopt_compression into a GLB with repacked views, and which text its LoadError
 * carries when it can't. Results are read back at raw offsets of the GLB layout: total length at
 * 8, JSON chunk length at 12, JSON text at 20, then an 8-byte chunk header and the binary data.
 */
#include "test_support/mesh_files.hpp"

#include <common_compiler/mesh/gltf_meshopt.hpp>
#include <common_compiler/mesh/reader.hpp>

#include <gtest/gtest.h>

namespace common_compiler {
namespace {

using nlohmann::json;
using test::bytes_of;

std::uint32_t u32_at(const Bytes& bytes, std::size_t offset) {
    std::uint32_t value = 0;
    std::memcpy(&value, bytes.data() + offset, 4);
    return value;
}

json json_chunk(const Bytes& glb) {
    const auto begin = glb.begin() + 20;
    return json::parse(begin, begin + u32_at(glb, 12));
}

// Returns the LoadError text, or "transcoded" whenever nothing is thrown, so that word also covers
// a document the call answered with no value. Buffer files resolve against `dir`, the parent of
// the path passed in.
std::string transcode_error(const json& document) {
    try {
        transcode_if_compressed(bytes_of(document.dump()), "dir/scene.gltf");
    } catch (const LoadError& e) {
        return e.what();
    }
    return "transcoded";
}

// A text glTF that lists the extension, with plain views of 6, 12 and 3 bytes.
json three_views() {
    Bytes data(21);
    // Each byte holds its offset plus one, so a copied byte tells where it came from and is never
    // the 0 used for padding.
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i + 1);
    return {{"asset", {{"version", "2.0"}}},
            {"extensionsUsed", {"EXT_meshopt_compression"}},
            {"buffers", {{{"byteLength", 21}, {"uri", "data:application/octet-stream;base64," + test::base64(data)}}}},
            {"bufferViews",
             {{{"buffer", 0}, {"byteLength", 6}, {"name", "a"}},
              {{"buffer", 0}, {"byteOffset", 6}, {"byteLength", 12}, {"byteStride", 4}},
              {{"buffer", 0}, {"byteOffset", 18}, {"byteLength", 3}, {"target", 34963}}}}};
}

TEST(GltfMeshopt, ViewsAreRepackedFourByteAligned) {
    const auto glb = transcode_if_compressed(bytes_of(three_views().dump()), "scene.gltf");
    ASSERT_TRUE(glb.has_value());
    const json document = json_chunk(*glb);
    // Offsets round up to multiples of 4: view 0 ends at 6, so view 1 starts at 8 and ends at 20,
    // where view 2 starts at once; its end at 23 makes the buffer 24 long. The view's name is not
    // carried over, while stride and target are.
    EXPECT_EQ(document["bufferViews"],
              json::parse(R"([{"buffer":0,"byteOffset":0,"byteLength":6},
                              {"buffer":0,"byteOffset":8,"byteLength":12,"byteStride":4},
                              {"buffer":0,"byteOffset":20,"byteLength":3,"target":34963}])"));
    EXPECT_EQ(document["buffers"], json::parse(R"([{"byteLength":24}])"));
    EXPECT_FALSE(document.contains("extensionsUsed"));
    const std::size_t bin = 20 + u32_at(*glb, 12);
    EXPECT_EQ(u32_at(*glb, bin), 24u);
    EXPECT_EQ(u32_at(*glb, 8), glb->size());
    EXPECT_EQ((*glb)[bin + 8 + 8], 7);  // the second view's first byte
    EXPECT_EQ((*glb)[bin + 8 + 6], 0);  // alignment gap
}

TEST(GltfMeshopt, OnlyListedExtensionTriggersTranscoding) {
    json document = three_views();
    document.erase("extensionsUsed");
    document["asset"]["generator"] = "writes EXT_meshopt_compression in a description";
    // Finding the name somewhere in the text is not enough: it has to be an entry of
    // extensionsUsed, otherwise the result is empty.
    EXPECT_FALSE(transcode_if_compressed(bytes_of(document.dump()), "scene.gltf").has_value());
    EXPECT_FALSE(transcode_if_compressed(test::glb(test::gltf_of(test::unit_cube())), "a.glb").has_value());
}

TEST(GltfMeshopt, GlbChunksArePadded) {
    // 101 JSON bytes are padded to 104 with spaces and 5 binary bytes to 8, which puts the binary
    // chunk's length at 20 + 104 = 124. The fixed part is 28 bytes: a 12-byte header and two
    // 8-byte chunk headers, the second one written even for empty binary data.
    const Bytes glb = build_glb(Bytes(101, '{'), Bytes(5, 1));
    EXPECT_EQ(u32_at(glb, 12), 104u);
    EXPECT_EQ(glb[20 + 101], ' ');
    EXPECT_EQ(u32_at(glb, 124), 8u);
    EXPECT_EQ(u32_at(glb, 8), 28u + 104u + 8u);
    EXPECT_EQ(build_glb(Bytes(4, ' '), {}).size(), 32u);
}

TEST(GltfMeshopt, CompressedViewFailures) {
    struct Case {
        const char* patch;
        std::string expected;
    };
    const std::string prefix = "bufferView[0]: ";
    // Each patch replaces only the members it names. 12.0 is parsed as a floating-point number and
    // treated like an absent stride. 4611686018427387904 is 2^62, and times 8 it gives 2^65, which
    // doesn't fit 64 bits.
    const Case cases[] = {
        {R"({"byteStride": 12.0})", prefix + "meshopt: missing byteStride"},
        {R"({"filter": "OCTAHEDRAL"})",
         prefix + "meshopt filter `OCTAHEDRAL` is unsupported (asset must be encoded without quantization)"},
        {R"({"mode": "POINTS"})", prefix + "unsupported meshopt mode `POINTS`"},
        {R"({"byteLength": 100000})", prefix + "byte range 0..100000 out of buffer 0"},
        {R"({"buffer": 3})", prefix + "buffer index 3 out of range"},
        {R"({"count": 4611686018427387904, "byteStride": 8})",
         prefix + "meshopt: count 4611686018427387904 * stride 8 overflows usize"},
        // A hostile count is refused before anything is allocated.
        {R"({"count": 100000000})",
         prefix + "meshopt: count 100000000 * stride 12 exceeds the view's byteLength 96 or what 91 compressed bytes can hold"},
        {R"({"byteStride": 6})", prefix + "meshopt: byteStride 6 is invalid for mode `ATTRIBUTES`"},
    };
    const Bytes source = test::meshopt_glb(test::unit_cube());
    const json document = json_chunk(source);
    const std::size_t bin = 20 + u32_at(source, 12);
    const Bytes binary(source.begin() + bin + 8, source.begin() + bin + 8 + u32_at(source, bin));
    for (const Case& c : cases) {
        json patched = document;
        patched["bufferViews"][0]["extensions"]["EXT_meshopt_compression"].merge_patch(json::parse(c.patch));
        // Stays empty if nothing is thrown, which fails the comparison below, since every case
        // expects a text.
        std::string text;
        try {
            transcode_if_compressed(build_glb(bytes_of(patched.dump()), binary), "a.glb");
        } catch (const LoadError& e) {
            text = e.what();
            EXPECT_TRUE(e.is<LoadError::Compile>()) << c.patch;
        }
        EXPECT_EQ(text, c.expected) << c.patch;
    }
}

TEST(GltfMeshopt, SourceBufferFailures) {
    json document = three_views();
    document["buffers"][0]["uri"] = "data:application/octet-stream,abc";
    EXPECT_EQ(transcode_error(document), "buffer[0] data URI: only base64 data URIs are supported");
    document["buffers"][0]["uri"] = "data:application/octet-stream;base64,YWJ";
    EXPECT_EQ(transcode_error(document), "buffer[0] data URI: invalid base64: invalid length 3");
    // Two symbols carry 12 bits for one byte. R stands for 17, so the four bits left over are 0001
    // instead of zero, and the decoder refuses the second symbol.
    document["buffers"][0]["uri"] = "data:application/octet-stream;base64,YR==";
    EXPECT_EQ(transcode_error(document), "buffer[0] data URI: invalid base64: invalid last symbol at offset 1");
    document["buffers"][0]["uri"] = "/etc/passwd";
    EXPECT_EQ(transcode_error(document), "Invalid path `/etc/passwd`: absolute paths are not allowed in mesh file references");
    // The message quotes the URI as written, then the decoded path joined to the document's
    // directory.
    document["buffers"][0]["uri"] = "missing%20file.bin";
    EXPECT_EQ(transcode_error(document),
              "buffer[0] file `missing%20file.bin`: dir/missing file.bin: No such file or directory (os error 2)");
    document.erase("buffers");
    EXPECT_EQ(transcode_error(document), "meshopt glTF has no buffers");
    EXPECT_EQ(transcode_error(json::parse("{}")), "transcoded");
}

}  // namespace
}  // namespace common_compiler
