/*
 * Checks opening a stage, walking its prims, reading its metadata, anchoring asset paths and
 * reporting diagnostics. Tests that depend on the real file system, such as links and odd file
 * names, use a fixture with a temporary directory; the rest build their layers in memory under
 * "/mem/". Expected failures are caught by hand where the kind or message matters, with a recorded
 * failure right after the call in case nothing is thrown.
 */
#include "memory_usd_stage.hpp"
#include "tarquen_usd_scene/error.hpp"
#include "tarquen_usd_scene/stage.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

namespace tarquen_usd_scene {
namespace {

using testing::usd_stage_in_memory;
using testing::usd_stage_of;

// Keeps the order of the traversal, so comparing with a list checks the order of visits as well as
// which prims were visited.
std::vector<std::string> paths_of(const UsdStage& stage) {
    std::vector<std::string> out;
    for (const auto& prim : stage.prims()) out.push_back(prim.path());
    return out;
}

// Gives a test its own directory, made before the body runs and removed with its contents
// afterwards.
class TempDir : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and test name keep tests that run at the same time out of each other's
        // files.
        dir_ = std::filesystem::temp_directory_path() /
               ("usd-stage-test-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    // The stream is a temporary, so the file is flushed and closed when the statement ends and can
    // be opened at once. It does not create directories: a name such as real/scene.usda needs its
    // parent made first.
    void write(const std::filesystem::path& name, const std::string& text) { std::ofstream(dir_ / name) << text; }
    std::filesystem::path dir_;
};

using UsdStageFiles = TempDir;

TEST_F(UsdStageFiles, MissingFileFailsWithTheOperatingSystemError) {
    try {
        UsdStage::open(dir_ / "missing.usda");
        ADD_FAILURE();
    } catch (const std::filesystem::filesystem_error& e) {
        // A missing file surfaces as the standard filesystem error and not as a `UsdError`, so
        // callers that catch only the latter will not see it.
        EXPECT_EQ(e.code(), std::errc::no_such_file_or_directory);
    }
}

TEST_F(UsdStageFiles, SymbolicLinkStoresTheTargetAndAnchorsThere) {
    std::filesystem::create_directories(dir_ / "real");
    write("real/scene.usda", "#usda 1.0\ndef \"P\" { asset tex = @./tex.png@ }\n");
    write("real/tex.png", "png");
    std::filesystem::create_symlink(dir_ / "real" / "scene.usda", dir_ / "link.usda");
    const auto stage = UsdStage::open(dir_ / "link.usda");
    // Made canonical because the temporary directory may itself be reached through a link, and the
    // stage stores the fully resolved path.
    const auto real = std::filesystem::canonical(dir_ / "real");
    EXPECT_EQ(stage.path(), real / "scene.usda");
    const auto asset = stage.asset_path_attribute(stage.attribute(PrimRef("/P"), "tex"));
    ASSERT_TRUE(asset);
    EXPECT_EQ(asset->authored_path, "./tex.png");
    // The texture exists only beside the real file. Anchoring at the link would give tex.png
    // directly under the temporary directory, where there is none.
    EXPECT_EQ(asset->identifier, (real / "tex.png").native());
    EXPECT_EQ(asset->resolved_path, (real / "tex.png").native());
}

TEST_F(UsdStageFiles, PathThatIsNotUtf8IsInvalidInput) {
    // The byte 0xff cannot occur in UTF-8. The file is really written under this name, so the
    // error must come from the name and not from a missing file.
    const std::string name = "bad\xff.usda";
    write(name, "#usda 1.0\n");
    try {
        UsdStage::open(dir_ / name);
        ADD_FAILURE();
    } catch (const UsdError& e) {
        EXPECT_EQ(e.kind(), ErrorKind::InvalidInput);
        EXPECT_TRUE(std::string(e.what()).starts_with("USD path is not valid UTF-8: "));
    }
}

TEST(UsdStage, TraversalSkipsClassOverAndInactiveSubtrees) {
    // The class and the inactive prim each contain a plain def, which must vanish along with its
    // parent.
    const auto empty = usd_stage_of("class \"C\" { def \"D\" {} }\nover \"O\" {}\ndef \"I\" ( active = false ) { def \"Child\" {} }\n");
    EXPECT_TRUE(empty.prims().empty());
    const auto stage = usd_stage_of("def \"A\" { def \"A1\" { def \"A1a\" {} } def \"A2\" {} }\ndef \"B\" { over \"Skip\" { def \"Below\" {} } }\n");
    // The walk goes depth first with parents ahead of their children. Below is a def, but it sits
    // under an over and is dropped with it.
    EXPECT_EQ(paths_of(stage), (std::vector<std::string>{"/A", "/A/A1", "/A/A1/A1a", "/A/A2", "/B"}));
}

TEST(UsdStage, StageMetadataTables) {
    // A name with or without the leading slash gives the same path, and an empty name counts as
    // none.
    const std::pair<std::string, std::optional<std::string>> default_prims[] = {
        {"(defaultPrim = \"World\")\n", "/World"}, {"(defaultPrim = \"/World\")\n", "/World"},
        {"(defaultPrim = \"\")\n", std::nullopt}, {"", std::nullopt}};
    for (const auto& [head, expected] : default_prims) EXPECT_EQ(usd_stage_of(head).default_prim_path(), expected) << head;

    // A value of the wrong type falls back to Y, but a string that names no axis is passed through
    // unchanged, so callers cannot assume Y or Z.
    const std::pair<std::string, std::string> up_axes[] = {
        {"(upAxis = \"Z\")\n", "Z"}, {"", "Y"}, {"(upAxis = 1)\n", "Y"}, {"(upAxis = \"sideways\")\n", "sideways"}};
    for (const auto& [head, expected] : up_axes) EXPECT_EQ(usd_stage_of(head).up_axis(), expected) << head;

    EXPECT_EQ(usd_stage_of("(metersPerUnit = 0.01)\n").meters_per_unit(), 0.01);
    // Missing units stay empty instead of taking a default, which leaves that choice to the
    // caller.
    EXPECT_EQ(usd_stage_of("").meters_per_unit(), std::nullopt);
    usd_reader::Value single;
    single.kind = usd_reader::ValueKind::Float;
    // 0.01f widened to double is not the same number as 0.01, so the expected value has to be the
    // widened one. Integers are refused even though they are numeric.
    single.reals = {static_cast<double>(0.01f)};
    EXPECT_EQ(meters_per_unit_from_value(single), static_cast<double>(0.01f));
    usd_reader::Value integer;
    integer.kind = usd_reader::ValueKind::Int;
    integer.ints = {1};
    try {
        meters_per_unit_from_value(integer);
        ADD_FAILURE();
    } catch (const UsdError& e) {
        EXPECT_EQ(e.kind(), ErrorKind::InvalidData);
        EXPECT_STREQ(e.what(), "expected numeric metersPerUnit stage metadata, got Int(1)");
    }
    EXPECT_THROW(usd_stage_of("(metersPerUnit = \"one\")\n").meters_per_unit(), UsdError);
}

TEST(UsdStage, PrimAtKeepsThePrimPart) {
    const auto stage = usd_stage_of("def Xform \"A\" { def Cube \"B\" {} }\n");
    EXPECT_EQ(stage.prim_at("/A/B.xformOp:translate").path(), "/A/B");
    // Text that does not parse as a path is kept as it is instead of raising an error.
    EXPECT_EQ(stage.prim_at("not a path").path(), "not a path");
    EXPECT_EQ(stage.type_name(stage.prim_at("/A/B.size")), "Cube");
    EXPECT_EQ(stage.type_name(PrimRef("/Nowhere")), std::nullopt);
}

TEST(UsdStage, AssetPathsAnchorAtTheStageFile) {
    const auto stage = usd_stage_in_memory(
        {{"scene.usda", "#usda 1.0\ndef \"P\" ( references = @sub/ref.usda@</R> ) {\n asset tex = @./tex.png@\n asset abs = @/elsewhere/a.png@\n token name = \"x\"\n}\n"},
         {"tex.png", "png"},
         {"sub/ref.usda", "#usda 1.0\ndef \"R\" { asset inner = @../textures/t.png@ }\n"}},
        "scene.usda");
    const auto tex = stage.asset_path_attribute(stage.attribute(PrimRef("/P"), "tex"));
    ASSERT_TRUE(tex);
    EXPECT_EQ(tex->authored_path, "./tex.png");
    EXPECT_EQ(tex->identifier, "/mem/tex.png");
    EXPECT_EQ(tex->resolved_path, "/mem/tex.png");
    const auto abs = stage.asset_path_attribute(stage.attribute(PrimRef("/P"), "abs"));
    // An absolute path is its own identifier and is not moved under "/mem/". No such file is held
    // in memory, so it has an identifier but no resolved path.
    EXPECT_EQ(abs->identifier, "/elsewhere/a.png");
    EXPECT_EQ(abs->resolved_path, std::nullopt);
    // An asset authored in a referenced layer is anchored where it was written.
    EXPECT_EQ(stage.asset_path_attribute(stage.attribute(PrimRef("/P"), "inner"))->identifier, "/mem/textures/t.png");
    // An absent attribute is an ordinary empty result; an attribute of another type, as below, is
    // an error.
    EXPECT_EQ(stage.asset_path_attribute(stage.attribute(PrimRef("/P"), "missing")), std::nullopt);
    try {
        stage.asset_path_attribute(stage.attribute(PrimRef("/P"), "name"));
        ADD_FAILURE();
    } catch (const UsdError& e) {
        EXPECT_EQ(e.kind(), ErrorKind::InvalidData);
        EXPECT_STREQ(e.what(), "expected asset attribute /P.name, got Token(\"x\")");
    }
}

TEST(UsdStage, DiagnosticsCarryCodeMessageAndDetail) {
    const auto stage = usd_stage_of("(subLayers = [@./missing.usda@])\ndef \"P\" {}\n");
    const auto diagnostics = stage.diagnostics();
    ASSERT_EQ(diagnostics.size(), 1u);
    EXPECT_EQ(diagnostics[0].code, "UnresolvedSublayer");
    EXPECT_EQ(diagnostics[0].message,
              "could not open sublayer ./missing.usda (no such file or package entry): prim </> in /mem/stage.usda");
    EXPECT_EQ(diagnostics[0].detail, "UnresolvedSublayer { layer: \"/mem/stage.usda\", prim: \"/\", subject: "
                                     "\"./missing.usda\", reason: \"no such file or package entry\" }");
    // A sublayer that cannot be opened is reported, but the stage still opens and keeps its own
    // prims.
    EXPECT_EQ(paths_of(stage), std::vector<std::string>{"/P"});
}

}  // namespace
}  // namespace tarquen_usd_scene
