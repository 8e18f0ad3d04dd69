/*
 * Tests reading USD attributes through typed accessors, through the debug text of converted
 * values, and as primvars resolved with their indices. The typed accessor tests read one shared
 * in-memory stage, while each primvar case parses its own small stage so that broken input stays
 * isolated. A value of an unsuitable kind gives nullopt, whereas a suitable value that cannot be
 * represented throws UsdError with an exact message.
 */
#include "memory_usd_stage.hpp"
#include "tarquen_usd_scene/error.hpp"
#include "tarquen_usd_scene/schema/attribute.hpp"

#include <gtest/gtest.h>

namespace tarquen_usd_scene {
namespace {

using testing::usd_stage_of;

// The stage is parsed once, on first use, and lives until the program ends, so the reference and
// the properties looked up from it can be used freely in the tests. New attributes can be added
// here, but changing an existing one affects several tests.
const UsdStage& attributes_stage() {
    static const UsdStage stage = usd_stage_of(R"(def "P" {
    half half_value = 0.5
    bool flag = true
    uint64 huge = 18446744073709551615
    uint small = 7
    int negative = -3
    float3[] floats3 = [(1, 2, 3)]
    double3[] doubles3 = [(1, 2, 3)]
    half3 h3 = (1, 2, 3)
    float3 f3 = (1, 2, 3)
    double3 d3 = (4, 5, 6)
    quath qh = (1, 0, 0, 0)
    quatd qd = (0.5, 0.5, 0.5, 0.5)
    uint64[] big_list = [1, 9223372036854775808]
    int[] ints = [1, -2]
    token tok = "box"
    string str = "text"
    double blocked = None
    matrix2d m = ((1, 0), (0, 1))
})");
    return stage;
}

// Looks the name up under /P. A name that is not authored still yields a property, which the
// accessors then report as nullopt.
usd_reader::Property at(std::string_view name) { return attributes_stage().attribute(PrimRef("/P"), name); }

TEST(TypedAttributes, AcceptTheirKindsAndTreatOthersAsUnauthored) {
    EXPECT_EQ(numeric_attribute(at("half_value")), 0.5);
    // A bool is not widened to 0 or 1; only bool_attribute reads it.
    EXPECT_EQ(numeric_attribute(at("flag")), std::nullopt);
    EXPECT_EQ(bool_attribute(at("flag")), true);
    // The largest uint64 has no exact double, so both sides round to 2^64. Reading as a number
    // therefore succeeds where int_attribute throws for the same attribute.
    EXPECT_EQ(numeric_attribute(at("huge")), 18446744073709551615.0);
    EXPECT_EQ(int_attribute(at("small")), 7);
    EXPECT_EQ(int_attribute(at("negative")), -3);
    EXPECT_EQ(numeric_attribute(at("negative")), -3.0);
    EXPECT_EQ(vec3f_vec_attribute(at("floats3")), (std::vector<std::array<float, 3>>{{1, 2, 3}}));
    // Arrays are matched by element type: double3[] is not narrowed to float, even though 1, 2 and
    // 3 would fit exactly.
    EXPECT_EQ(vec3f_vec_attribute(at("doubles3")), std::nullopt);
    // half3 is rejected although float3 and double3 are accepted, and although the quaternion
    // accessor below does take the half type quath.
    EXPECT_EQ(vec3_attribute(at("h3")), std::nullopt);
    EXPECT_EQ(vec3_attribute(at("f3")), (std::array<double, 3>{1, 2, 3}));
    EXPECT_EQ(vec3_attribute(at("d3")), (std::array<double, 3>{4, 5, 6}));
    EXPECT_EQ(quat_attribute(at("qh")), (std::array<double, 4>{1, 0, 0, 0}));
    EXPECT_EQ(quat_attribute(at("qd")), (std::array<double, 4>{0.5, 0.5, 0.5, 0.5}));
    EXPECT_EQ(int_vec_attribute(at("ints")), (std::vector<std::int64_t>{1, -2}));
    EXPECT_EQ(token_or_string_attribute(at("tok")), "box");
    EXPECT_EQ(token_or_string_attribute(at("str")), "text");
    EXPECT_EQ(token_or_string_attribute(at("ints")), std::nullopt);
    // A value of None blocks the attribute, and it reads the same as one that was never written.
    EXPECT_EQ(numeric_attribute(at("blocked")), std::nullopt);
    EXPECT_EQ(numeric_attribute(at("absent")), std::nullopt);
    // Being authored does not depend on kind: a matrix2d counts, while the blocked and absent
    // attributes do not.
    EXPECT_TRUE(attribute_is_authored(at("m")));
    EXPECT_FALSE(attribute_is_authored(at("blocked")));
    EXPECT_FALSE(attribute_is_authored(at("absent")));
}

TEST(TypedAttributes, UnsignedBeyondI64Fails) {
    // The try block is used instead of EXPECT_THROW because the message and kind are checked too.
    // ADD_FAILURE is reached only if nothing was thrown.
    try {
        int_attribute(at("huge"));
        ADD_FAILURE();
    } catch (const UsdError& e) {
        EXPECT_STREQ(e.what(), "integer attribute /P.huge is out of i64 range: 18446744073709551615");
        EXPECT_EQ(e.kind(), ErrorKind::Other);
    }
    try {
        // One bad element fails the whole array: 1 fits, but 9223372036854775808 is one more than
        // the largest signed 64-bit value. The message names that element.
        int_vec_attribute(at("big_list"));
        ADD_FAILURE();
    } catch (const UsdError& e) {
        EXPECT_STREQ(e.what(), "integer attribute /P.big_list is out of i64 range: 9223372036854775808");
    }
}

TEST(TypedAttributes, AttributeName) {
    const auto& stage = attributes_stage();
    // The stage defines only /P, so the name has to come from the path text, not from a lookup. A
    // namespace prefix such as "physics:" stays in the name.
    EXPECT_EQ(attribute_name({stage.stage(), "/A.physics:mass"}), "physics:mass");
    // A trailing dot gives an empty name; only a path with no dot at all, as below, is an error.
    EXPECT_EQ(attribute_name({stage.stage(), "/A."}), "");
    try {
        attribute_name({stage.stage(), "/A"});
        ADD_FAILURE();
    } catch (const UsdError& e) {
        EXPECT_STREQ(e.what(), "attribute path has no property name: /A");
    }
}

TEST(UsdValues, DebugTexts) {
    // Kinds with their own alternative print as that alternative, so a half becomes Float. Kinds
    // without one, such as half3 and double3[], fall into Other, which keeps only a text of the
    // value.
    const std::pair<const char*, const char*> cases[] = {
        {"half_value", "Float(0.5)"},
        {"huge", "UInt(18446744073709551615)"},
        {"negative", "Int(-3)"},
        {"floats3", "Vec3fVec([[1.0, 2.0, 3.0]])"},
        {"qd", "Quat([0.5, 0.5, 0.5, 0.5])"},
        {"tok", "Token(\"box\")"},
        {"h3", "Other(\"Vec3h((1.0, 2.0, 3.0))\")"},
        {"doubles3", "Other(\"Vec3dVec([(1.0, 2.0, 3.0)])\")"},
    };
    for (const auto& [name, expected] : cases) {
        const auto value = attributes_stage().stage()->attribute_value(std::string("/P.") + name);
        // ASSERT rather than EXPECT, because the next line dereferences the value.
        ASSERT_TRUE(value) << name;
        EXPECT_EQ(debug_text(to_usd_value(*value)), expected);
    }
    EXPECT_EQ(debug_text(UsdValue{usd_value::Double{0.5}}), "Double(0.5)");
}

TEST(Primvars, NamesInterpolationElementSizeAndIndices) {
    const auto stage = usd_stage_of(R"(def "M" {
    texCoord2f[] primvars:st = [(0, 0), (1, 1)] ( interpolation = "vertex" )
    int[] primvars:st:indices = [0, 0, 1]
    float[] primvars:plain = [1, 2] ( elementSize = 2 )
    float3[] primvars:wide = [(1, 2, 3), (4, 5, 6)]
    int64[] primvars:wide:indices = [1, 0]
})");
    const PrimRef mesh("/M");
    const auto st = stage.primvar(mesh, "st");
    // The short name and the full "primvars:" name must find the same primvar, and both report the
    // short one.
    const auto prefixed = stage.primvar(mesh, "primvars:st");
    ASSERT_TRUE(st && prefixed);
    EXPECT_EQ(st->name, "st");
    EXPECT_EQ(prefixed->name, "st");
    EXPECT_EQ(st->interpolation, "vertex");
    EXPECT_EQ(st->indices, (std::vector<std::int32_t>{0, 0, 1}));
    // The value is flattened: indices 0, 0, 1 pick the first pair twice and then the second, so
    // two authored pairs become three. The authored value stays as written.
    EXPECT_EQ(debug_text(st->value), "Vec2fVec([[0.0, 0.0], [0.0, 0.0], [1.0, 1.0]])");
    EXPECT_EQ(debug_text(st->authored_value), "Vec2fVec([[0.0, 0.0], [1.0, 1.0]])");
    const auto plain = stage.primvar(mesh, "plain");
    // No interpolation is authored here, so the default applies.
    EXPECT_EQ(plain->interpolation, "constant");
    EXPECT_EQ(plain->element_size, 2u);
    EXPECT_EQ(plain->indices, std::nullopt);
    const auto wide = stage.primvar(mesh, "wide");
    // int64 indices are accepted when they fit in 32 bits; [1, 0] swaps the two vectors.
    EXPECT_EQ(debug_text(wide->value), "Vec3fVec([[4.0, 5.0, 6.0], [1.0, 2.0, 3.0]])");
    EXPECT_EQ(stage.primvar(mesh, "absent"), std::nullopt);
}

TEST(Primvars, Failures) {
    // Each row pairs the attribute lines with the expected message. The index 3000000000 is also
    // beyond the single value, yet the message is about the i32 range, so that check must come
    // before the bounds check.
    const std::pair<std::string, std::string> cases[] = {
        {"float[] primvars:p = [1] ( elementSize = 0 )", "primvar elementSize must be positive, got 0"},
        {"float[] primvars:p = [1] ( elementSize = -3 )", "primvar elementSize must be positive, got -3"},
        {"float[] primvars:p = [1] ( elementSize = 2.5 )", "expected integer primvar elementSize, got Double(2.5)"},
        {"float[] primvars:p = [1, 2]\n int[] primvars:p:indices = [2]", "primvar index 2 for primvars:p is out of bounds for 2 values"},
        {"float[] primvars:p = [1, 2]\n int[] primvars:p:indices = [-1]", "primvar index -1 for primvars:p is negative"},
        {"double2[] primvars:p = [(1, 2)]\n int[] primvars:p:indices = [0]",
         "cannot flatten indexed primvar primvars:p value Other(\"Vec2dVec([(1.0, 2.0)])\")"},
        {"float[] primvars:p = [1]\n int64[] primvars:p:indices = [3000000000]",
         "primvar index 3000000000 for primvars:p:indices is out of i32 range"},
        {"float[] primvars:p = [1]\n float[] primvars:p:indices = [0]",
         "expected int[] indices for primvars:p:indices, got FloatVec([0.0])"},
    };
    for (const auto& [body, message] : cases) {
        const auto stage = usd_stage_of("def \"M\" {\n " + body + "\n}\n");
        try {
            stage.primvar(PrimRef("/M"), "p");
            ADD_FAILURE() << body;
        } catch (const UsdError& e) {
            // The message is a std::string, so this compares text, not pointers.
            EXPECT_EQ(e.what(), message);
            // Bad primvar data is InvalidData, unlike the integer range errors above, which are
            // Other.
            EXPECT_EQ(e.kind(), ErrorKind::InvalidData);
        }
    }
}

}  // namespace
}  // namespace tarquen_usd_scene
