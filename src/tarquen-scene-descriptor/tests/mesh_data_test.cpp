// Mesh data checks and the mesh-to-geometry transform.

#include "tarquen_scene_descriptor/assets/asset_specs.hpp"
#include "tarquen_scene_descriptor/assets/binary_mesh.hpp"
#include "tarquen_scene_descriptor/assets/mesh_data.hpp"
#include "vorrik_utils/merge.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

using namespace tarquen_scene_descriptor::assets;
using Eigen::Vector3f;

// Builds a valid mesh that the tests then break or transform: four vertices, two triangles, and
// normals and tangents of length 4, with no texcoord. Normal 0 has length sqrt(2) and normal 2 is
// zero, so a test can tell an untouched normal from a normalised one and can reach the zero-length
// case.
MeshData square() {
    MeshData mesh;
    mesh.name = "sq";
    mesh.vertices = {{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}};
    mesh.triangles = std::vector<Triangle>{{0, 1, 2}, {0, 2, 3}};
    mesh.normal = std::vector<Vector3f>{{1, 1, 0}, {0, 0, 1}, {0, 0, 0}, {1, 0, 0}};
    mesh.tangents = std::vector<Eigen::Vector4f>(4, Eigen::Vector4f(1, 0, 0, 1));
    return mesh;
}

TEST(AssetDefaults, NewRecordsHoldTheirDefaults) {
    const MeshAsset asset;
    // std::get throws unless the default source holds a Buffer, so this line also checks which
    // alternative a new MeshAsset starts with.
    const MeshData& data = std::get<MeshSource::Buffer>(asset.source.value).data;
    EXPECT_TRUE(data.vertices.empty() && data.name.empty());
    EXPECT_FALSE(data.triangles || data.texcoord || data.normal || data.tangents);
    EXPECT_FALSE(asset.transform.position || asset.transform.rotation || asset.transform.scale);
    EXPECT_EQ(asset.collision_cooking, MeshCollisionCookPolicy::Default);

    const HFieldSource hfield;
    EXPECT_EQ(hfield, (HFieldSource{0, 0, {1, 1}, 1, {HFieldSourceType::Buffer{{}, ""}}}));
    const AssetSpecs assets;
    EXPECT_TRUE(assets.meshes.empty() && assets.materials.empty() && assets.textures.empty() &&
                assets.hfields.empty() && assets.gaussian_clouds.empty());
    EXPECT_FALSE(assets.skybox);
}

// Each row edits its own fresh square(), so faults do not carry over from one row to the next. An
// expected text of "" stands for a mesh that validates.
TEST(MeshData, ValidateReportsTheFirstBrokenRule) {
    struct Case {
        const char* what;
        void (*edit)(MeshData&);
        const char* expected;
    };
    const Case cases[] = {
        {"consistent", [](MeshData&) {}, ""},
        {"short texcoord before wrong normals",
         [](MeshData& m) {
             // This row breaks two rules at once. Only the texcoord message is expected, so the
             // texcoord length must be checked before the normal length.
             m.texcoord = std::vector<Eigen::Vector2f>(3);
             m.normal->pop_back();
         },
         "Mesh 'sq' has inconsistent texcoord length: 3, expected 4"},
        {"normals", [](MeshData& m) { m.normal->pop_back(); }, "Mesh 'sq' has inconsistent normal length: 3, expected 4"},
        {"tangents", [](MeshData& m) { m.tangents->emplace_back(); },
         "Mesh 'sq' has inconsistent tangents length: 5, expected 4"},
        {"index past the vertices", [](MeshData& m) { (*m.triangles)[1][2] = 4; },
         "Mesh 'sq' triangle 1 refers to vertex 4, but the mesh has 4 vertices"},
        {"largest index", [](MeshData& m) { (*m.triangles)[0][0] = std::numeric_limits<std::uint32_t>::max(); },
         "Mesh 'sq' triangle 0 refers to vertex 4294967295, but the mesh has 4 vertices"},
        {"point cloud", [](MeshData& m) { m.triangles.reset(); }, ""},
    };
    for (const Case& c : cases) {
        MeshData mesh = square();
        c.edit(mesh);
        // value_or("") turns "no error" into an empty text, which lets valid and invalid rows
        // share one comparison. The row's label is printed on failure, because the loop gives no
        // other hint of which case failed.
        EXPECT_EQ(mesh.validate().value_or(""), c.expected) << c.what;
    }
    MeshData empty;
    // A texcoord list that is present but empty matches zero vertices, so the mesh is valid. One
    // entry against zero vertices is then a length mismatch.
    empty.texcoord.emplace();
    EXPECT_FALSE(empty.validate());
    empty.texcoord->emplace_back();
    EXPECT_TRUE(empty.validate());
}

TEST(MeshData, TransformPositionOnlyLeavesNormalsBitForBit) {
    const MeshData mesh = square();
    const MeshData moved = mesh.transform({Vector3f(1, 2, 3), std::nullopt, std::nullopt});
    // The position is subtracted, not added: (1, 0, 0) - (1, 2, 3) = (0, -2, -3).
    EXPECT_EQ(moved.vertices[0], Vector3f(0, -2, -3));
    for (std::size_t i = 0; i < 4; ++i) {
        // Bytes are compared because == treats 0.0 and -0.0 as equal. Normalising would also show
        // up here: normal 0, (1, 1, 0), would turn into about (0.707, 0.707, 0).
        EXPECT_EQ(std::memcmp((*moved.normal)[i].data(), (*mesh.normal)[i].data(), sizeof(Vector3f)), 0);
    }
    // With no part set, the vertices must come back exactly equal, without rounding.
    EXPECT_EQ(mesh.transform({}).vertices, mesh.vertices);
}

TEST(MeshData, TransformRotatesByTheInverseAndScalesLast) {
    const MeshData mesh = square();
    // Eigen takes w first, then x, y, z. 0.7071068 is both the cosine and the sine of 45 degrees,
    // half the angle, so this is a turn of 90 degrees about z.
    const Eigen::Quaternionf quarter_about_z(0.7071068f, 0, 0, 0.7071068f);
    const MeshData turned = mesh.transform({std::nullopt, quarter_about_z, Vector3f(1, 2, 1)});
    // (1, 0, 0) turned back a quarter to (0, -1, 0), then y doubled.
    EXPECT_TRUE(turned.vertices[0].isApprox(Vector3f(0, -2, 0), 1e-6f));
    // Normal 3 goes from (1, 0, 0) to (0, -1, 0) by the inverse turn, to (0, -2, 0) by the scale,
    // and back to unit length.
    EXPECT_TRUE((*turned.normal)[3].isApprox(Vector3f(0, -1, 0), 1e-6f));
    // Normal 0 starts with length sqrt(2) and becomes (1, -2, 0) after turn and scale, so a length
    // of 1 shows that normalising comes last.
    EXPECT_NEAR((*turned.normal)[0].norm(), 1.0f, 1e-6f);
}

TEST(MeshData, ScaledNormalsAreMultipliedThenNormalisedAndZeroStaysZero) {
    const MeshData scaled = square().transform({std::nullopt, std::nullopt, Vector3f(2, 1, 1)});
    // The normal is multiplied by the scale: (1, 1, 0) becomes (2, 1, 0), whose length is sqrt(5).
    // Dividing by the scale would give the direction (0.5, 1, 0) and fail here.
    EXPECT_TRUE((*scaled.normal)[0].isApprox(Vector3f(2, 1, 0) / std::sqrt(5.0f), 1e-6f));
    // A zero normal has no direction, and dividing it by its own length would give NaN, so it has
    // to pass through as zero.
    EXPECT_EQ((*scaled.normal)[2], Vector3f::Zero());

    // A scale of 0 on x turns normal 3, (1, 0, 0), into a zero vector only after the
    // multiplication. The zero-length check must therefore look at the scaled normal, not at the
    // input.
    const MeshData flattened = square().transform({std::nullopt, std::nullopt, Vector3f(0, 1, 1)});
    EXPECT_EQ((*flattened.normal)[3], Vector3f::Zero());
    EXPECT_TRUE(flattened.normal->back().allFinite());
}

// A negative scale flips vertices and normals, but the index order of the triangles and all four
// tangent components stay exactly as they were. Code that relies on winding after a mirror has to
// allow for that.
TEST(MeshData, MirrorKeepsWindingAndTangents) {
    const MeshData mesh = square();
    const MeshData mirrored = mesh.transform({std::nullopt, std::nullopt, Vector3f(-1, 1, 1)});
    EXPECT_EQ(mirrored.vertices[0], Vector3f(-1, 0, 0));
    EXPECT_EQ((*mirrored.normal)[3], Vector3f(-1, 0, 0));
    EXPECT_EQ(mirrored.triangles, mesh.triangles);
    EXPECT_EQ(mirrored.tangents, mesh.tangents);
}

TEST(BinaryMesh, PacksLittleEndianComponents) {
    // The length of 12 is needed because the literal contains zero bytes; without it the string
    // would end at the first one.
    const std::string vertex("\x00\x00\x80\x3f\x00\x00\x00\x40\x00\x00\x40\x40", 12);
    EXPECT_EQ(parse_f32_vec3(vertex), std::vector<Vector3f>{Vector3f(1, 2, 3)});
    const std::string triangle("\x01\x00\x00\x00\x02\x00\x00\x00\xff\xff\xff\xff", 12);
    EXPECT_EQ(parse_u32_vec3u(triangle), (std::vector<Triangle>{{1, 2, 4294967295u}}));
    // 32 bytes at 16 bytes per element give 2 elements.
    EXPECT_EQ(parse_f32_vec4(std::string(32, '\0')).size(), 2u);
    // Zero is a multiple of every element size, so empty input gives an empty array and not an
    // error.
    EXPECT_TRUE(parse_f32_vec2("").empty());
    const std::string nan("\x00\x00\xc0\x7f\x00\x00\x00\x00", 8);
    // The parser passes NaN through instead of refusing it. isnan is used because NaN does not
    // compare equal even to itself.
    EXPECT_TRUE(std::isnan(parse_f32_vec2(nan)[0].x()));
}

TEST(BinaryMesh, LengthNotAMultipleOfTheElementSizeFails) {
    // Returns the error text, or an empty string if the parser accepts the length. Only
    // BinaryMeshError is caught, so an exception of another type escapes and fails the test.
    const auto message = [](auto parse, std::size_t length) {
        try {
            parse(std::string(length, '\0'));
        } catch (const BinaryMeshError& e) {
            return std::string(e.what());
        }
        return std::string();
    };
    EXPECT_EQ(message(parse_f32_vec2, 10), "invalid byte length 10 for Vec2 array (must be multiple of 8)");
    // 25 bytes hold two whole elements of 12 and one byte over. The tail must be reported, not
    // dropped.
    EXPECT_EQ(message(parse_f32_vec3, 25), "invalid byte length 25 for Vec3 array (must be multiple of 12)");
    EXPECT_EQ(message(parse_f32_vec4, 20), "invalid byte length 20 for Vec4 array (must be multiple of 16)");
    EXPECT_EQ(message(parse_u32_vec3u, 13), "invalid byte length 13 for Vec3u array (must be multiple of 12)");
}

TEST(AssetSpecs, DuplicateMeshNameIsATypedErrorAndKeepsTheFirst) {
    AssetSpecs assets;
    MeshAsset first;
    std::get<MeshSource::Buffer>(first.source.value).data.name = "first";
    assets.add_mesh("arm", first);
    // The inner handler checks the text and rethrows so that EXPECT_THROW can check the type.
    // Without the rethrow EXPECT_THROW would see no exception and fail.
    EXPECT_THROW(
        {
            try {
                assets.add_mesh("arm", MeshAsset{});
            } catch (const DuplicateMeshError& e) {
                EXPECT_STREQ(e.what(), "Mesh with name 'arm' already exists in Assets.");
                throw;
            }
        },
        DuplicateMeshError);
    // The refused call passed a mesh whose data has an empty name, so finding "first" shows that
    // the stored entry was not replaced.
    EXPECT_EQ(std::get<MeshSource::Buffer>(assets.meshes.at("arm").source.value).data.name, "first");
}

// Faults are added in the reverse of the checking order and earlier ones are left in place. Each
// new message hides the previous one, which shows that meshes come before clouds and clouds before
// height fields.
TEST(AssetSpecs, ValidateChecksMeshesCloudsThenHeightFieldSamples) {
    AssetSpecs assets;
    assets.meshes["file"].source.value = MeshSource::Path{"m.obj", {}};
    // The first two members are columns, then rows: {3, 2} means 2 rows of 3 columns, so the 6
    // samples fit.
    assets.hfields["ground"] = HFieldSource{3, 2, {1, 1}, 1, {HFieldSourceType::Buffer{std::vector<float>(6), "g"}}};
    // A height field read from a path has no samples in memory to count, so its 9 by 9 size
    // passes.
    assets.hfields["file"] = HFieldSource{9, 9, {1, 1}, 1, {HFieldSourceType::Path{"h.png", std::nullopt}}};
    EXPECT_FALSE(assets.validate());

    std::get<HFieldSourceType::Buffer>(assets.hfields["ground"].source_type.value).hfield.resize(4);
    EXPECT_EQ(assets.validate(), "Height field 'ground' has 4 samples, expected 2 rows of 3 columns");
    // A sample count whose product with the rows would overflow.
    assets.hfields["ground"].nrow = std::uint64_t{1} << 62;
    // 2^62 rows times 4 columns is 2^64, which wraps to 0 in 64-bit unsigned arithmetic. The
    // message therefore has to print rows and columns, not their product.
    assets.hfields["ground"].ncol = 4;
    EXPECT_EQ(assets.validate(), "Height field 'ground' has 4 samples, expected 4611686018427387904 rows of 4 columns");

    assets.gaussian_clouds["c"].source.path = "cloud.txt";
    EXPECT_EQ(assets.validate(), "Gaussian cloud path 'cloud.txt' must use .ply or .gcloud extension.");
    MeshData broken = square();
    broken.normal->pop_back();
    assets.meshes["mem"].source.value = MeshSource::Buffer{broken};
    // The message names the mesh by its own data name, 'sq', and not by its key in the catalogue,
    // "mem".
    EXPECT_EQ(assets.validate(), "Mesh 'sq' has inconsistent normal length: 3, expected 4");
}

TEST(AssetSpecs, PathsToLoadAndToRewrite) {
    AssetSpecs assets;
    assets.meshes["m"].source.value = MeshSource::Path{"m.obj", {}};
    assets.meshes["mem"] = MeshAsset{};
    assets.textures["t"].source.value = tarquen_scene_descriptor::visual::TextureSource::File{"t.png"};
    assets.hfields["h"].source_type.value = HFieldSourceType::Path{"h.png", std::nullopt};
    assets.gaussian_clouds["c"].source.path = "c.ply";
    // Only the mesh and height field paths are listed here. The texture and the cloud are left
    // out, and the in-memory mesh has no path to give.
    EXPECT_EQ(assets.get_to_load_paths(), (std::vector<std::filesystem::path>{"m.obj", "h.png"}));
    std::vector<std::string> rewritten;
    // The pointers lead into assets, so assigning through them rewrites the catalogue in place.
    // This list does include the texture and the cloud, in the order meshes, textures, height
    // fields, clouds.
    for (std::filesystem::path* path : assets.iter_path_mut()) {
        *path = "dir" / *path;
        rewritten.push_back(path->string());
    }
    EXPECT_EQ(rewritten, (std::vector<std::string>{"dir/m.obj", "dir/t.png", "dir/h.png", "dir/c.ply"}));
}

TEST(AssetSpecs, MergeTakesFieldsInOrderAndStopsAtTheFirstConflict) {
    using vorrik_utils::merge::MergeStrategy;
    // The skybox text is also used as the mesh's data name and as the height field key. After a
    // merge it tells which side a mesh came from, and two catalogues with different texts have
    // height fields that do not clash.
    const auto catalog = [](const char* mesh, const char* skybox) {
        AssetSpecs assets;
        std::get<MeshSource::Buffer>(assets.meshes[mesh].source.value).data.name = skybox;
        assets.skybox = skybox;
        assets.hfields[skybox];
        return assets;
    };
    AssetSpecs kept = catalog("a", "mine");
    vorrik_utils::merge::merge(kept, catalog("a", "theirs"), MergeStrategy::Keep);
    EXPECT_EQ(std::get<MeshSource::Buffer>(kept.meshes.at("a").source.value).data.name, "mine");
    // Keep settles only the clash on mesh "a"; the height fields "mine" and "theirs" have
    // different keys, so both are present.
    EXPECT_EQ(kept.hfields.size(), 2u);

    AssetSpecs strict = catalog("a", "mine");
    // With its own skybox unset, strict would take "theirs" if the merge got that far. Finding it
    // still unset, with one height field, shows that the clash on mesh "a" stopped the merge
    // first.
    strict.skybox.reset();
    try {
        vorrik_utils::merge::merge(strict, catalog("a", "theirs"), MergeStrategy::NoConflict);
        // ADD_FAILURE records the failure and goes on, so the checks after the handler still run;
        // FAIL would return from the test.
        ADD_FAILURE() << "no conflict reported";
    } catch (const vorrik_utils::merge::MergeError& e) {
        EXPECT_STREQ(e.what(), "Conflict key found during merge_no_conflict: a");
    }
    EXPECT_FALSE(strict.skybox);
    EXPECT_EQ(strict.hfields.size(), 1u);

    AssetSpecs no_sky;
    vorrik_utils::merge::merge(no_sky, catalog("b", "sky"), MergeStrategy::NoConflict);
    EXPECT_EQ(no_sky.skybox, "sky");
}

TEST(AssetPath, DisplayAndInFilePath) {
    const AssetPath file{std::filesystem::path("meshes/arm.obj"), std::nullopt};
    const AssetPath link = file.with_in_file_path("link1");
    EXPECT_EQ(file.display(), "meshes/arm.obj");
    EXPECT_EQ(link.display(), "meshes/arm.obj#link1");
    // A second in-file path replaces the first and is not appended to it. The call returns a new
    // path, so file still displays without a '#' part.
    EXPECT_EQ(link.with_in_file_path("link2").display(), "meshes/arm.obj#link2");
    EXPECT_EQ((AssetPath{AssetPath::Memory{"cube"}, "cube"}).display(), "memory:cube#cube");
}

}  // namespace
