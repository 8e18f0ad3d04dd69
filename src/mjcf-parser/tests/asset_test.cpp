/*
 * Checks the reading, validation, naming and defaults of the asset section. The table tests wrap a
 * body in one asset element, parse it and compare the outcome with an expected text. Other tests
 * load a whole document and look at the lists and the ignored entries, or build single records
 * with `make` to call their methods without a parse. Validation is expected to run after class
 * defaults are filled in, so the texts of the first tests also depend on the order of the checks.
 */
#include "mjcf/debug.hpp"
#include "mjcf/error.hpp"
#include "mjcf/file_name.hpp"
#include "mjcf/parse.hpp"
#include "support/load.hpp"

#include <gtest/gtest.h>

#include <string>

namespace mjcf {
namespace {

using testing::success_of;

const std::string& kLoc = testing::kLine1;
using testing::located;

// The outcome of a parse of `<asset>body</asset>`.
std::string outcome(std::string_view body) {
    // The body is pasted in as it is, so a test can close the section inside it and open a second
    // one.
    return testing::outcome("<mujoco><asset>" + std::string(body) + "</asset></mujoco>");
}

// A record with the fields that `set` writes.
template <class R, class Set>
R make(Set&& set) {
    // Fields that `set` leaves alone keep their initial values, and returning the record lets a
    // test call a method on it in the same expression.
    R record;
    set(record);
    return record;
}

// Twelve numbers make four vertices, the smallest count that validation accepts, so rows that use
// it get past the vertex checks and reach the rule they are about.
constexpr const char* kV4 = "vertex='0 0 0 1 0 0 0 1 0 0 0 1'";

// Shared by the validation and the reading tables; `expected` may hold the mark LOC, since it
// passes through `located` before the comparison.
struct Row {
    std::string body;
    std::string expected;
};

// A record that breaks several rules reports one of them, so the rows also fix the order within a
// kind. For example, the material with texrepeat `nan 1` and metallic 2 reports metallic: the
// range checks come before the check for finite values.
TEST(AssetValidation, OneRowPerMessage) {
    // A std::string is needed here, since two character pointers can't be joined with +.
    const std::string v4 = kV4;
    // Ten vertex numbers fail the multiple of 3; nine pass it but make three vertices, one too
    // few. With four vertices the highest face index is 3, so 4 is refused. NaN counts as outside
    // a range, and an infinite emissionintensity passes the lower bound but not the check for
    // finite values. For the hfield of 65536 by 65536 the message must show 4294967296, a product
    // that doesn't fit in 32 bits. Stray spaces and commas in the expected texts are part of the
    // messages.
    const std::vector<Row> rows = {
        {"<mesh/>", "name or file should be set LOC"},
        {"<mesh name='m'/>", "file or vertex datas, only one should be set LOC"},
        {"<mesh name='m' file='a.obj' texcoord='0 0'/>", "file or vertex datas, only one should be set LOC"},
        {"<mesh name='m' file='a.obj' " + v4 + "/>", "file or vertex datas, only one should be set LOC"},
        {"<mesh name='m' vertex='0 0 0 1 0 0 0 1 0 0'/>", " Vertex length:10 should be multiple of 3 LOC"},
        {"<mesh name='m' vertex='0 0 0 1 0 0 0 1 0'/>", "Vertex length:3 should be at least 4 LOC"},
        {"<mesh name='m' vertex=''/>", "Vertex length:0 should be at least 4 LOC"},
        {"<mesh name='m' " + v4 + " texcoord='0 0 0 0 0 0 0 0 0 0 0 0'/>",
         "Texcoord length:12 should be multiple of 6*nvertex:4 LOC"},
        {"<mesh name='m' " + v4 + " texcoord='0 0 0 0 0 0 0 1.5'/>", " texcoord value should in [0,1]  LOC"},
        {"<mesh name='m' " + v4 + " texcoord='0 0 0 0 0 0 -0.1 0'/>", " texcoord value should in [0,1]  LOC"},
        {"<mesh name='m' " + v4 + " texcoord='nan 0 0 0 0 0 0 0'/>", " texcoord value should in [0,1]  LOC"},
        {"<mesh name='m' " + v4 + " normal='0 0 1 0 0 1 0 0 1'/>", "Normal length:9 is not equal to vertex length:12 LOC"},
        {"<mesh name='m' " + v4 + " face='0 1'/>", "Face length:2 should be multiple of 3 LOC"},
        {"<mesh name='m' " + v4 + " face='0 1 2 0 2 4'/>", "Face index should be less than nvertex:4 LOC"},
        {"<mesh name='m' " + v4 + " face='0 1 -1'/>", "faild to parse vec from:-1 invalid digit found in string"},
        {"<mesh name='m' " + v4 + " face='0 1 1.0'/>", "faild to parse vec from:1.0 invalid digit found in string"},
        {"<mesh name='m' vertex='0 0 x'/>", "faild to parse vec from:x invalid float literal"},
        {"<texture type='2d' builtin='flat' width='8' height='8'/>",
         "name or file should be set (except for skybox), LOC"},
        {"<texture name='' type='2d'/>", "name or file should be set (except for skybox), LOC"},
        {"<texture name='t'/>", "file should be set when builtin is none, LOC"},
        {"<texture name='t' builtin='none'/>", "file should be set when builtin is none, LOC"},
        {"<texture name='t' type='2d' builtin='checker' width='512'/>",
         "invalid width or height for builtin texture, LOC"},
        {"<texture name='t' type='2d' builtin='dynamic' width='64' height='0'/>",
         "dynamic texture requires positive width and height, LOC"},
        {"<texture name='t' type='2d' builtin='dynamic' width='-1' height='1'/>",
         "dynamic texture requires positive width and height, LOC"},
        {"<texture name='t' builtin='dynamic' width='nan'/>", "dynamic texture requires positive width and height, LOC"},
        {"<material name='m' reflectance='1.0001'/>", "reflectance should be between 0 and 1: 1.0001 LOC"},
        {"<material name='m' metallic='-0.5'/>", "metallic should be between 0 and 1: -0.5 LOC"},
        {"<material name='m' roughness='NaN'/>", "roughness should be between 0 and 1: NaN LOC"},
        {"<material name='m' emissionintensity='-0.5'/>",
         "emission intensity should be greater than or equal 0: -0.5 LOC"},
        {"<material name='m' emissionintensity='inf'/>", "material emissionintensity must be finite LOC"},
        {"<material name='m' texrepeat='1 nan'/>", "material texrepeat must contain finite values LOC"},
        {"<material name='m' texrepeat='inf 1'/>", "material texrepeat must contain finite values LOC"},
        {"<material name='m' detailpara='1 1 -inf 0'/>", "material detailpara must contain finite values LOC"},
        {"<material name='m' texrepeat='nan 1' metallic='2'/>", "metallic should be between 0 and 1: 2 LOC"},
        {"<material name='m' emission='0.5 0.5'/>", "material emission must hold 1 or 4 numbers, got 2 LOC"},
        {"<material name='m' emission=''/>", "material emission must hold 1 or 4 numbers, got 0 LOC"},
        {"<texture name='t' file='t.png'/><texture name='t' type='skybox' builtin='flat' width='8'/>",
         "Duplicate texture name found: `t`, LOC and LOC"},
        {"<material name='m' texture='t'><layer texture='n' role='normal'/></material>",
         "Material m cannot have both texture and layer LOC"},
        {"<material texture='t'><layer texture='n' role='normal'/></material>",
         "Material  cannot have both texture and layer LOC"},
        {"<hfield size='1 1 1 1' nrow='1' ncol='1' elevation='0'/>", "name or file should be set, LOC"},
        {"<hfield name='h' size='1 1 1 1'/>", "ncol should be set when file is not set, LOC"},
        {"<hfield name='h' ncol='1' size='1 1 1 1'/>", "nrow should be set when file is not set, LOC"},
        {"<hfield name='h' ncol='1' nrow='1' size='1 1 1 1'/>", "elevation should be set when file is not set, LOC"},
        {"<hfield name='h' nrow='2' ncol='3' elevation='1 2 3 4 5' size='1 1 1 1'/>",
         "elevation size:5 should match num of col*row:6, LOC"},
        {"<hfield name='h' nrow='65536' ncol='65536' elevation='' size='1 1 1 1'/>",
         "elevation size:0 should match num of col*row:4294967296, LOC"},
        {"<gsplat name='' file=''/>", "gsplat asset must have a non-empty 'name' attribute LOC"},
        {"<gsplat name='c' file=''/>", "gsplat asset must have a non-empty 'file' attribute LOC"},
    };
    // A failure here doesn't stop the loop, and the streamed body names the row.
    for (const Row& row : rows) EXPECT_EQ(outcome(row.body), located(row.expected)) << row.body;

    // The text after the last dot decides, so `scan.ply.bak` counts as bak. `.ply` is a stem
    // without an extension, `scan.` has an empty extension, and `/` and `..` hold no file name at
    // all.
    for (const char* file : {"scan.ply.bak", "scan.splat", "scan", ".ply", "scan.", "/", ".."})
        EXPECT_EQ(outcome(std::string("<gsplat name='c' file='") + file + "'/>"),
                  located("gsplat asset file must use .ply or .gcloud extension LOC"))
            << file;
}

// The counterpart of the failing rows, with many values placed right on a limit, such as
// reflectance 0, metallic 1 and a height of 0 where height isn't checked.
TEST(AssetValidation, RecordsThatPass) {
    const std::string v4 = kV4;
    // Without vertices the lengths of texcoord, normal and face have nothing to be compared with,
    // so those meshes pass. Minus zero counts as 0, and an infinite width counts as positive. A
    // checker texture needs a height for type 2d, but not for skybox or the default type, and with
    // a file the builtin size isn't checked. An hfield of 0 by 5 matches an empty elevation, since
    // both counts are 0. The gsplat extension is compared without regard to case, and a slash at
    // the end of the path is ignored.
    for (const std::string& body : std::vector<std::string>{
             "<mesh file='a/b/box.obj'/>",
             "<mesh name='m' texcoord='0 1'/>",
             "<mesh name='m' face='0 1 2'/>",
             "<mesh name='m' normal='0 0 1'/>",
             "<mesh name='m' " + v4 + " texcoord='-0 1 0 0\t0 0\n0 0'/>",
             "<mesh name='m' " + v4 + " normal='0 0 1 0 0 1 0 0 1 0 0 1' face='0 1 2 0 2 3'/>",
             "<texture name='t' file='t.png'/>",
             "<texture type='skybox' builtin='gradient' width='512'/>",
             "<texture name='t' type='2d' builtin='checker' width='512' height='512'/>",
             "<texture name='t' builtin='checker' width='512' height='0'/>",
             "<texture name='t' type='skybox' builtin='checker' width='512'/>",
             "<texture name='t' file='t.png' builtin='checker' width='0'/>",
             "<texture name='t' type='2d' builtin='dynamic' width='inf' height='1'/>",
             "<material name='m' reflectance='0' metallic='1' roughness='-0' emissionintensity='0'/>",
             "<material name='m' emission='0.5'/>",
             "<material name='m' emission='0 0 1 1'/>",
             // Assets with neither name nor file have no name to repeat.
             "<texture type='skybox' builtin='gradient' width='512'/><texture type='skybox' builtin='flat' width='8'/>",
             "<hfield file='terrain/hills.png' size='1 1 1 1'/>",
             "<hfield name='' file='a.png' size='1 1 1 1'/>",
             "<hfield name='h' nrow='0' ncol='5' elevation='' size='1 1 1 1'/>",
             "<hfield name='h' nrow='2' ncol='3' elevation='1 2 3 4 5 6' size='1 1 1 1'/>",
             "<gsplat name='c' file='clouds/scan.ply'/>",
             "<gsplat name='c' file='scan.PLY'/>",
             "<gsplat name='c' file='scan.Ply'/>",
             "<gsplat name='c' file='scan.gcloud'/>",
             "<gsplat name='c' file='clouds.ply/'/>",
             "<model file='missing/arm.xml'/>",
             "<lidar name='l' hscan='4'/>",
         })
        EXPECT_EQ(outcome(body), "ok") << body;
    // The material rules let a material go unnamed; the name check does not.
    EXPECT_EQ(outcome("<material/>"), located("Material must have a name: LOC"));
}

// These cases hold two or more faulty records, and the message tells which was checked first.
// Materials come before meshes, meshes before textures, and hfields before gsplats. A change of
// that order changes which fault a user sees.
TEST(AssetValidation, KindsInFixedOrderSectionsInDocumentOrder) {
    // The mesh comes first in the document, yet materials are checked first.
    EXPECT_EQ(outcome("<mesh/><texture name='t'/><material name='m' reflectance='2'/>"),
              located("reflectance should be between 0 and 1: 2 LOC"));
    // The texture would fail with the text about builtin being none, so this message can come only
    // from the mesh.
    EXPECT_EQ(outcome("<texture name='t'/><mesh/>"), located("name or file should be set LOC"));
    // The gsplat stands first and has a refused extension, yet the hfield is reported.
    EXPECT_EQ(outcome("<gsplat name='c' file='c.txt'/><hfield name='h' size='1 1 1 1'/>"),
              located("ncol should be set when file is not set, LOC"));
    // The first section is validated whole before the second.
    EXPECT_EQ(outcome("<mesh/></asset><asset><material name='m' metallic='2'/>"),
              located("name or file should be set LOC"));
}

// These faults are found while attributes are read, so no validation rule is reached: the message
// starts with the element, and for a bad value also with the attribute.
TEST(AssetReading, ValueErrorsShowTheirPath) {
    // 2147483648 is one above the largest i32. Too few numbers are reported with their count, too
    // many without it. Two possible names are joined with `or`, while a longer list starts with
    // `one of`. If several required attributes are missing, one is named: `@name` before `@file`
    // for gsplat, and `@texture` before `@role` for layer.
    const std::vector<Row> rows = {
        {"<material depthbias='2147483648'/>", "material@depthbias: invalid type: string \"2147483648\", expected i32 LOC"},
        {"<material castshadow='yes'/>", "material@castshadow: invalid type: string \"yes\", expected a boolean LOC"},
        {"<material rgba='1 1 1 1 1'/>", "material@rgba: expected array length 4, but found more elements LOC"},
        {"<mesh scale='1 2'/>", "mesh@scale: invalid length 2, expected an array of length 3 LOC"},
        {"<mesh refquat='1 0 0 0 0'/>", "mesh@refquat: expected array length 4, but found more elements LOC"},
        {"<texture type='Cube'/>",
         "texture@type: unknown variant `Cube`, expected one of `cube`, `2d`, `skybox`, `envhdr`, `envdiff`, "
         "`envspec`, `probe` LOC"},
        {"<texture colorspace='srgb'/>", "texture@colorspace: unknown variant `srgb`, expected `sRGB` or `linear` LOC"},
        {"<texture builtin=''/>",
         "texture@builtin: unknown variant ``, expected one of `none`, `gradient`, `checker`, `flat`, `dynamic` LOC"},
        {"<texture nchannel='256'/>", "texture@nchannel: invalid type: string \"256\", expected u8 LOC"},
        {"<texture gridsize='-1 2'/>", "texture@gridsize: invalid type: string \"-1\", expected u32 LOC"},
        {"<texture gridsize='1 2 3'/>", "texture@gridsize: expected array length 2, but found more elements LOC"},
        {"<hfield name='h'/>", "hfield: missing field `@size` LOC"},
        {"<hfield size='1 1 1'/>", "hfield@size: invalid length 3, expected an array of length 4 LOC"},
        {"<hfield nrow='2.5' size='1 1 1 1'/>", "hfield@nrow: invalid type: string \"2.5\", expected u32 LOC"},
        {"<gsplat/>", "gsplat: missing field `@name` LOC"},
        {"<gsplat name='c'/>", "gsplat: missing field `@file` LOC"},
        {"<model name='arm'/>", "model: missing field `@file` LOC"},
        {"<material><layer/></material>", "layer: missing field `@texture` LOC"},
        {"<material><layer texture='t'/></material>", "layer: missing field `@role` LOC"},
    };
    for (const Row& row : rows) EXPECT_EQ(outcome(row.body), located(row.expected)) << row.body;
}

TEST(AssetReading, ListsGatherInDocumentOrder) {
    auto read = success_of<Mujoco>(
        "<mujoco><asset mesh='x'>\n<mesh name='a' file='a.obj'/><texture name='t' file='t.png'/>"
        "<Mesh/><mesh name='b' file='b.obj' colour='red'/>skip<foo/>\n"
        "<material name='m' depthbias=' +7 ' texuniform=' 1 '><layer texture='x' role='RGB'/><bar/>"
        "<layer texture='y' role='normal'/><layer texture='z' role=''/><layer texture='w' role='unknown'/>"
        "</material>\n<model file='parts/arm.xml'/></asset><asset/></mujoco>");
    const Mujoco& model = read.model;
    // The empty section at the end still gets an entry of its own.
    ASSERT_EQ(model.asset.size(), 2u);
    const Asset& first = model.asset[0];
    // ASSERT_EQ ends the test on a mismatch, so the indexing below can't run past the end of the
    // list.
    ASSERT_EQ(first.mesh.size(), 2u);
    EXPECT_EQ(first.mesh[0].name, "a");
    EXPECT_EQ(first.mesh[1].name, "b");
    ASSERT_EQ(first.texture.size(), 1u);
    // The element has no type attribute; Cube is the value used in that case, whereas an absent
    // builtin stays unset.
    EXPECT_EQ(first.texture[0].type_, TextureType::Cube);
    EXPECT_FALSE(first.texture[0].builtin);
    const Material& material = first.material.at(0);
    // A plus sign and spaces around the number are accepted.
    EXPECT_EQ(material.depthbias, 7);
    // The text ` 1 ` is read as true after trimming.
    EXPECT_EQ(material.texuniform, true);
    ASSERT_EQ(material.layers.size(), 4u);
    // A role that isn't known is no error, unlike an unknown texture type: `RGB` in capitals, the
    // empty text and `unknown` all become Unknown.
    EXPECT_EQ(material.layers[0].role, MaterialRole::Unknown);
    EXPECT_EQ(material.layers[1].role, MaterialRole::Normal);
    EXPECT_EQ(material.layers[2].role, MaterialRole::Unknown);
    EXPECT_EQ(material.layers[3].role, MaterialRole::Unknown);
    // The fourth layer is the one with texture `w`, so the order held although `<bar/>` stands
    // between the layers.
    EXPECT_EQ(material.layers[3].texture, "w");
    const Model& attached = first.model.at(0);
    EXPECT_FALSE(attached.name);
    EXPECT_EQ(attached.file, "parts/arm.xml");
    EXPECT_EQ(attached.info, "at line: 4 in: /m/robot.xml");
    const Asset& second = model.asset[1];
    // Looks at all seven lists, so nothing from the first section may leak into the second.
    EXPECT_TRUE(second.material.empty() && second.mesh.empty() && second.texture.empty() && second.hfield.empty() &&
                second.gsplat.empty() && second.model.empty() && second.lidar.empty());

    std::vector<std::string> ignored;
    for (const auto& entry : read.ignored) ignored.push_back(entry.text());
    // Not strictly document order: `mesh@colour` is expected before `Mesh`, although `<Mesh/>`
    // stands before that mesh in the text. The attribute of `asset` comes first and has no
    // location.
    EXPECT_EQ(ignored, (std::vector<std::string>{"asset@mesh", "mesh@colour at line: 2 in: /m/robot.xml",
                                                 "Mesh at line: 2 in: /m/robot.xml",
                                                 "$text at line: 2 in: /m/robot.xml",
                                                 "foo at line: 2 in: /m/robot.xml",
                                                 "bar at line: 3 in: /m/robot.xml"}));
}

// Covers the two path functions directly, then the record methods that build on a file name, with
// and without an explicit name.
TEST(AssetNames, FileStemAndExtensionRules) {
    struct Case {
        std::string_view file;
        std::optional<std::string_view> stem;
        std::optional<std::string_view> extension;
    };
    // The last dot splits the name, so `mesh.tar.gz` gives `mesh.tar` and `gz`. A leading dot
    // belongs to the stem, as in `.obj`. An extension can be empty, as for `scan.`, which is not
    // the same as having none, as for `box`. Slashes at the end are dropped first, and a path that
    // is empty or ends in `..` has neither part; nor have `/` and `.` alone.
    const std::vector<Case> cases = {
        {"a/b/box.obj", "box", "obj"},    {"mesh.tar.gz", "mesh.tar", "gz"}, {".obj", ".obj", std::nullopt},
        {"dir/", "dir", std::nullopt},    {"box", "box", std::nullopt},      {"scan.", "scan", ""},
        {"a/./b.png", "b", "png"},        {"clouds.ply//", "clouds", "ply"}, {"./x.stl", "x", "stl"},
        {"", std::nullopt, std::nullopt}, {"/", std::nullopt, std::nullopt}, {".", std::nullopt, std::nullopt},
        {"..", std::nullopt, std::nullopt}, {"a/..", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(file_stem(c.file), c.stem) << c.file;
        EXPECT_EQ(file_extension(c.file), c.extension) << c.file;
    }

    EXPECT_EQ(make<Mesh>([](Mesh& m) { m.file = "a/b/box.obj"; }).file_stem(), "box");
    EXPECT_EQ(make<Texture>([](Texture& t) { t.file = "textures/sky/grid.png"; }).name_or_stem(), "grid");
    // A name that is set but empty still wins over the file, so the stem `a` isn't used.
    EXPECT_EQ(make<Texture>([](Texture& t) { t.name = "", t.file = "a.png"; }).name_or_stem(), "");
    // With neither name nor file the result is empty text and not an exception.
    EXPECT_EQ(Texture{}.name_or_stem(), "");
    EXPECT_EQ(make<HField>([](HField& h) { h.file = "dir/map.tar.gz"; }).name_or_stem(), "map.tar");
    // The name is taken before the file is looked at, so a path without a stem does no harm here.
    EXPECT_EQ(make<HField>([](HField& h) { h.name = "h", h.file = ".."; }).name_or_stem(), "h");
    // Four paths without a stem; with no name to fall back on, the methods must throw.
    for (const char* file : {"", "..", "/", "a/.."}) {
        // EXPECT_THROW checks the type alone, so the inner catch compares the text and then throws
        // the same exception on for the outer check.
        EXPECT_THROW(
            {
                try {
                    make<HField>([&](HField& h) { h.file = file; }).name_or_stem();
                } catch (const ParseError& error) {
                    EXPECT_EQ(std::string(error.what()), std::string("invalid file ") + file);
                    throw;
                }
            },
            ParseError);
        // Here the type of the exception is enough; the text was compared for HField above.
        EXPECT_THROW(make<Texture>([&](Texture& t) { t.file = file; }).name_or_stem(), ParseError);
        EXPECT_THROW(make<Mesh>([&](Mesh& m) { m.file = file; }).file_stem(), ParseError);
    }
}

TEST(AssetNames, AMeshWithoutFileNamesItselfInFull) {
    try {
        // Fields of different types are set, so the dump shows text, a list and a boolean next to
        // fields that are unset.
        make<Mesh>([](Mesh& m) {
            m.name = "m";
            m.scale = std::array{1.0f, 2.0f, 0.5f};
            m.acd = true;
            m.info = "here";
        }).file_stem();
        // Reached if file_stem didn't throw; without it the test would pass with nothing checked.
        FAIL();
    } catch (const ParseError& error) {
        // The whole text is compared, so a new field in Mesh or another order of fields in the
        // dump changes this expectation. Set values show as Some, unset ones as None, and whole
        // floats keep their `.0`.
        EXPECT_STREQ(error.what(),
                     "file is None Mesh { name: Some(\"m\"), class: None, file: None, scale: Some([1.0, 2.0, 0.5]), "
                     "vertex: None, texcoord: None, normal: None, face: None, refpos: None, refquat: None, "
                     "acd: Some(true), info: \"here\" }");
    }
    // Inline data of any size is cut in the message.
    std::string vertices;
    // Six bytes for each of 200000 rounds make 1200000 bytes, the count that the shortened message
    // must give.
    for (int i = 0; i < 200000; ++i) vertices += "0.125 ";
    try {
        make<Mesh>([&](Mesh& m) { m.vertex = vertices; }).file_stem();
        FAIL();
    } catch (const ParseError& error) {
        const std::string message = error.what();
        // The bound depends on the debug limit and not on the size of the data: a message that
        // held the 1200000 bytes in full is meant to break it.
        EXPECT_LT(message.size(), 2 * kDebugTextLimit + 200);
        EXPECT_NE(message.find("... (1200000 bytes)"), std::string::npos) << message;
    }
}

// The record keeps lists as text, and the parse methods turn them into numbers on a call, without
// the length rules of validation.
TEST(AssetMeshes, InlineListsParseAnew) {
    const Mesh mesh = make<Mesh>([](Mesh& m) {
        // Mixes space, tab, line break and a double space, which all separate numbers, with blanks
        // at both ends.
        m.vertex = " 1\t2\n3  4 ";
        m.face = "+0 1 2";
    });
    // Four numbers aren't a multiple of 3, yet they are returned.
    EXPECT_EQ(mesh.parse_vertex(), (std::vector<float>{1, 2, 3, 4}));
    EXPECT_EQ(mesh.parse_face(), (std::vector<std::uint32_t>{0, 1, 2}));
    // An absent list gives an empty optional, while the empty text below gives a list with no
    // items, so a caller can tell the two apart.
    EXPECT_FALSE(mesh.parse_normal());
    EXPECT_EQ(make<Mesh>([](Mesh& m) { m.texcoord = ""; }).parse_texcoord(), std::vector<float>{});
}

}  // namespace
}  // namespace mjcf

namespace mjcf {
namespace {

TEST(AssetDefaults, MaterialsAndMeshesTakeTheirClassValues) {
    // The outer defaults give a mesh scale, a colour and a layer; class f, nested in them, adds a
    // mesh file and a material texture. The third mesh has neither name nor file of its own, so
    // the document loads only because the file from its class is filled in before validation.
    const Mujoco model = testing::load(
        "<mujoco><default><mesh scale='2 2 2'/><material rgba='1 0 0 1'><layer texture='d' role='orm'/></material>"
        "<default class='f'><mesh file='default.obj'/><material texture='tx'/></default></default>"
        "<asset><mesh name='a' file='a.obj'/><mesh name='b' file='b.obj' scale='1 1 1'/><mesh class='f'/>"
        "<material name='m'><layer texture='x' role='rgb'/><layer texture='y' role='normal'/></material>"
        "</asset></mujoco>");
    const Asset& asset = model.asset.at(0);
    EXPECT_EQ(asset.mesh[0].scale, (std::array{2.0f, 2.0f, 2.0f}));
    // The element's own scale stays as it is.
    EXPECT_EQ(asset.mesh[1].scale, (std::array{1.0f, 1.0f, 1.0f}));
    EXPECT_EQ(asset.mesh[2].file, "default.obj");
    // Class f sets no scale, so the value comes from the defaults around it.
    EXPECT_EQ(asset.mesh[2].scale, (std::array{2.0f, 2.0f, 2.0f}));
    EXPECT_EQ(asset.mesh[2].info, kLoc);
    const Material& material = asset.material.at(0);
    EXPECT_EQ(material.rgba, (std::array{1.0f, 0.0f, 0.0f, 1.0f}));
    // Layers are joined, not replaced: the two of the material come first and the default layer
    // `d` follows. Other code may depend on that order, so the textures are compared as a list.
    std::vector<std::string> layers;
    for (const Layer& layer : material.layers) layers.push_back(layer.texture);
    EXPECT_EQ(layers, (std::vector<std::string>{"x", "y", "d"}));

    // An unknown class is reported without a location. The material below has no name either, so
    // the class is looked up before the name check.
    EXPECT_EQ(outcome("<mesh class='nope' file='a.obj'/>"), "invalid class nope");
    EXPECT_EQ(outcome("<material class='nope'/>"), "invalid class nope");
    // Defaults come before validation: a class texture meets own layers.
    EXPECT_EQ(testing::load_failure("<mujoco><default class='main'><material texture='tx'/></default><asset>"
                                    "<material name='n'><layer texture='x' role='rgb'/></material></asset></mujoco>"),
              located("Material n cannot have both texture and layer LOC"));
}

}  // namespace
}  // namespace mjcf
