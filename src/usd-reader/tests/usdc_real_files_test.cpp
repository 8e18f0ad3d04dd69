// Crate layers written by USD tools: what a reader and a writer sharing one
// misreading of the format cannot both get right.

#include "usd_reader/stage.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace usd_reader {
namespace {

// Totals for one stage. points, faces and indices sum over its meshes, attributes leaves out
// relationships, and sampled counts individual time samples rather than the attributes that have
// them.
struct Census {
    std::size_t prims = 0;
    std::size_t meshes = 0;
    std::size_t points = 0;
    std::size_t faces = 0;
    std::size_t indices = 0;
    std::size_t attributes = 0;
    std::size_t sampled = 0;
    std::string tree;  // "path type" lines in traversal order
};

// Opens a file from the data directory and walks the composed stage depth first with an explicit
// stack, checking each mesh's consistency while counting. The checks are EXPECTs, so a bad mesh is
// reported with its path and the walk goes on.
Census census(const std::string& file) {
    const auto stage = Stage::open(std::string(RARARERUD_USD_DATA_DIR) + "/" + file, std::make_shared<FileSystemResolver>());
    EXPECT_TRUE(stage->composition_errors().empty());
    Census out;
    std::vector<std::string> pending{"/"};
    while (!pending.empty()) {
        const auto path = pending.back();
        pending.pop_back();
        const auto& children = stage->child_names(path);
        // Children are pushed in reverse because the stack pops the last one first; this keeps
        // tree in child order. The root needs its own case, or paths would begin with two slashes.
        for (auto it = children.rbegin(); it != children.rend(); ++it) pending.push_back(path == "/" ? "/" + *it : path + "/" + *it);
        // The root is visited only for its children and is not counted as a prim.
        if (path == "/") continue;
        ++out.prims;
        // A prim without a type gives an empty string, so its tree line ends in a space after the
        // path.
        const auto type = stage->type_name(path).value_or("");
        out.tree += path + " " + type + "\n";
        for (const auto& name : stage->property_names(path)) {
            const auto property = path + "." + name;
            if (stage->is_relationship(property)) continue;
            ++out.attributes;
            if (const auto samples = stage->time_samples(property)) out.sampled += samples->size();
        }
        if (type != "Mesh") continue;
        ++out.meshes;
        const auto points = stage->attribute_value(path + ".points");
        const auto counts = stage->attribute_value(path + ".faceVertexCounts");
        const auto indices = stage->attribute_value(path + ".faceVertexIndices");
        EXPECT_TRUE(points && counts && indices) << path;
        // EXPECT does not leave the loop, so this skip protects the dereferences below.
        if (!points || !counts || !indices) continue;
        for (const double x : points->reals) EXPECT_TRUE(std::isfinite(x)) << path;
        // reals is a flat list with three coordinates per point.
        const auto point_count = points->reals.size() / 3;
        std::int64_t sum = 0;
        for (const auto c : counts->ints) sum += c;
        // Each face uses as many indices as its count says, so the counts must add up to the
        // length of the index array.
        EXPECT_EQ(sum, static_cast<std::int64_t>(indices->ints.size())) << path;
        for (const auto i : indices->ints) EXPECT_TRUE(i >= 0 && static_cast<std::size_t>(i) < point_count) << path << " " << i;
        out.points += point_count;
        out.faces += counts->ints.size();
        out.indices += indices->ints.size();
    }
    return out;
}

TEST(UsdcRealFiles, RookCrateLayer) {
    const auto c = census("Rook_geom.usd");
    EXPECT_EQ(c.tree, "/Rook Xform\n/Rook/Geom Scope\n/Rook/Geom/Render Mesh\n");
    EXPECT_EQ(c.meshes, 1u);
    EXPECT_EQ(c.points, 15270u);
    EXPECT_EQ(c.faces, 15264u);
    // Equals 4 * 15264, an average of four corners per face.
    EXPECT_EQ(c.indices, 61056u);
    EXPECT_EQ(c.attributes, 7u);
}

TEST(UsdcRealFiles, AnimatedTrianglePackage) {
    const auto c = census("AnimatedTriangle.usdz");
    // Materials has no type, hence the space before its line break.
    EXPECT_EQ(c.tree,
              "/AnimatedTriangle Xform\n/AnimatedTriangle/Geom Scope\n/AnimatedTriangle/Geom/node_0 Mesh\n"
              "/AnimatedTriangle/Materials \n/AnimatedTriangle/Materials/defaultMaterial Material\n"
              "/AnimatedTriangle/Materials/defaultMaterial/Shader Shader\n");
    EXPECT_EQ(c.points, 3u);
    EXPECT_EQ(c.faces, 1u);
    EXPECT_EQ(c.sampled, 5u);
}

TEST(UsdcRealFiles, BoxAnimatedPackage) {
    const auto c = census("BoxAnimated.usdz");
    EXPECT_EQ(c.tree,
              "/BoxAnimated Xform\n/BoxAnimated/Materials Scope\n/BoxAnimated/Materials/inner Material\n"
              "/BoxAnimated/Materials/inner/surfaceShader Shader\n/BoxAnimated/Materials/outer Material\n"
              "/BoxAnimated/Materials/outer/surfaceShader Shader\n/BoxAnimated/Geom Scope\n/BoxAnimated/Geom/node_3 Mesh\n"
              "/BoxAnimated/Geom/node_0 Xform\n/BoxAnimated/Geom/node_0/node_1 Xform\n"
              "/BoxAnimated/Geom/node_0/node_1/node_2 Mesh\n");
    // The point and face totals below are sums over both meshes, node_3 and node_2.
    EXPECT_EQ(c.meshes, 2u);
    EXPECT_EQ(c.points, 320u);
    EXPECT_EQ(c.faces, 254u);
    EXPECT_EQ(c.sampled, 6u);
}

}  // namespace
}  // namespace usd_reader
