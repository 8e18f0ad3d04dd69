/*
 * Exercises USDZ packages held in memory: a small archive is opened as a stage, nested in another
 * archive, and damaged in several ways. Asset paths are checked as authored, as evaluated against
 * the layer that wrote them, and as resolved to an entry. Entries are written `package[entry]`,
 * with the brackets nesting for a package inside a package.
 */
#include "test_support/usd/zip_writer.hpp"
#include "test_support/usd/memory_stage.hpp"
#include "usd_reader/error.hpp"
#include "usd_reader/zip.hpp"

#include <gtest/gtest.h>

namespace usd_reader {
namespace {

using testing::open_in_memory;
using usd_fixtures::zip_archive;

// The root layer is the first entry, which USDZ takes as the default layer. `none.png` is
// deliberately absent from the archive.
std::string package() {
    return zip_archive({
        {"root.usda", "#usda 1.0\ndef \"P\" ( references = @./geo/part.usda@</Part> ) {\n asset tex = @textures/t.png@\n}\n"},
        {"geo/part.usda", "#usda 1.0\ndef \"Part\" {\n asset inner = @../textures/t.png@\n asset gone = @../none.png@\n double x = 1\n}\n"},
        {"textures/t.png", "png bytes"},
    });
}

TEST(Usdz, RootLayerReferencesAnotherEntryAndATexture) {
    const auto stage = open_in_memory({{"robot.usdz", package()}}, "robot.usdz");
    EXPECT_TRUE(stage->composition_errors().empty());
    // `x` is authored only on `/Part`, so reading it at `/P` proves the reference to the other
    // entry was followed.
    EXPECT_EQ(testing::double_of(*stage, "/P.x"), "Double(1.0)");
    const auto tex = stage->attribute_value("/P.tex");
    ASSERT_TRUE(tex);
    EXPECT_EQ(tex->assets[0].authored, "textures/t.png");
    EXPECT_EQ(tex->assets[0].evaluated, "/mem/robot.usdz[textures/t.png]");
    EXPECT_EQ(tex->assets[0].resolved, "/mem/robot.usdz[textures/t.png]");
    // Anchored at `geo/part.usda`, which wrote it, not at the root layer: `geo/` plus
    // `../textures/t.png` gives `textures/t.png`.
    const auto inner = stage->attribute_value("/P.inner");
    EXPECT_EQ(inner->assets[0].evaluated, "/mem/robot.usdz[textures/t.png]");
    const auto gone = stage->attribute_value("/P.gone");
    EXPECT_EQ(gone->assets[0].evaluated, "/mem/robot.usdz[none.png]");
    // A missing entry still gets an evaluated path; only the resolved one is empty.
    EXPECT_EQ(gone->assets[0].resolved, std::nullopt);
}

TEST(Usdz, NestedPackagesAndReferencesIntoPackages) {
    MemoryResolver resolver;
    resolver.add("/mem/outer.usdz", zip_archive({{"inner.usdz", package()}}));
    EXPECT_EQ(resolver.read("/mem/outer.usdz[inner.usdz[textures/t.png]]"), "png bytes");
    EXPECT_EQ(resolver.read("/mem/outer.usdz[inner.usdz[missing.png]]"), std::nullopt);
    // The reference stops at the inner package and names no layer in it, so that package's own
    // root layer must supply `/P`.
    const auto stage = open_in_memory({{"outer.usdz", zip_archive({{"inner.usdz", package()}})},
                                       {"scene.usda", "#usda 1.0\ndef \"S\" ( references = @outer.usdz[inner.usdz]@</P> ) {}\n"}},
                                      "scene.usda");
    EXPECT_TRUE(stage->composition_errors().empty());
    EXPECT_EQ(stage->attribute_value("/S.tex")->assets[0].evaluated, "/mem/outer.usdz[inner.usdz[textures/t.png]]");
}

TEST(Usdz, IdentifiersAnchorInsidePackages) {
    // Each row is asset, anchor, expected. Only the innermost entry path moves: from `d/l.usda`,
    // `../a.png` drops `l.usda`, then `d`, leaving `x.usdz[a.png]`.
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"./tex.png", "/data/scene.usda", "/data/tex.png"},
        {"../a.png", "/data/sub/scene.usda", "/data/a.png"},
        {"/abs/a.png", "/data/scene.usda", "/abs/a.png"},
        {"t.png", "/p/x.usdz[d/l.usda]", "/p/x.usdz[d/t.png]"},
        {"../a.png", "/p/x.usdz[d/l.usda]", "/p/x.usdz[a.png]"},
        {"t.png", "/p/a.usdz[b.usdz[c/d.usda]]", "/p/a.usdz[b.usdz[c/t.png]]"},
        {"sub.usdz[x.usda]", "/p/s.usda", "/p/sub.usdz[x.usda]"},
    };
    for (const auto& [asset, anchor, expected] : cases) EXPECT_EQ(Resolver::create_identifier(asset, anchor), expected) << asset;
}

TEST(Usdz, DeflatedAndTruncatedPackagesAreRefused) {
    const auto deflated = zip_archive({{"root.usda", "#usda 1.0\n", true}});
    const auto whole = package();
    // A ZIP end record without a comment is 22 bytes. Cutting 30 removes it whole, 10 bytes cannot
    // hold one, and 100 bytes plus the last 22 keep a valid record whose directory offset lies
    // past the end.
    const std::pair<std::string, std::string> cases[] = {
        {deflated, "invalid USDZ package /mem/p.usdz: entry root.usda is compressed (method 8); USDZ entries must be stored uncompressed"},
        {whole.substr(0, whole.size() - 30), "invalid USDZ package /mem/p.usdz: no end of central directory record"},
        {whole.substr(0, 10), "invalid USDZ package /mem/p.usdz: truncated archive"},
        {whole.substr(0, 100) + whole.substr(whole.size() - 22), "invalid USDZ package /mem/p.usdz: truncated archive"},
        {zip_archive({}), "invalid USDZ package /mem/p.usdz: the package has no entries"},
    };
    for (const auto& [bytes, message] : cases) {
        try {
            open_in_memory({{"p.usdz", bytes}}, "p.usdz");
            // Reached only when opening throws nothing.
            ADD_FAILURE() << message;
        } catch (const ReaderError& e) {
            EXPECT_EQ(e.what(), message);
        }
    }
}

}  // namespace
}  // namespace usd_reader
