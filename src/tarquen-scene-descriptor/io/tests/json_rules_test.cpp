// Reader rules of the JSON form, one row per rule.

#include "support.hpp"

#include "tarquen_scene_descriptor/io/read.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using namespace tsd_test;
using namespace tarquen_scene_descriptor;
using io::read_json;

// Pins the texts the JSON reader reports for bad input and the values it gives for unusual input
// it accepts. Each table row pairs a closure over err with the expected text, and a loop runs the
// rows and compares. The texts in the table carry no position; a separate test calls read_json
// directly and checks that the exception does. Rows share no state, so they can be added or moved
// freely.
template <class T>
std::string err(const std::string& text) {
    return error_of<T>(text, Format::Json);
}

// The closure hides the type being read, so rows for different records fit in one array. An empty
// message means the read must succeed.
struct Case {
    const char* rule;
    std::function<std::string()> run;
    const char* message;
};

// World's own object counts as a container too: nested(127) inside it makes 128 open at once,
// which passes, and nested(128) makes 129, which fails.
std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(JsonRules, ErrorTexts) {
    // A surplus element does not show up as the true length everywhere. Four numbers for a vector
    // report length 3, the count it takes, while a record of two fields given three reports
    // trailing characters.
    const Case cases[] = {
        {"record of the wrong type", [] { return err<physics::Range>("\"x\""); },
         "invalid type: string \"x\", expected struct Range"},
        {"short array with a required field", [] { return err<multibody::FreeJoint>("[null, 1]"); },
         "invalid length 2, expected struct FreeJoint with 3 elements"},
        {"wrong type inside the array", [] { return err<multibody::FreeJoint>("[1, 1, 1]"); },
         "invalid type: integer `1`, expected a string"},
        {"array longer than the record", [] { return err<physics::Range>("[1, 2, 3]"); }, "trailing characters"},
        {"duplicate key", [] { return err<multibody::Link>(R"({"name": "a", "name": "a"})"); }, "duplicate field `name`"},
        {"missing key", [] { return err<multibody::FreeJoint>(R"({"friction_loss": 1})"); }, "missing field `armature`"},
        {"unknown variant", [] { return err<multibody::JointType>("\"ball\""); },
         "unknown variant `ball`, expected one of `Revolute`, `Slide`, `Ball`"},
        {"variant by index", [] { return err<multibody::JointType>("2"); },
         "invalid type: integer `2`, expected variant identifier"},
        {"enumeration object of two keys", [] { return err<multibody::JointType>(R"({"Ball": null, "Slide": null})"); },
         "invalid length, expected map with a single key"},
        {"unit variant with a value", [] { return err<multibody::JointType>(R"({"Ball": 1})"); },
         "invalid type: integer `1`, expected unit"},
        {"null for a float", [] { return err<multibody::Link>(R"({"gravcomp": null})"); },
         "invalid type: unit value, expected f32"},
        {"vector of two", [] { return err<multibody::Link>(R"({"local_translation": [1, 2]})"); },
         "invalid length 2, expected a matrix array"},
        {"vector of four", [] { return err<multibody::Link>(R"({"local_translation": [1, 2, 3, 4]})"); },
         "invalid length 3, expected a matrix array"},
        {"128 open containers", [] { return err<World>("{\"x\": " + nested(127) + "}"); }, ""},
        {"129 open containers", [] { return err<World>("{\"x\": " + nested(128) + "}"); }, "recursion limit exceeded"},
        {"text after the value", [] { return err<physics::Range>("[1, 2] x"); }, "trailing characters"},
        {"invalid UTF-8 in a read text", [] { return err<multibody::Link>("{\"name\": \"a\xff\"}"); },
         "invalid unicode code point"},
        {"invalid UTF-8 in a skipped text", [] { return err<World>("{\"x\": \"\xc3\x28\"}"); },
         "invalid unicode code point"},
        {"syntax error", [] { return err<physics::Range>("[1 2]"); }, "expected `,` or `]`"},
        {"negative zero is a float", [] { return err<std::uint32_t>("-0"); }, "invalid type: floating point `-0.0`, expected u32"},
        {"number beyond double precision", [] { return err<float>("1e400"); }, "number out of range"},
        {"zero quaternion", [] { return err<multibody::Link>(R"({"local_rotation": [0, 0, 0, 0]})"); },
         "invalid value: zero quaternion, expected a unit quaternion"},
    };
    // EXPECT_EQ lets the loop go on after a mismatch, and the rule text tells which row failed.
    for (const Case& c : cases) EXPECT_EQ(c.run(), c.message) << c.rule;
}

TEST(JsonRules, MessagesCarryThePosition) {
    try {
        // A missing key can be known only once the object closes, so the position is that of the
        // brace: third line, first column.
        read_json<physics::Range>("{\n  \"lower\": 1\n}");
        // Reached only if the read throws nothing, which would otherwise pass unnoticed.
        FAIL();
    } catch (const io::JsonError& e) {
        EXPECT_STREQ(e.what(), "missing field `upper` at line 3 column 1");
    }
}

TEST(JsonRules, AcceptedForms) {
    EXPECT_EQ(read_json<multibody::JointType>("\"Ball\""), multibody::JointType::Ball);
    EXPECT_EQ(read_json<multibody::JointType>(R"({"Ball": null})"), multibody::JointType::Ball);
    EXPECT_EQ(read_json<float>("1"), 1.0f);
    // 1e39 fits a double but exceeds the largest float, about 3.4e38, so narrowing gives infinity.
    // 1e400 does not even fit a double and is an error in the table above.
    EXPECT_EQ(read_json<float>("1e39"), INFINITY);
    EXPECT_EQ(read_json<std::string>(R"("a\u00e9\ud83d\ude00")"), "a\xC3\xA9\xF0\x9F\x98\x80");
    // Keys may come in any order, and an unknown key may even repeat; the duplicate check concerns
    // known fields.
    EXPECT_EQ(read_json<physics::Range>(R"({"upper": 2, "lower": 1, "color": [1], "color": {}})"),
              (physics::Range{1, 2}));
}

}  // namespace
