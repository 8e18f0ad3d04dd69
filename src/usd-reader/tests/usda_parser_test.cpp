/*
 * Feeds small text layers to parse_usda and compares the returned Layer, or the thrown error, with
 * literal expectations. Single-value tests wrap one property line in a prim and pull that property
 * back out, then compare its kind and its debug_text rendering. One larger layer covers metadata,
 * list edits, time samples and variants together. The last two tests probe limits: exact error
 * positions, and prim nesting at the permitted maximum on a very small stack.
 */
#include "test_support/usd/small_stack.hpp"
#include "usd_reader/error.hpp"
#include "usd_reader/usda.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace usd_reader {
namespace {

// Entry 0 of prims is the layer's root, so a layer with one prim has two entries and the prim sits
// at index 1. EXPECT is used because the ASSERT macros need a function returning void. The result
// refers into the layer, so callers keep the Layer in a named local while they use it.
const PropertySpec& only_property(const Layer& layer) {
    EXPECT_EQ(layer.prims.size(), 2u);
    EXPECT_EQ(layer.prims[1].properties.size(), 1u);
    return layer.prims[1].properties.front();
}

Layer parse_property(const std::string& line) {
    return parse_usda("#usda 1.0\ndef \"P\" {\n    " + line + "\n}\n", "test.usda");
}

// Compares the type name as well as the kind because several declared types share one kind:
// color3f and point3f both store Vec3f data, and only type_name still tells them apart. The block
// case runs the other way: float a = None keeps the type name float while its kind becomes
// ValueBlock.
TEST(UsdaParser, EveryValueTypeKeepsKindDeclaredTypeAndValue) {
    struct Case {
        std::string line;
        std::string type_name;
        ValueKind kind;
        std::string debug;
    };
    // The debug column also pins conversions. The nearest half to 0.1 is 1.599609375 / 16 =
    // 0.0999755859375, hence 0.099975586, while float 0.1 prints in its short form. Matrices
    // flatten row by row, so ((1, 2), (3, 4)) becomes 1, 2, 3, 4. A trailing comma adds no
    // element, and an empty array still takes its kind from the declared type.
    const Case cases[] = {
        {"bool a = true", "bool", ValueKind::Bool, "Bool(true)"},
        {"uchar a = 255", "uchar", ValueKind::Uchar, "Uchar(255)"},
        {"int a = -7", "int", ValueKind::Int, "Int(-7)"},
        {"uint a = 4000000000", "uint", ValueKind::Uint, "Uint(4000000000)"},
        {"int64 a = -9000000000", "int64", ValueKind::Int64, "Int64(-9000000000)"},
        {"uint64 a = 18446744073709551615", "uint64", ValueKind::Uint64, "Uint64(18446744073709551615)"},
        {"half a = 0.5", "half", ValueKind::Half, "Half(0.5)"},
        {"half a = 0.1", "half", ValueKind::Half, "Half(0.099975586)"},
        {"float a = 0.1", "float", ValueKind::Float, "Float(0.1)"},
        {"double a = 1e-8", "double", ValueKind::Double, "Double(1e-8)"},
        {"double a = -inf", "double", ValueKind::Double, "Double(-inf)"},
        {"float a = inf", "float", ValueKind::Float, "Float(inf)"},
        {"double a = nan", "double", ValueKind::Double, "Double(NaN)"},
        {"timecode a = 3", "timecode", ValueKind::TimeCode, "TimeCode(3.0)"},
        {"string a = 'it\\'s'", "string", ValueKind::String, "String(\"it's\")"},
        {"string a = \"\"\"two\nlines \"q\" \"\"\"", "string", ValueKind::String, "String(\"two\\nlines \\\"q\\\" \")"},
        {"string a = \"tab\\there\"", "string", ValueKind::String, "String(\"tab\\there\")"},
        {"token a = \"box\"", "token", ValueKind::Token, "Token(\"box\")"},
        {"token[] a = [\"x\", \"y\",]", "token[]", ValueKind::TokenVec, "TokenVec([\"x\", \"y\"])"},
        {"asset a = @./tex.png@", "asset", ValueKind::AssetPath, "AssetPath(@./tex.png@)"},
        {"asset a = @@@odd@name.png@@@", "asset", ValueKind::AssetPath, "AssetPath(@odd@name.png@)"},
        {"asset[] a = [@a.png@, @b.png@]", "asset[]", ValueKind::AssetPathVec, "AssetPathVec([@a.png@, @b.png@])"},
        {"quath a = (1, 0, 0, 0)", "quath", ValueKind::Quath, "Quath((1.0, 0.0, 0.0, 0.0))"},
        {"quatf a = (0.5, 0.5, 0.5, 0.5)", "quatf", ValueKind::Quatf, "Quatf((0.5, 0.5, 0.5, 0.5))"},
        {"quatd[] a = [(1, 0, 0, 0)]", "quatd[]", ValueKind::QuatdVec, "QuatdVec([(1.0, 0.0, 0.0, 0.0)])"},
        {"int3 a = (1, 2, 3)", "int3", ValueKind::Vec3i, "Vec3i((1, 2, 3))"},
        {"half3 a = (1, 2, 3)", "half3", ValueKind::Vec3h, "Vec3h((1.0, 2.0, 3.0))"},
        {"color3f a = (1, 0.5, 0)", "color3f", ValueKind::Vec3f, "Vec3f((1.0, 0.5, 0.0))"},
        {"point3f[] a = [(0, 0, 0), (1, 2, 3)]", "point3f[]", ValueKind::Vec3fVec,
         "Vec3fVec([(0.0, 0.0, 0.0), (1.0, 2.0, 3.0)])"},
        {"normal3d a = (0, 0, 1)", "normal3d", ValueKind::Vec3d, "Vec3d((0.0, 0.0, 1.0))"},
        {"vector3h a = (0, 1, 0)", "vector3h", ValueKind::Vec3h, "Vec3h((0.0, 1.0, 0.0))"},
        {"texCoord2f[] a = [(0, 1)]", "texCoord2f[]", ValueKind::Vec2fVec, "Vec2fVec([(0.0, 1.0)])"},
        {"color4d a = (1, 1, 1, 1)", "color4d", ValueKind::Vec4d, "Vec4d((1.0, 1.0, 1.0, 1.0))"},
        {"double2 a = (1, 2)", "double2", ValueKind::Vec2d, "Vec2d((1.0, 2.0))"},
        {"matrix2d a = ((1, 2), (3, 4))", "matrix2d", ValueKind::Matrix2d, "Matrix2d((1.0, 2.0, 3.0, 4.0))"},
        {"frame4d a = ((1,0,0,0),(0,1,0,0),(0,0,1,0),(5,6,7,1))", "frame4d", ValueKind::Matrix4d,
         "Matrix4d((1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 5.0, 6.0, 7.0, 1.0))"},
        {"float a = None", "float", ValueKind::ValueBlock, "ValueBlock"},
        {"int[] a = []", "int[]", ValueKind::IntVec, "IntVec([])"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const Layer layer = parse_property(c.line);
        const auto& property = only_property(layer);
        EXPECT_EQ(property.type_name, c.type_name);
        // ASSERT guards the dereferences below; a missing value ends the whole test, so later
        // cases do not run.
        ASSERT_TRUE(property.default_value);
        EXPECT_EQ(property.default_value->kind, c.kind);
        EXPECT_EQ(debug_text(*property.default_value), c.debug);
    }
}

// Looks at the stored bit patterns, since printed decimals could hide a value kept at higher
// precision.
TEST(UsdaParser, HalvesKeepSixteenBits) {
    const Layer layer = parse_property("half2 a = (0.1, 65504)");
    const auto& value = *only_property(layer).default_value;
    ASSERT_EQ(value.halves.size(), 2u);
    // 0x2e66 has exponent field 11 and mantissa 614, which is 2^-4 * (1 + 614/1024), the half
    // nearest 0.1.
    EXPECT_EQ(value.halves[0], 0x2e66);
    // 0x7bff is the largest finite half: 2^15 * (1 + 1023/1024) = 65504.
    EXPECT_EQ(value.halves[1], 0x7bff);
}

TEST(UsdaParser, PropertyFormsTimeSamplesConnectionsAndMetadata) {
    const Layer layer = parse_usda(R"(#usda 1.0
( defaultPrim = "World"
  upAxis = "Z"
  metersPerUnit = 1
  subLayers = [@./physics.usda@ (offset = 10; scale = 2), @geo.usda@]
  customLayerData = { string creator = "hand"  dictionary nested = { int[] n = [1, 2] } }
  "layer doc" )
def Xform "World" ( kind = "component" prepend apiSchemas = ["A"] delete apiSchemas = ["B"]
    variants = { string colliders = "box" } prepend variantSets = "colliders" ) {
    custom uniform double3 xformOp:translate.timeSamples = { 0: (1, 2, 3), 1.5: None, }
    color3f inputs:c.connect = </World/Shader.outputs:out>
    prepend rel material:binding = [</M1>, </M2>]
    delete rel material:binding = </M0>
    texCoord2f[] primvars:st = [(0, 0)] ( interpolation = "vertex" elementSize = 2 doc = "uv" )
    reorder properties = ["a"]
    variantSet "colliders" = {
        "box" ( active = true ) { def Cube "C" { double size = 2 } }
        "none" { }
    }
    def "Child" { }
}
)", "layer.usda");
    EXPECT_EQ(debug_text(*find_metadata(layer.metadata, "defaultPrim")), "Token(\"World\")");
    // The field decides the type, not the literal: an integer 1 is kept as a double here, just as
    // the quoted defaultPrim above becomes a token.
    EXPECT_EQ(debug_text(*find_metadata(layer.metadata, "metersPerUnit")), "Double(1.0)");
    // A bare string in the layer's parentheses is stored under the key doc.
    EXPECT_EQ(debug_text(*find_metadata(layer.metadata, "doc")), "String(\"layer doc\")");
    EXPECT_EQ(debug_text(*find_metadata(layer.metadata, "customLayerData")),
              "Dictionary({\"creator\": String(\"hand\"), \"nested\": Dictionary({\"n\": IntVec([1, 2])})})");
    ASSERT_EQ(layer.sublayers.size(), 2u);
    EXPECT_EQ(layer.sublayers[0].asset, "./physics.usda");
    EXPECT_EQ(layer.sublayers[0].offset, 10.0);
    EXPECT_EQ(layer.sublayers[0].scale, 2.0);
    const PrimSpec& world = layer.prims[*layer.spec_at("/World")];
    EXPECT_EQ(world.type_name, "Xform");
    // The separate prepend and delete statements for one field must merge into a single list op;
    // keeping only the later one would lose A.
    EXPECT_EQ(debug_text(*find_metadata(world.metadata, "apiSchemas")), "TokenListOp(prepended: [\"A\"], deleted: [\"B\"])");
    EXPECT_EQ(debug_text(*find_metadata(world.metadata, "variants")), "VariantSelectionMap({\"colliders\": String(\"box\")})");
    const auto* translate = world.property("xformOp:translate");
    ASSERT_TRUE(translate && translate->time_samples);
    EXPECT_TRUE(translate->custom && translate->uniform);
    // Samples alone must not produce a default value, so the two stay distinguishable.
    EXPECT_FALSE(translate->default_value);
    ASSERT_EQ(translate->time_samples->size(), 2u);
    EXPECT_EQ((*translate->time_samples)[1].time, 1.5);
    // None inside timeSamples is a real sample that blocks the value at 1.5, not a gap in the
    // list.
    EXPECT_EQ((*translate->time_samples)[1].value.kind, ValueKind::ValueBlock);
    // The .connect suffix is not part of the property name, and an assignment without a list
    // keyword lands in explicit_items.
    EXPECT_EQ(world.property("inputs:c")->targets.explicit_items, std::vector<std::string>{"/World/Shader.outputs:out"});
    const auto* binding = world.property("material:binding");
    EXPECT_TRUE(binding->relationship);
    // Both material:binding statements edit one property, so its targets carry the prepended and
    // the deleted paths together.
    EXPECT_EQ(binding->targets.prepended, (std::vector<std::string>{"/M1", "/M2"}));
    EXPECT_EQ(binding->targets.deleted, std::vector<std::string>{"/M0"});
    const auto* st = world.property("primvars:st");
    EXPECT_EQ(debug_text(*find_metadata(st->metadata, "interpolation")), "Token(\"vertex\")");
    EXPECT_EQ(debug_text(*find_metadata(st->metadata, "elementSize")), "Int(2)");
    ASSERT_EQ(world.variant_sets.size(), 1u);
    const auto& variants = world.variant_sets[0].variants;
    ASSERT_EQ(variants.size(), 2u);
    // A variant pairs its name with an index into layer.prims, where its body is stored like any
    // other prim.
    const PrimSpec& box = layer.prims[variants[0].second];
    EXPECT_EQ(debug_text(*find_metadata(box.metadata, "active")), "Bool(true)");
    ASSERT_EQ(box.children.size(), 1u);
    EXPECT_EQ(layer.prims[box.children[0]].name, "C");
    // Only Child counts here. C is declared inside the box variant and hangs below that variant's
    // entry instead.
    EXPECT_EQ(world.children.size(), 1u);
}

// Lines and columns count from 1, and the whole message is compared. In the bad number case, two
// spaces and "double x = " take 13 columns, so 1.2.3 starts at column 14. An unterminated string
// is reported at its opening quote, and a truncated file just after its last character.
TEST(UsdaParser, MalformedInputsNameLineAndColumn) {
    struct Case {
        std::string name;
        std::string text;
        std::string message;
    };
    std::string deep = "#usda 1.0\n(customLayerData = ";
    for (int i = 0; i < 70; ++i) deep += "{ dictionary d = ";
    const Case cases[] = {
        {"no header", "def \"A\" {}\n", "f.usda:1:1: missing `#usda 1.0` header"},
        {"unterminated string", "#usda 1.0\ndef \"A {\n}\n", "f.usda:2:5: unterminated string"},
        {"bad number", "#usda 1.0\ndef \"A\" {\n  double x = 1.2.3\n}\n", "f.usda:3:14: bad number `1.2.3`"},
        {"unknown type", "#usda 1.0\ndef \"A\" {\n  flaot x = 1\n}\n", "f.usda:3:3: unknown type name `flaot`"},
        {"nesting beyond the cap", deep, "f.usda:2:1108: values nested deeper than 64 levels"},
        {"truncated file", "#usda 1.0\ndef \"A\" {\n  def \"B\" {", "f.usda:3:12: unexpected end of file, expected `}`"},
        {"integer out of range", "#usda 1.0\ndef \"A\" {\n  int x = 3000000000\n}\n", "f.usda:3:11: integer `3000000000` is out of range"},
        {"stray brace", "#usda 1.0\n}\n", "f.usda:2:1: expected a prim, got `}`"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            parse_usda(c.text, "f.usda");
            ADD_FAILURE() << "parsed";
        } catch (const UsdaParseError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

// Recursion per nested prim would exhaust the tiny stack and crash rather than fail an
// expectation.
TEST(UsdaParser, DeepPrimNestingParsesWithoutRecursion) {
    std::string text = "#usda 1.0\n";
    constexpr std::size_t depth = max_prim_nesting;
    for (std::size_t i = 0; i < depth; ++i) text += "def \"p\" {\n";
    text += std::string(depth, '}');
    usd_fixtures::run_with_small_stack(
        [&] {
            // The layer is built and destroyed inside the callable, so its teardown has to fit the
            // small stack too.
            const Layer layer = parse_usda(text, "deep.usda");
            // One entry per nested prim, plus the root.
            EXPECT_EQ(layer.prims.size(), depth + 1u);
        },
        usd_fixtures::tiny_stack_bytes);
}

}  // namespace
}  // namespace usd_reader
