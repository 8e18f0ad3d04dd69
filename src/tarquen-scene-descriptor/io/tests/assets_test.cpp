// Reading the asset catalog and its records, in both forms; the packed mesh
// arrays of the MessagePack form.

#include "same.hpp"
#include "support.hpp"

#include "tarquen_scene_descriptor/assets/asset_specs.hpp"
#include "tarquen_scene_descriptor/io/read_record.hpp"
#include "tarquen_scene_descriptor/physics.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace tsd_test;
using namespace tarquen_scene_descriptor;
using namespace tarquen_scene_descriptor::assets;
using io::read;

// Checks how the asset catalog, meshes, height fields and convex decomposition settings are read,
// again comparing values and exact error texts. The Assets tests run once for each format in the
// instantiation at the end, while the plain TEST cases use MessagePack alone because they depend
// on its byte values. Mesh tests start from a small complete record and change one key at a time.
// Reading checks the shape of a record; agreement between list lengths is left to validate, which
// some tests call on the result.
class Assets : public BothFormats {};

// MeshData accepts null for these four lists but not a missing key, so a minimal mesh has to spell
// them out.
const json kNoLists = js(R"({"triangles": null, "texcoord": null, "normal": null, "tangents": null})");

// Builds the smallest complete mesh around the given vertices, which may be a list, raw bytes or a
// deliberately wrong value. The copy of kNoLists keeps the shared constant unchanged.
json mesh_data(json vertices) {
    json data = kNoLists;
    data["vertices"] = std::move(vertices);
    data["name"] = "m";
    return data;
}

TEST_P(Assets, CatalogKeysAreAllOptional) {
    EXPECT_TRUE(same(get<AssetSpecs>(json::object()), AssetSpecs{}));
    const json mesh = js(R"({"source": {"Path": {"path": "m.obj"}}})");
    // The array form may stop early here: only meshes and materials are given, and the remaining
    // parts of the catalog must come back empty.
    const auto assets = get<AssetSpecs>(json::array({{{"arm", mesh}}, {{"paint", json::object()}}}));
    ASSERT_EQ(assets.meshes.size(), 1u);
    EXPECT_EQ(assets.materials.at("paint"), visual::Material{});
    EXPECT_TRUE(assets.textures.empty());
    EXPECT_FALSE(assets.skybox);
    EXPECT_TRUE(assets.hfields.empty() && assets.gaussian_clouds.empty());
}

TEST_P(Assets, MeshAssetSourceTransformAndPolicy) {
    // Both values leave out the transform, the cooking policy and using_meshes. Unlike most
    // records in these tests, MeshAsset and MeshSource::Path accept an array that ends before such
    // fields, as long as the required first one is there. An empty array still fails below.
    for (const json& value : {json{{"source", {{"Path", {{"path", "m.obj"}}}}}},
                              json::array({{{"Path", json::array({"m.obj"})}}})}) {
        const auto asset = get<MeshAsset>(value);
        const auto& path = std::get<MeshSource::Path>(asset.source.value);
        EXPECT_EQ(path.path, "m.obj");
        EXPECT_TRUE(path.using_meshes.empty());
        EXPECT_TRUE(same(asset.transform, MeshTransform{}));
        EXPECT_EQ(asset.collision_cooking, MeshCollisionCookPolicy::Default);
    }
    // using_meshes is a set, so the repeated "a" is dropped without an error.
    const auto repeated = get<MeshSource>(js(R"({"Path": {"path": "m.obj", "using_meshes": ["a", "b", "a"]}})"));
    EXPECT_EQ(std::get<MeshSource::Path>(repeated.value).using_meshes, (std::set<std::string>{"a", "b"}));

    EXPECT_EQ(err<MeshAsset>(json::array()), "invalid length 0, expected struct MeshAsset with 3 elements");
    EXPECT_EQ(err<MeshAsset>(json::object()), "missing field `source`");
    EXPECT_EQ(err<MeshSource>("Path"), "invalid type: unit variant, expected struct variant");
    EXPECT_EQ(err<MeshSource>(js(R"({"path": {}})")), "unknown variant `path`, expected `Path` or `Buffer`");
    EXPECT_EQ(err<MeshSource>(js(R"({"Path": []})")),
              "invalid length 0, expected struct variant MeshSource::Path with 2 elements");
    EXPECT_EQ(err<MeshSource>(js(R"({"Buffer": []})")),
              "invalid length 0, expected struct variant MeshSource::Buffer with 1 element");

    EXPECT_EQ(get<MeshCollisionCookPolicy>("Sdf"), MeshCollisionCookPolicy::Sdf);
    EXPECT_EQ(get<MeshCollisionCookPolicy>(js(R"({"Sdf": null})")), MeshCollisionCookPolicy::Sdf);
    EXPECT_EQ(err<MeshCollisionCookPolicy>("sdf"),
              "unknown variant `sdf`, expected one of `Default`, `ConvexDecomposition`, `Sdf`");

    // All three parts may be null, yet the array must have three places. Two nulls are refused,
    // unlike the shortened MeshAsset above.
    EXPECT_TRUE(same(get<MeshTransform>(json::array({nullptr, nullptr, nullptr})), MeshTransform{}));
    EXPECT_EQ(err<MeshTransform>(json::array({nullptr, nullptr})),
              "invalid length 2, expected struct MeshTransform with 3 elements");
    // The quaternion has length 2 and must be kept as given, since reading does not normalise it.
    // coeffs() returns x, y, z, w, so the 2 is w.
    EXPECT_EQ(get<MeshTransform>(js(R"({"rotation": [0, 0, 0, 2]})")).rotation->coeffs(), Eigen::Vector4f(0, 0, 0, 2));
}

TEST_P(Assets, MeshDataNeedsEveryKeyAndReadsListsOfVectors) {
    json data = mesh_data({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    data["triangles"] = {{0, 1, 2}};
    // Two normals for three vertices are accepted at this stage, because the reader does not
    // compare list lengths.
    data["normal"] = {{0, 0, 1}, {0, 0, 1}};
    const auto mesh = get<MeshData>(data);
    EXPECT_EQ(mesh.vertices.size(), 3u);
    EXPECT_EQ(mesh.triangles, (std::vector<Triangle>{{0, 1, 2}}));
    EXPECT_EQ(mesh.normal->size(), 2u);
    EXPECT_FALSE(mesh.texcoord);

    // Even the lists that may be null must be present as keys, so absence and null are kept apart.
    for (const char* key : {"vertices", "triangles", "texcoord", "normal", "tangents", "name"}) {
        json without = data;
        without.erase(key);
        EXPECT_EQ(err<MeshData>(without), "missing field `" + std::string(key) + "`");
    }
    EXPECT_EQ(err<MeshData>(json::array({json::array(), nullptr})),
              "invalid length 2, expected struct MeshData with 6 elements");
    // Null is fine for the other lists but not for vertices, and the two messages differ: compare
    // the texcoord one below, which lists null as accepted.
    EXPECT_EQ(err<MeshData>(mesh_data(nullptr)), "invalid type: unit value, expected array of Vec3 or binary bytes");
    EXPECT_EQ(err<MeshData>(mesh_data("abc")), "invalid type: string \"abc\", expected array of Vec3 or binary bytes");
    // One vertex with two components reports 2, while one with four reports 3, the size wanted.
    EXPECT_EQ(err<MeshData>(mesh_data({{1, 2}})), "invalid length 2, expected a matrix array");
    EXPECT_EQ(err<MeshData>(mesh_data({{1, 2, 3, 4}})), "invalid length 3, expected a matrix array");
    data["texcoord"] = 5;
    EXPECT_EQ(err<MeshData>(data), "invalid type: integer `5`, expected null, array of Vec2, or binary bytes");
    // texcoord has to be made valid again, otherwise its error could hide the one from the
    // negative index.
    data["texcoord"] = nullptr;
    data["triangles"] = {{0, 1, -2}};
    EXPECT_NE(err<MeshData>(data), "");
}

json bytes(std::initializer_list<std::uint8_t> values) { return json::binary(std::vector<std::uint8_t>(values)); }
json zeros(std::size_t count) { return json::binary(std::vector<std::uint8_t>(count, 0)); }

// These two go straight to MessagePack, since JSON has no byte value to hold a packed list.
std::string mp_err(const json& value) { return error_of<MeshData>(mp(value), Format::MessagePack); }
MeshData mp_mesh(const json& value) { return read<MeshData>(mp(value), Format::MessagePack); }

TEST(PackedMeshArrays, EachElementKindFromRawBytes) {
    // Each component is a little-endian 32-bit float, so 0, 0, 0x80, 0x3f is 1 and the twelve
    // bytes make the single vertex (1, 2, 3).
    json data = mesh_data(bytes({0, 0, 0x80, 0x3f, 0, 0, 0, 0x40, 0, 0, 0x40, 0x40}));
    // Indices are unsigned 32-bit integers. The last four bytes give 4294967295, which is read
    // without comparing it with the one vertex present.
    data["triangles"] = bytes({1, 0, 0, 0, 2, 0, 0, 0, 0xff, 0xff, 0xff, 0xff});
    // Eight bytes make one Vec2, whose first component is NaN; the reader passes it through.
    data["texcoord"] = bytes({0, 0, 0xc0, 0x7f, 0, 0, 0, 0});
    // Zero bytes mean a list that is present but empty, which differs from null. That is why
    // validate complains below: 0 normals for 1 vertex.
    data["normal"] = zeros(0);
    data["tangents"] = zeros(16);
    const MeshData mesh = mp_mesh(data);
    EXPECT_EQ(mesh.vertices, std::vector<Eigen::Vector3f>{Eigen::Vector3f(1, 2, 3)});
    EXPECT_EQ(mesh.triangles, (std::vector<Triangle>{{1, 2, 4294967295u}}));
    EXPECT_TRUE(std::isnan((*mesh.texcoord)[0].x()));
    // Stops the test if the optional is empty, as the next line dereferences it.
    ASSERT_TRUE(mesh.normal);
    EXPECT_TRUE(mesh.normal->empty());
    EXPECT_EQ(mesh.tangents, std::vector<Eigen::Vector4f>{Eigen::Vector4f::Zero()});
    EXPECT_EQ(mesh.validate(), "Mesh 'm' has inconsistent normal length: 0, expected 1");

    EXPECT_EQ(mp_mesh(mesh_data(zeros(36))).vertices.size(), 3u);
    // The same vertex bytes as a text value, which they are not valid UTF-8 for.
    const std::string text_vertex = hex("96 ac 00 00 80 3f 00 00 00 40 00 00 40 40 c0 c0 c0 c0 a1 6d");
    EXPECT_EQ(read<MeshData>(text_vertex, Format::MessagePack).vertices[0], Eigen::Vector3f(1, 2, 3));
    // One byte less leaves 11, which is no whole number of 12-byte vertices, and now the text
    // error is reported. rfind with position 0 compares only the start of the message.
    const std::string short_text = hex("96 ab 00 00 80 3f 00 00 00 40 00 00 40 c0 c0 c0 c0 a1 6d");
    EXPECT_EQ(error_of<MeshData>(short_text, Format::MessagePack).rfind("string found to be invalid utf8", 0), 0u);
    // Bytes inside a list are one vector with one number per byte, so {1, 2, 3} is a vertex. Only
    // bytes in place of the whole list are unpacked as floats.
    EXPECT_EQ(mp_mesh(mesh_data(json::array({bytes({1, 2, 3})}))).vertices[0], Eigen::Vector3f(1, 2, 3));
}

TEST(PackedMeshArrays, LengthNotAMultipleOfTheElementSize) {
    struct Case {
        const char* key;
        std::size_t length;
        const char* expected;
    };
    // Element sizes are four bytes per component: 12 for Vec3 and Vec3u, 8 for Vec2, 16 for Vec4.
    // For example, 25 bytes hold two vertices with 1 left over.
    const Case cases[] = {
        {"vertices", 25, "invalid byte length 25 for Vec3 array (must be multiple of 12)"},
        {"triangles", 8, "invalid byte length 8 for Vec3u array (must be multiple of 12)"},
        {"texcoord", 10, "invalid byte length 10 for Vec2 array (must be multiple of 8)"},
        {"normal", 13, "invalid byte length 13 for Vec3 array (must be multiple of 12)"},
        {"tangents", 20, "invalid byte length 20 for Vec4 array (must be multiple of 16)"},
    };
    for (const Case& c : cases) {
        // An empty vertex list is valid to the reader, so the only fault is the length set on the
        // next line.
        json data = mesh_data(json::array());
        data[c.key] = zeros(c.length);
        EXPECT_EQ(mp_err(data), c.expected) << c.key;
    }
    EXPECT_EQ(mp_err(mesh_data(json::array({bytes({1, 2})}))), "invalid length 2, expected a matrix array");
    EXPECT_EQ(mp_err(bytes({7})), "invalid type: integer `7`, expected array of Vec3 or binary bytes");
    // Zero bytes in place of the whole record count as an empty array, so this is a
    // missing-elements error and not a packed list.
    EXPECT_EQ(mp_err(zeros(0)), "invalid length 0, expected struct MeshData with 6 elements");
}

TEST_P(Assets, HeightFieldRecords) {
    const json buffer = js(R"({"ncol": 2, "nrow": 2, "size": [1.0, 1.0], "height_scale": 0.5, )"
                           R"("source_type": {"Buffer": {"hfield": [0, 1, 2, 3], "name": "h"}}})");
    const auto hfield = get<HFieldSource>(buffer);
    EXPECT_EQ(hfield, (HFieldSource{2, 2, {1, 1}, 0.5f, {HFieldSourceType::Buffer{{0, 1, 2, 3}, "h"}}}));
    EXPECT_FALSE(hfield.validate("h"));
    json mismatched = buffer;
    // Nine samples would be needed for 3 by 3, but four are stored. The read still succeeds, and
    // only validate reports the mismatch, under the name passed to it.
    mismatched["nrow"] = 3;
    mismatched["ncol"] = 3;
    EXPECT_EQ(get<HFieldSource>(mismatched).validate("h"), "Height field 'h' has 4 samples, expected 3 rows of 3 columns");

    json without = buffer;
    without.erase("height_scale");
    EXPECT_EQ(err<HFieldSource>(without), "missing field `height_scale`");
    EXPECT_EQ(err<HFieldSource>(json::array({2, 2, {1, 1}, 0.5})),
              "invalid length 4, expected struct HFieldSource with 5 elements");
    // With named keys the second field of Path may be left out and becomes nullopt. In the array
    // form it needs a null, as the next check shows; MeshSource::Path is more lenient there.
    EXPECT_EQ(get<HFieldSourceType>(js(R"({"Path": {"path": "h.png"}})")),
              (HFieldSourceType{HFieldSourceType::Path{"h.png", std::nullopt}}));
    EXPECT_EQ(err<HFieldSourceType>({{"Path", json::array({"h.png"})}}),
              "invalid length 1, expected struct variant HFieldSourceType::Path with 2 elements");
    EXPECT_EQ(err<HFieldSourceType>("Path"), "invalid type: unit variant, expected struct variant");
    json negative = buffer;
    negative["ncol"] = -1;
    // A negative count must be refused, not wrapped around to a huge unsigned value.
    EXPECT_EQ(err<HFieldSource>(negative), "invalid value: integer `-1`, expected usize");
    json short_size = buffer;
    short_size["size"] = {2.0};
    EXPECT_EQ(err<HFieldSource>(short_size), "invalid length 1, expected an array of length 2");
}

TEST(HeightFieldMessagePack, ByteSamplesAndVariantIndex) {
    // Height samples in bytes are one sample per byte, so three bytes give 0, 10 and 255. This
    // differs from the packed mesh lists, where four bytes make one number.
    const json source = {{"Buffer", {{"hfield", bytes({0, 10, 255})}, {"name", "h"}}}};
    const auto buffer = read<HFieldSourceType>(mp(source), Format::MessagePack);
    EXPECT_EQ(std::get<HFieldSourceType::Buffer>(buffer.value).hfield, (std::vector<float>{0, 10, 255}));
    // {0: ["h.png", nil]}
    const auto path = read<HFieldSourceType>(hex("81 00 92 a5 68 2e 70 6e 67 c0"), Format::MessagePack);
    EXPECT_EQ(path, (HFieldSourceType{HFieldSourceType::Path{"h.png", std::nullopt}}));
}

TEST_P(Assets, ConvexDecompositionCountsAreBoundedWhereRead) {
    json config = js(R"({"threshold": 0.1, "max_convex_hull": -1, "preprocess_mode": "Off", )"
                     R"("prep_resolution": 50, "sample_resolution": 2000, "mcts_nodes": 20, "mcts_iteration": 5, )"
                     R"("mcts_max_depth": 1, "pca": false, "merge": false, "decimate": false, )"
                     R"("max_ch_vertex": 256, "extrude": false, "extrude_margin": 0.01, "apx_mode": "Box", )"
                     R"("seed": 0, "real_metric": false})");
    // -1 is the lower limit of max_convex_hull and must pass; -2 in the table below is the first
    // value under it.
    EXPECT_EQ(get<coacd::CoACDConfig>(config).max_convex_hull, -1);
    struct Case {
        const char* key;
        std::int64_t value;
        const char* expected;
    };
    const Case cases[] = {
        {"max_convex_hull", -2, "CoACDConfig `max_convex_hull` must be within -1..=65536, got -2"},
        {"prep_resolution", 5000, "CoACDConfig `prep_resolution` must be within 0..=1000, got 5000"},
        {"sample_resolution", -1, "CoACDConfig `sample_resolution` must be within 0..=1000000, got -1"},
        {"mcts_nodes", 2147483647, "CoACDConfig `mcts_nodes` must be within 0..=10000, got 2147483647"},
        {"mcts_iteration", 100001, "CoACDConfig `mcts_iteration` must be within 0..=100000, got 100001"},
        {"mcts_max_depth", 65, "CoACDConfig `mcts_max_depth` must be within 0..=64, got 65"},
        {"max_ch_vertex", -5, "CoACDConfig `max_ch_vertex` must be within 0..=65536, got -5"},
    };
    // Each row changes a fresh copy, so earlier bad values do not carry over. The limits are
    // enforced by the read itself, without a call to validate.
    for (const Case& c : cases) {
        json bad = config;
        bad[c.key] = c.value;
        EXPECT_EQ(err<coacd::CoACDConfig>(bad), c.expected);
    }
    config["prep_resolution"] = 5000;
    // The settings are the last element of the option array. The same message must come out
    // unchanged when they are read as part of a larger record.
    EXPECT_EQ(err<physics::SimulateOption>({0.01, nullptr, 100, 0.001, 2, "PGS", false, false, false, false, false,
                                            false, false, false, true, nullptr, nullptr, nullptr, 10, 40, config}),
              "CoACDConfig `prep_resolution` must be within 0..=1000, got 5000");
}

// Runs each Assets test in both formats, so the messages expected there may not depend on the
// format.
INSTANTIATE_TEST_SUITE_P(BothForms, Assets, ::testing::Values(Format::Json, Format::MessagePack), format_name);

}  // namespace
