/*
 * Builds small layer sets from text, opens them as stages in memory, and compares the composed
 * answers with literal expectations. Composition trouble shows up in two ways. Faults in arcs and
 * sublayers are collected in composition_errors() on a stage that still opens, while a bad root
 * layer or an unsupported arc throws out of the open call. Expected messages contain "/mem/"
 * because open_in_memory stores the files under that prefix, so a change there breaks the strings
 * here. The tests share no stage, so they can run in any order.
 */
#include "test_support/usd/robot_usda.hpp"
#include "test_support/usd/small_stack.hpp"
#include "test_support/usd/memory_stage.hpp"
#include "usd_reader/error.hpp"
#include "usd_reader/path.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

namespace usd_reader {
namespace {

using testing::describe_all;
using testing::double_of;
using testing::open_in_memory;

TEST(Composition, FlatAndComposedRobotAnswerAlike) {
    // The argument fixes the shape that the literals below rely on: with 4 there are Link_0 to
    // Link_3 and the three joints Joint_1 to Joint_3.
    const auto layers = usd_fixtures::robot_usda(4);
    const auto flat = open_in_memory({{"robot_flat.usda", layers.flat}}, "robot_flat.usda");
    const auto composed = open_in_memory(layers.composed, "robot.usda");
    EXPECT_TRUE(composed->composition_errors().empty());
    const auto text = describe_all(*composed);
    EXPECT_EQ(describe_all(*flat), text);
    // Equality alone would also hold if both stages lost the same data, so this and the next check
    // pin literal lines of the description.
    EXPECT_NE(text.find("material:binding rel=true type=- value=none samples=0 targets=[/Robot/Looks/Steel]"),
              std::string::npos);
    // The order of the children is part of the expectation: Looks sits between the links and the
    // joints.
    EXPECT_NE(text.find("/Robot active=true loaded=true defined=true abstract=false type=Xform "
                        "schemas=[PhysicsArticulationRootAPI] children=[PhysicsScene,Link_0,Link_1,Link_2,Link_3,"
                        "Looks,Joint_1,Joint_2,Joint_3]"),
              std::string::npos);
}

// Rival opinions on one attribute carry different numbers, so the value read back tells which site
// won. For example, `variant` is 2 in the variant, 98 in the first reference and 97 in the
// payload.
TEST(Composition, StrengthOrder) {
    const auto stage = open_in_memory(
        {{"root.usda", R"(#usda 1.0
( subLayers = [@a.usda@, @./b.usda@] )
def "P" (
    references = [@r1.usda@</R>, @r2.usda@</R>]
    payload = @p.usda@</R>
    variants = { string v = "x" }
    variantSets = "v"
) {
    double local = 1
    double blocked = None
    variantSet "v" = {
        "x" { double variant = 2  double local = 99 }
    }
}
)"},
         {"a.usda", "#usda 1.0\nover \"P\" { double sub = 1 }\n"},
         {"b.usda", "#usda 1.0\nover \"P\" { double sub = 2  double weak_sub = 5 }\n"},
         {"r1.usda", "#usda 1.0\ndef \"R\" { double ref = 10  double variant = 98  double order = 1  double blocked = 7 }\n"},
         {"r2.usda", "#usda 1.0\ndef \"R\" { double order = 2 }\n"},
         {"p.usda", "#usda 1.0\ndef \"R\" { double ref = 20  double payload = 30  double variant = 97 }\n"}},
        "root.usda");
    // Rival opinions must also agree on type: a float against a double would be recorded here as
    // InconsistentPropertyType.
    EXPECT_TRUE(stage->composition_errors().empty());
    const std::pair<const char*, const char*> cases[] = {
        {"/P.sub", "Double(1.0)"},       // earlier sublayer over later
        {"/P.weak_sub", "Double(5.0)"},  // a weaker sublayer still contributes
        {"/P.local", "Double(1.0)"},     // local over variant
        {"/P.variant", "Double(2.0)"},   // variant over reference
        {"/P.ref", "Double(10.0)"},      // reference over payload
        {"/P.order", "Double(1.0)"},     // earlier reference over later
        {"/P.payload", "Double(30.0)"},  // the payload is loaded
        {"/P.blocked", "none"},          // a block hides the weaker value
    };
    // Streaming the attribute path names the failing row, since the rows share one source line.
    for (const auto& [attribute, expected] : cases) EXPECT_EQ(double_of(*stage, attribute), expected) << attribute;
}

// Three sublayers each edit the same list, so the result depends on the edits being applied from
// b.usda up to root.usda.
TEST(Composition, ApiSchemaListOpsComposeFromWeakestToStrongest) {
    const auto stage = open_in_memory(
        {{"root.usda", "#usda 1.0\n(subLayers = [@a.usda@, @b.usda@])\ndef \"P\" (append apiSchemas = [\"A\", \"E\"]) {}\n"},
         {"a.usda", "#usda 1.0\nover \"P\" (prepend apiSchemas = [\"D\"] delete apiSchemas = [\"B\"]) {}\n"},
         {"b.usda", "#usda 1.0\nover \"P\" (apiSchemas = [\"A\", \"B\", \"C\"]) {}\n"}},
        "root.usda");
    // Trace: b.usda sets [A, B, C]; a.usda deletes B and prepends D, giving [D, A, C]; root.usda
    // appends A and E. Appending an item already in the list moves it to the end, hence [D, C, A,
    // E].
    EXPECT_EQ(stage->applied_schemas("/P"), (std::vector<std::string>{"D", "C", "A", "E"}));
    EXPECT_TRUE(stage->has_applied_schema("/P", "C"));
    EXPECT_FALSE(stage->has_applied_schema("/P", "B"));
}

TEST(Composition, SpecifierActiveAndAbsentPrims) {
    const auto stage = open_in_memory({{"root.usda", R"(#usda 1.0
( subLayers = [@weak.usda@] )
class "C" { def "Inside" {} }
over "O" {}
def "Off" ( active = false ) { def "Child" {} }
def "On" {}
)"},
                                       {"weak.usda", "#usda 1.0\ndef \"O\" {}\nover \"On\" ( active = false ) {}\n"}},
                                      "root.usda");
    // Inside is a plain def; it is abstract only because its parent is a class.
    const auto c = stage->status("/C/Inside");
    EXPECT_TRUE(c.defined && c.abstract);
    EXPECT_TRUE(stage->status("/O").defined);  // a weaker def defines it
    EXPECT_FALSE(stage->status("/Off").active);
    EXPECT_FALSE(stage->status("/Off/Child").defined);  // not composed below an inactive prim
    EXPECT_FALSE(stage->status("/On").active);          // the only opinion on active wins
    // A path with no prim yields empty answers from these queries, not an exception.
    const auto none = stage->status("/Nowhere");
    EXPECT_FALSE(none.defined || none.active);
    EXPECT_FALSE(stage->type_name("/Nowhere"));
    EXPECT_TRUE(stage->child_names("/Nowhere").empty());
    EXPECT_TRUE(stage->property_names("/Nowhere").empty());
}

// Both layers select a variant of the same set. The referencing layer is stronger, so its "b" must
// override the "a" written beside the set itself.
TEST(Composition, SelectionInReferencingLayerChoosesInsideReferencedFile) {
    const auto stage = open_in_memory(
        {{"root.usda", "#usda 1.0\ndef \"P\" ( references = @r.usda@</R> variants = { string v = \"b\" } ) {}\n"},
         {"r.usda", R"(#usda 1.0
def "R" ( variants = { string v = "a" } prepend variantSets = "v" ) {
    variantSet "v" = {
        "a" { double x = 1 }
        "b" { double x = 2  def "FromB" {} }
    }
}
)"}},
        "root.usda");
    // Variant "a" would give 1 and no child, so the value and the child list together show that
    // "b" was used in full.
    EXPECT_EQ(double_of(*stage, "/P.x"), "Double(2.0)");
    EXPECT_EQ(stage->child_names("/P"), std::vector<std::string>{"FromB"});
    EXPECT_TRUE(stage->status("/P/FromB").defined);
}

// Set "w" is listed before "v", but its selection is authored only inside variant "a" of "v". A
// single pass over the sets in list order would reach "w" before any selection for it is known.
TEST(Composition, SelectionAuthoredInsideAVariantChoosesAnotherSet) {
    const auto stage = open_in_memory({{"root.usda", R"(#usda 1.0
def "P" ( variants = { string v = "a" } prepend variantSets = ["w", "v"] ) {
    variantSet "w" = {
        "x" { double z = 1 }
        "y" { double z = 2 }
    }
    variantSet "v" = {
        "a" ( variants = { string w = "y" } ) { }
    }
}
)"}},
                                      "root.usda");
    EXPECT_EQ(double_of(*stage, "/P.z"), "Double(2.0)");
}

// The prefix </R> is replaced by </P>, and a property part is kept: </R/C.out> becomes /P/C.out. A
// target outside </R> has no counterpart in the stage, so it is dropped from the list and recorded
// as an error.
TEST(Composition, TargetsAuthoredInAReferenceMapIntoTheReferencingPrim) {
    const auto stage = open_in_memory(
        {{"root.usda", "#usda 1.0\ndef \"P\" ( references = @r.usda@</R> ) {}\n"},
         {"r.usda", "#usda 1.0\ndef \"R\" {\n rel r = [</R/C>, </Other>]\n double a.connect = </R/C.out>\n def \"C\" {}\n}\n"}},
        "root.usda");
    EXPECT_EQ(stage->targets("/P.r"), std::vector<std::string>{"/P/C"});
    EXPECT_EQ(stage->targets("/P.a"), std::vector<std::string>{"/P/C.out"});
    // ASSERT rather than EXPECT, because front() on an empty list is undefined.
    ASSERT_EQ(stage->composition_errors().size(), 1u);
    // The error mixes two namespaces: `prim` is the composed path /P, while `subject` keeps the
    // target as r.usda spells it.
    const auto& error = stage->composition_errors().front();
    EXPECT_EQ(error.kind, CompositionErrorKind::InvalidExternalTargetPath);
    EXPECT_EQ(error.message(), "target path points outside the referenced prim /Other (outside </R>): prim </P> in /mem/r.usda");
    EXPECT_EQ(error.debug(), "InvalidExternalTargetPath { layer: \"/mem/r.usda\", prim: \"/P\", subject: \"/Other\", "
                             "reason: \"outside </R>\" }");
}

TEST(Composition, DiagnosticsOnePerProducedCode) {
    struct Case {
        CompositionErrorKind kind;
        std::map<std::string, std::string> files;
    };
    const std::string head = "#usda 1.0\n";
    // Each row must cause exactly one error, so the layers hold nothing beyond the fault. Row
    // order matters too, because the code after the loop picks a row by index.
    const Case cases[] = {
        {CompositionErrorKind::UnresolvedSublayer, {{"root.usda", head + "(subLayers = [@missing.usda@])\n"}}},
        {CompositionErrorKind::MalformedSublayer, {{"root.usda", head + "(subLayers = [@bad.usda@])\n"}, {"bad.usda", "#usda 1.0\ndef {"}}},
        {CompositionErrorKind::SublayerCycle, {{"root.usda", head + "(subLayers = [@a.usda@])\n"}, {"a.usda", head + "(subLayers = [@root.usda@])\n"}}},
        {CompositionErrorKind::UnresolvedLayer, {{"root.usda", head + "def \"P\" (references = @missing.usda@</R>) {}\n"}}},
        {CompositionErrorKind::MalformedLayer, {{"root.usda", head + "def \"P\" (payload = @bad.usda@</R>) {}\n"}, {"bad.usda", "not usda"}}},
        {CompositionErrorKind::ArcCycle, {{"root.usda", head + "def \"P\" (references = </P/C>) { def \"C\" {} }\n"}}},
        {CompositionErrorKind::InvalidPrimPath, {{"root.usda", head + "def \"P\" (references = <relative>) {}\n"}}},
        {CompositionErrorKind::UnresolvedPrimPath, {{"root.usda", head + "def \"P\" (references = @r.usda@</Nope>) {}\n"}, {"r.usda", head + "def \"R\" {}\n"}}},
        {CompositionErrorKind::MissingDefaultPrim, {{"root.usda", head + "def \"P\" (references = @r.usda@) {}\n"}, {"r.usda", head + "def \"R\" {}\n"}}},
        {CompositionErrorKind::InvalidDefaultPrim, {{"root.usda", head + "def \"P\" (references = @r.usda@) {}\n"}, {"r.usda", head + "(defaultPrim = \"a b\")\ndef \"R\" {}\n"}}},
        {CompositionErrorKind::InvalidExternalTargetPath, {{"root.usda", head + "def \"P\" (references = @r.usda@</R>) {}\n"}, {"r.usda", head + "def \"R\" { rel x = </Y> }\n"}}},
        {CompositionErrorKind::InconsistentPropertyType, {{"root.usda", head + "(subLayers = [@a.usda@])\ndef \"P\" { double x = 1 }\n"}, {"a.usda", head + "over \"P\" { float x = 2 }\n"}}},
    };
    for (const auto& c : cases) {
        // Adds the kind to any failure below, which would otherwise not tell the rows apart.
        SCOPED_TRACE(std::string(kind_name(c.kind)));
        const auto stage = open_in_memory(c.files, "root.usda");
        ASSERT_EQ(stage->composition_errors().size(), 1u);
        const auto& error = stage->composition_errors().front();
        EXPECT_EQ(error.kind, c.kind);
        EXPECT_NE(error.message().find("/mem/"), std::string::npos);
        EXPECT_TRUE(error.debug().starts_with(std::string(kind_name(c.kind)) + " { layer: \"/mem/"));
    }
    // Index 5 is the ArcCycle row, where P references its own child. The stage must still answer
    // queries; no `x` is authored, so the answer is "none". A row inserted above it would shift
    // the index.
    const auto stage = open_in_memory(cases[5].files, "root.usda");
    EXPECT_EQ(double_of(*stage, "/P.x"), "none");
}

// These arcs throw instead of being recorded. The message names the owning prim: </> for layer
// metadata, and </P> even when the spline sits on an attribute.
TEST(Composition, UnsupportedArcsAreRefusedByName) {
    const std::string head = "#usda 1.0\n";
    const std::pair<std::string, std::string> cases[] = {
        {head + "def \"P\" (relocates = { <A>: <B> }) { def \"A\" {} }\n", "USD composition arc `relocates` is not supported by this reader: prim </P> in /mem/root.usda"},
        {head + "(relocates = { </A/B>: </A/C> })\n", "USD composition arc `relocates` is not supported by this reader: prim </> in /mem/root.usda"},
        {head + "def \"P\" (clips = { dictionary default = { double2[] times = [(0, 0)] } }) {}\n", "USD composition arc `clips` is not supported by this reader: prim </P> in /mem/root.usda"},
        {head + "def \"P\" (clipSets = [\"default\"]) {}\n", "USD composition arc `clipSets` is not supported by this reader: prim </P> in /mem/root.usda"},
        {head + "def \"P\" { double x.spline = { 1: 2 } }\n", "USD composition arc `spline` is not supported by this reader: prim </P> in /mem/root.usda"},
    };
    for (const auto& [text, message] : cases) {
        try {
            open_in_memory({{"root.usda", text}}, "root.usda");
            // Reached only when the open did not throw; without it a silently accepted arc would
            // pass.
            ADD_FAILURE() << text;
        } catch (const ReaderError& e) {
            EXPECT_EQ(std::string(e.what()), message);
        }
    }
}

TEST(Composition, RootLayerFailuresStopTheOpen) {
    // With no files added, the root itself cannot be found. A missing sublayer, by contrast, is
    // only recorded.
    EXPECT_THROW(open_in_memory({}, "root.usda"), ReaderError);
    try {
        open_in_memory({{"root.usda", "#usda 1.0\ndef \"P\" {\n  double x = 1.2.3\n}\n"}}, "root.usda");
        ADD_FAILURE();
    } catch (const UsdaParseError& e) {
        // Line and column count from 1: after two spaces and `double x = ` the number starts at
        // column 14.
        EXPECT_EQ(std::string(e.what()), "/mem/root.usda:3:14: bad number `1.2.3`");
    }
    try {
        // The content is 11 bytes long and starts like a crate file, so it fails on length before
        // anything else is read.
        open_in_memory({{"root.usd", "PXR-USDC..."}}, "root.usd");
        ADD_FAILURE();
    } catch (const ReaderError& e) {
        EXPECT_EQ(std::string(e.what()), "/mem/root.usd: malformed USDC bootstrap: file shorter than the 88-byte bootstrap");
    }
}

TEST(Composition, DeepNamespaceComposesWithoutRecursion) {
    // Path texts grow with depth, so memory grows with its square; a small
    // stack is what makes this depth decisive.
    std::string text = "#usda 1.0\n";
    // Exactly the deepest nesting allowed; one more level would be refused by the parser.
    constexpr std::size_t depth = max_prim_nesting;
    for (std::size_t i = 0; i < depth; ++i) text += "def \"p\" ( references = </Base> ) {\n";
    text += std::string(depth, '}') + "\ndef \"Base\" { double x = 1 }\n";
    std::string deepest;
    for (std::size_t i = 0; i < depth; ++i) deepest += "/p";
    // Opening, querying and releasing the stage all happen inside the lambda, so each of them must
    // manage without a stack frame per level. The lambda captures by reference, so `text` and
    // `deepest` have to outlive the call.
    usd_fixtures::run_with_small_stack(
        [&] {
            const auto stage = open_in_memory({{"deep.usda", text}}, "deep.usda");
            EXPECT_TRUE(stage->status(deepest).defined);
            EXPECT_EQ(double_of(*stage, deepest + ".x"), "Double(1.0)");
        },
        usd_fixtures::tiny_stack_bytes);
}

}  // namespace
}  // namespace usd_reader
