// Reader rules of the MessagePack form, one row per rule, each message once.

#include "support.hpp"

#include "tarquen_scene_descriptor/io/read.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace {

using namespace tsd_test;
using namespace tarquen_scene_descriptor;
using io::read_msgpack;

// Pins how the MessagePack reader treats markers, bin payloads, integer keys and variant indices,
// both in the errors it reports and in the forms it accepts. Inputs are either spelled out byte by
// byte with hex, where the exact marker matters, or encoded from a json value with mp. The error
// table runs closures over err and compares whole texts, with an empty text standing for a
// successful read. The remaining tests call read_msgpack directly and compare values.
template <class T>
std::string err(const std::string& bytes) {
    return error_of<T>(bytes, Format::MessagePack);
}

// Same shape as a row of rules needs for mixed types: run hides the type read, rule labels a
// failure, and message is empty where the read must succeed.
struct Case {
    const char* rule;
    std::function<std::string()> run;
    const char* message;
};

// The outer map is a container as well, so a depth of 1022 gives 1023 open containers and is
// accepted, while 1023 gives 1024 and fails. Passing an extension as innermost adds one more: 1
// map, 1021 arrays and the extension make 1023.
std::string nested_arrays(std::size_t depth, std::string_view innermost = "\xc0") {
    // A World map whose unknown key holds `depth` arrays, one inside the
    // other, around `innermost`.
    std::string bytes = hex("81 a1 78");
    // 0x91 announces an array of exactly one element, so the next byte is its content and no
    // closing bytes are needed.
    bytes.append(depth, '\x91');
    bytes += innermost;
    return bytes;
}

TEST(MsgpackRules, ErrorTexts) {
    // A bin is read as a sequence of small integers when a record or list is wanted. For c4 01 05
    // the single byte 5 lands in the first field, so the complaint is about integer 5 and what
    // that field expected, not about the bin. An empty bin fails on its length instead. Where the
    // input ends decides the wording: before a marker it is an error reading the marker, after it
    // an error reading data. The last row declares 4294967295 elements and supplies none, so the
    // reader must fail on the first missing marker.
    const Case cases[] = {
        {"empty input", [] { return err<physics::Range>(""); }, "IO error while reading marker: failed to fill whole buffer"},
        {"str payload cut short", [] { return err<std::string>(hex("d9 0a 61 62 63 64")); },
         "IO error while reading data: unexpected end of file"},
        {"number cut short", [] { return err<float>(hex("ce 00 01")); },
         "IO error while reading data: failed to fill whole buffer"},
        {"array longer than the record", [] { return err<physics::Range>(mp(js(R"([1, 2, 3])"))); },
         "array had incorrect length, expected 2"},
        {"empty bin as a record", [] { return err<physics::Range>(hex("c4 00")); },
         "invalid length 0, expected struct Range with 2 elements"},
        {"one element in the length text", [] { return err<extension::Extension>(hex("c4 00")); },
         "invalid length 0, expected struct Extension with 1 element"},
        {"byte as a map", [] { return err<extension::Extension>(hex("c4 01 05")); },
         "invalid type: integer `5`, expected a map"},
        {"byte as an option", [] { return err<multibody::site::Site>(hex("c4 01 07")); },
         "invalid type: integer `7`, expected option"},
        {"byte as an enumeration", [] { return err<coacd::CoACDConfig>(hex("c4 03 01 02 03")); },
         "invalid type: integer `3`, expected enum CoACDPreprocessMode"},
        {"byte as a record", [] { return err<force::ConstraintForceModel>(mp({{"Impedance", json::binary({1})}})); },
         "invalid type: integer `1`, expected struct StiffnessDamping"},
        {"byte as a data enumeration", [] { return err<force::SpringDamper>(hex("c4 02 01 02")); },
         "invalid type: integer `1`, expected enum SpringDampCoeff"},
        {"byte as a boolean", [] { return err<visual::FreeCamera>(hex("c4 01 09")); },
         "invalid type: integer `9`, expected a boolean"},
        {"signed key", [] { return err<physics::Range>(hex("81 ff 01")); },
         "invalid type: integer `-1`, expected field identifier"},
        {"duplicate key, first value nil", [] { return err<multibody::FreeJoint>(hex("82 a4 6e 61 6d 65 c0 a4 6e 61 6d 65 c0")); },
         "duplicate field `name`"},
        {"missing required key", [] { return err<multibody::FreeJoint>(mp(js(R"({"name": "root"})"))); },
         "missing field `friction_loss`"},
        {"enumeration map of two entries", [] { return err<physics::SolverType>(mp(js(R"({"PGS": null, )"
                                                                                      R"("Newton": null})"))); },
         "array had incorrect length, expected 2"},
        {"unit variant payload not nil", [] { return err<physics::SolverType>(mp(js(R"({"PGS": 0})"))); },
         "wrong msgpack marker FixPos(0)"},
        {"struct variant given bare", [] { return err<physics::ForceOverride>(mp("Hard")); },
         "invalid type: unit variant, expected struct variant"},
        {"newtype variant given bare", [] { return err<force::ConstraintForceModel>(mp(1)); },
         "invalid type: unit variant, expected newtype variant"},
        {"variant index too large", [] { return err<physics::SolverType>(mp(3)); },
         "invalid value: integer `3`, expected variant index 0 <= i < 3"},
        {"unknown variant", [] { return err<physics::SolverType>(mp("newton")); },
         "unknown variant `newton`, expected one of `PGS`, `PGSIMPR`, `Newton`"},
        {"unknown variant of two", [] { return err<others::ShapeFit>(mp("aabb")); },
         "unknown variant `aabb`, expected `Aabb` or `InertiaBox`"},
        {"unknown variant in non-UTF-8 bytes", [] { return err<others::ShapeFit>(hex("c4 02 41 ff")); },
         "unknown variant `A\xEF\xBF\xBD`, expected `Aabb` or `InertiaBox`"},
        {"array as variant identifier", [] { return err<physics::SolverType>(mp(js(R"([1])"))); },
         "invalid type: sequence, expected variant identifier"},
        {"1023 open containers", [] { return err<World>(nested_arrays(1022)); }, ""},
        {"1024 open containers", [] { return err<World>(nested_arrays(1023)); }, "depth limit exceeded"},
        // An extension value opens a container of its own.
        {"extension as the 1023rd container", [] { return err<World>(nested_arrays(1021, hex("d4 01 00"))); }, ""},
        {"extension as the 1024th container", [] { return err<World>(nested_arrays(1022, hex("d4 01 00"))); },
         "depth limit exceeded"},
        {"vector too long", [] { return err<Eigen::Vector3f>(mp(js(R"([1, 2, 3, 4])"))); },
         "invalid length 3, expected a matrix array"},
        {"vector too short", [] { return err<Eigen::Vector3f>(mp(js(R"([1, 2])"))); },
         "invalid length 2, expected a matrix array"},
        {"vector bin of another length", [] { return err<Eigen::Vector3f>(hex("c4 02 01 02")); },
         "invalid length 2, expected a matrix array"},
        {"fixed array too long", [] { return err<others::SceneStatistic>(mp(js(R"({"extent": [1, 2, 3, 4]})"))); },
         "array had incorrect length, expected 3"},
        {"fixed array too short", [] { return err<physics::SimulateOption>(mp(json::array({0.01, {0, -9.81}}))); },
         "invalid length 2, expected an array of length 3"},
        {"bin not UTF-8 as a string", [] { return err<std::string>(hex("c4 01 ff")); },
         "invalid value: byte array, expected a string"},
        {"str not UTF-8", [] { return err<std::string>(hex("a1 ff")); },
         "string found to be invalid utf8: invalid utf-8 sequence of 1 bytes from index 0"},
        {"str cut inside a sequence", [] { return err<std::string>(hex("a2 61 e2")); },
         "string found to be invalid utf8: incomplete utf-8 byte sequence from index 1"},
        {"text as a boolean", [] { return err<bool>(mp("true")); }, "wrong msgpack marker FixStr(4)"},
        {"integer as a boolean", [] { return err<bool>(mp(1)); }, "invalid type: integer `1`, expected a boolean"},
        {"negative as u32", [] { return err<std::uint32_t>(mp(-1)); }, "invalid value: integer `-1`, expected u32"},
        {"too large for u32", [] { return err<std::uint32_t>(mp(4294967296LL)); },
         "invalid value: integer `4294967296`, expected u32"},
        {"float as u32", [] { return err<std::uint32_t>(mp(1.0)); }, "invalid type: floating point `1.0`, expected u32"},
        {"text as a record", [] { return err<physics::Range>(mp("x")); }, "invalid type: string \"x\", expected struct Range"},
        {"nil as a record", [] { return err<physics::Range>(mp(nullptr)); }, "invalid type: unit value, expected struct Range"},
        {"boolean as a record", [] { return err<physics::Range>(mp(true)); },
         "invalid type: boolean `true`, expected struct Range"},
        {"extension as a record", [] { return err<physics::Range>(hex("d4 01 00")); },
         "invalid type: newtype struct, expected struct Range"},
        {"map as a list", [] { return err<std::vector<float>>(mp(js(R"({"lower": 1})"))); },
         "invalid type: map, expected a sequence"},
        {"bin as a map of texts", [] { return err<extension::PluginInstance>(mp({{"name", "a"}, {"config", json::binary({1})}})); },
         "invalid type: byte array, expected a map"},
        {"reserved byte", [] { return err<physics::Range>(hex("c1")); }, "wrong msgpack marker Reserved"},
        {"struct variant too short", [] { return err<physics::ForceOverride>(mp(js(R"({"Hard": [0.5]})"))); },
         "invalid length 1, expected struct variant ForceOverride::Hard with 2 elements"},
        {"zero quaternion", [] { return err<Eigen::Quaternionf>(mp(js(R"([0, 0, 0, 0])"))); },
         "invalid value: zero quaternion, expected a unit quaternion"},
        {"count beyond the input is not reserved", [] { return err<std::vector<float>>(hex("dd ff ff ff ff")); },
         "IO error while reading marker: failed to fill whole buffer"},
    };
    // A failed row does not stop the loop, so one run shows every text that changed.
    for (const Case& c : cases) EXPECT_EQ(c.run(), c.message) << c.rule;
}

TEST(MsgpackRules, AcceptedForms) {
    // The two bytes after the bin header fill lower and upper in declaration order.
    EXPECT_EQ(read_msgpack<physics::Range>(hex("c4 02 01 02")), (physics::Range{1, 2}));
    // A bin longer than the record is accepted and its third byte dropped, whereas an array of
    // three elements for the same record is an error in the table above.
    EXPECT_EQ(read_msgpack<physics::Range>(hex("c4 03 01 02 03")), (physics::Range{1, 2}));
    // Integer keys select fields by position: key 0 is lower with value 1, key 1 is upper with
    // value 2.
    EXPECT_EQ(read_msgpack<physics::Range>(hex("82 00 01 01 02")), (physics::Range{1, 2}));
    // The value of an unknown key is skipped whole, nested containers included. An upper bound
    // below the lower one is kept as given.
    EXPECT_EQ(read_msgpack<physics::Range>(mp(js(R"({"x": {"y": [1, 2]}, "lower": 1, "upper": -1})"))),
              (physics::Range{1, -1}));
    // Key 0x63 is 99, beyond the two fields, so it is skipped with its nil value just like an
    // unknown name. A variant index out of range is an error instead.
    EXPECT_EQ(read_msgpack<physics::Range>(hex("83 63 c0 00 01 01 02")), (physics::Range{1, 2}));
    // A key may also be a bin: c4 05 holds the five letters of lower, and the second key is an
    // ordinary str.
    EXPECT_EQ(read_msgpack<physics::Range>(hex("82 c4 05 6c 6f 77 65 72 01 a5 75 70 70 65 72 02")),
              (physics::Range{1, 2}));
    EXPECT_EQ(read_msgpack<Eigen::Vector3f>(hex("c4 03 01 02 03")), Eigen::Vector3f(1, 2, 3));
    // Bytes that form valid UTF-8 are accepted as text; the byte ff alone is refused in the table
    // above.
    EXPECT_EQ(read_msgpack<std::string>(hex("c4 03 61 62 63")), "abc");
    // A bare integer names a variant by its position, here the last of PGS, PGSIMPR and Newton.
    // The JSON form refuses this.
    EXPECT_EQ(read_msgpack<physics::SolverType>(mp(2)), physics::SolverType::Newton);
    EXPECT_EQ(read_msgpack<physics::SolverType>(mp(js(R"({"Newton": null})"))), physics::SolverType::Newton);
    // The bytes 50 47 53 spell PGS, so a bin can name a variant too.
    EXPECT_EQ(read_msgpack<physics::SolverType>(hex("c4 03 50 47 53")), physics::SolverType::PGS);
    // For a list each byte becomes one element, and an empty bin gives an empty list rather than
    // an error, since a list has no required length.
    EXPECT_EQ(read_msgpack<std::vector<float>>(hex("c4 02 07 08")), (std::vector<float>{7, 8}));
    EXPECT_EQ(read_msgpack<std::vector<float>>(hex("c4 00")), std::vector<float>{});
    // Bytes after the value are not looked at.
    EXPECT_EQ(read_msgpack<float>(hex("01 c1 c1")), 1.0f);
}

TEST(MsgpackRules, FloatNarrowing) {
    // The marker cb holds a double, and one too large for a float turns into infinity instead of
    // failing.
    EXPECT_EQ(read_msgpack<float>(hex("cb 48 3d 6e 09 b8 bb b5 7a")), INFINITY);  // 1e40
    // The leading bytes ff f8 are a quiet NaN with its sign bit set. NaN never equals itself, so
    // the class and the sign are checked separately; both must survive the narrowing from double.
    const float nan = read_msgpack<float>(hex("cb ff f8 00 00 00 00 00 00"));
    EXPECT_TRUE(std::isnan(nan));
    EXPECT_TRUE(std::signbit(nan));
}

// A quaternion of length 2 comes back with length 2: the reader does not normalise, so code that
// needs a unit rotation has to do so. The all-zero one is refused. The four numbers are in the
// order of coeffs(), x, y, z, w.
TEST(MsgpackRules, QuaternionsAreKeptAsWritten) {
    EXPECT_EQ(read_msgpack<Eigen::Quaternionf>(mp(js(R"([0, 0, 0, 2])"))).coeffs(), Eigen::Vector4f(0, 0, 0, 2));
}

}  // namespace
