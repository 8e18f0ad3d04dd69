// The World record's keys, the scene-file top records and the whole-file
// guards (fallback to a bare World, nesting limits).

#include "same.hpp"
#include "support.hpp"

#include "tarquen_scene_descriptor/io/read.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

namespace {

using namespace tsd_test;
using namespace tarquen_scene_descriptor;
using io::read;
using io::read_scene_file;

// Cases of this suite run once per form; tests that need hand-written bytes of one form or loop
// over the forms themselves use plain `TEST` instead.
class WorldKeys : public BothFormats {};

TEST_P(WorldKeys, KeyTable) {
    // Each readable key with a value that differs from the default, and the
    // field it must land in.
    struct Row {
        const char* key;
        json value;
        // A plain function pointer, so the lambdas in the table must not capture anything.
        bool (*landed)(const World&);
    };
    // The JSON library turns a brace list into an object when each element is a pair that starts
    // with a string. `json::array` prevents that: written with braces alone, the link pair would
    // become {"a": "b"} instead of a list holding ["a", "b"].
    const Row rows[] = {
        {"name", "w", [](const World& w) { return w.name == "w"; }},
        {"hierarchy", {{"bodies", json::array({json::object()})}}, [](const World& w) { return w.hierarchy.bodies.size() == 1; }},
        {"actuators", json::array({{{"actuator_type", "Motor"}, {"target", {{"Joint", "j"}}}, {"gear", {1, 0, 0, 0, 0, 0}}}}),
         [](const World& w) { return w.actuators.size() == 1; }},
        {"equality_constraint_set", {json::array(), json::array(), json::array({{nullptr, true, {{1, 2}, {1, 1, 1, 0.5, 2}}, "j", nullptr, {1, 0, 0, 0, 0}}})},
         [](const World& w) { return w.equality_constraint_set.joints.size() == 1; }},
        {"sensors", {json::array(), json::array(), json::array({{nullptr, "j", "JointVel"}}), json::array(), json::array(), json::array()},
         [](const World& w) { return w.sensors.joint.size() == 1; }},
        {"tendon_set", {{"joint_tendons", json::array()}}, [](const World& w) { return w.tendon_set == tendon::TendonSet{}; }},
        {"collision_ignores", {{"link_pairs", json::array({json::array({"a", "b"})})}},
         [](const World& w) { return w.collision_ignores.link_pairs.size() == 1; }},
        {"simulate_option", {0.5, nullptr, 1, 1, 1, "PGS", false, false, false, false, false, false, false, false, false, nullptr, nullptr, nullptr},
         [](const World& w) { return w.simulate_option.timestep == 0.5f; }},
        {"statistic", {{"center", {1, 2, 3}}}, [](const World& w) { return w.statistic.center.has_value(); }},
        {"keyframes", json::array({json::object()}), [](const World& w) { return w.keyframes.size() == 1; }},
        {"extension", {{"plugins", {{"p", json::array({"p", json::array()})}}}}, [](const World& w) { return w.extension.plugins.size() == 1; }},
        {"free_camera", {true, 30, 0, 10}, [](const World& w) { return w.free_camera.orthographic && w.free_camera.fovy == 30; }},
        {"compile_options", {{"shape_fit", "Aabb"}}, [](const World& w) { return w.compile_options.shape_fit == others::ShapeFit::Aabb; }},
        {"assets", {{"skybox", "sky"}}, [](const World& w) { return w.assets.skybox == "sky"; }},
        {"visual", {{"ssao", true}}, [](const World& w) { return w.visual.ssao; }},
    };
    // Each key is read in a world of its own, so rows cannot affect one another, and the key is
    // printed when its check fails.
    for (const Row& row : rows) EXPECT_TRUE(row.landed(get<World>({{row.key, row.value}}))) << row.key;

    // Unlike the world's own keys, the lists of these sets are required.
    const std::pair<const char*, const char*> required[] = {{"equality_constraint_set", "missing field `connects`"},
                                                            {"sensors", "missing field `subtree`"},
                                                            {"tendon_set", "missing field `joint_tendons`"}};
    // Leaving the key out gives the default set, but an empty object in its place does not.
    for (const auto& [key, message] : required) EXPECT_EQ(err<World>({{key, json::object()}}), message) << key;
}

// `Name` differs from `name` in case and so counts as unknown. `source_path` is a member of
// `World`, yet a file cannot set it. The nested value of `extra` has to be passed over whole for
// the read to end well.
TEST_P(WorldKeys, UnknownCaseAndSourcePathKeysAreSkipped) {
    const World world = get<World>(js(R"({"Name": "x", "source_path": "/tmp/a.json", "extra": {"deep": [1, 2]}})"));
    EXPECT_TRUE(same(world, World{}));
    EXPECT_FALSE(world.source_path);
}

// A JSON value cannot hold the same key twice, so the repeated key is written as text and as
// bytes: a map of three entries, with `keyframes` between the two equal ones.
TEST_P(WorldKeys, RepeatedKeyFailsEvenWithEqualValues) {
    // The counterpart without repetition: these keys once each give no error.
    EXPECT_EQ(err<World>(json::parse(R"({"compile_options": {}, "name": "a"})")), "");
    const std::string text = R"({"compile_options": {}, "keyframes": [], "compile_options": {}})";
    const std::string bytes = GetParam() == Format::Json
                                  ? text
                                  : hex("83 af 63 6f 6d 70 69 6c 65 5f 6f 70 74 69 6f 6e 73 80 a9 6b 65 79 66 72 61 6d 65 73 "
                                        "90 af 63 6f 6d 70 69 6c 65 5f 6f 70 74 69 6f 6e 73 80");
    EXPECT_EQ(error_of<World>(bytes, GetParam()), "duplicate field `compile_options`");
}

// A list fills the world from its first field, the name, and may stop anywhere, even before the
// first value.
TEST_P(WorldKeys, PositionalForm) {
    EXPECT_EQ(get<World>(json::array({"only name"})).name, "only name");
    EXPECT_TRUE(same(get<World>(json::array()), World{}));
}

INSTANTIATE_TEST_SUITE_P(BothForms, WorldKeys, ::testing::Values(Format::Json, Format::MessagePack), format_name);

TEST(World, DuplicateKeyIsRefusedBeforeItsValueIsRead) {
    const std::string text = R"({"name": "a", "keyframes": [], "name": "a"})";
    EXPECT_EQ(error_of<World>(text, Format::Json), "duplicate field `name`");
    // The same three entries as the text above: 83 opens a map of three, a4 and a9 start keys of
    // four and nine bytes, and 90 is the empty keyframe list.
    EXPECT_EQ(error_of<World>(hex("83 a4 6e 61 6d 65 a1 61 a9 6b 65 79 66 72 61 6d 65 73 90 a4 6e 61 6d 65 a1 61"),
                              Format::MessagePack),
              "duplicate field `name`");
}

// The forms word this refusal differently: MessagePack names the expected length, while JSON
// reports the third element as trailing characters.
TEST(SceneFile, OverlongArrays) {
    EXPECT_EQ(error_of<TsdX>(mp(js(R"([[], {}, 1])")), Format::MessagePack),
              "array had incorrect length, expected 2");
    // The first eight values fill the record, and the 9 at the end is the one too many.
    EXPECT_EQ(error_of<Include>(mp(js(R"(["p", [0, 0, 0], [0, 0, 0, 1], null, true, false, true, false, 9])")),
                                Format::MessagePack),
              "array had incorrect length, expected 8");
    EXPECT_EQ(error_of<TsdX>(R"([[], {}, 1])", Format::Json), "trailing characters");
}

TEST(World, BinWhereTheWorldStands) {
    // A binary value is read as a list of its bytes. With no bytes it is the empty list, which
    // gives the default world; in the next check the single byte 5 is offered as the name and
    // refused.
    EXPECT_TRUE(same(io::read_msgpack<World>(hex("c4 00")), World{}));
    EXPECT_EQ(error_of<World>(hex("c4 01 05"), Format::MessagePack), "invalid type: integer `5`, expected a string");
}

// The result is a `TsdX` whichever shape the file has. A bare world is placed in `tsd`, with no
// includes.
TEST(SceneFile, TsdXAndBareWorld) {
    for (Format format : {Format::Json, Format::MessagePack}) {
        const TsdX wrapped =
            read_scene_file(in(js(R"({"includes": [{"path": "a.json"}], "tsd": {"name": "w"}})"), format), format);
        EXPECT_EQ(wrapped.tsd.name, "w");
        // Stops the test when the list is empty, because the next line takes its first element.
        ASSERT_EQ(wrapped.includes.size(), 1u);
        EXPECT_EQ(wrapped.includes[0].path, "a.json");
        // A top-level list is taken as includes followed by the world, not as the fields of a bare
        // world.
        const TsdX positional = read_scene_file(in(js(R"([[], {"name": "w"}])"), format), format);
        EXPECT_EQ(positional.tsd.name, "w");
        const TsdX bare = read_scene_file(in(js(R"({"name": "w"})"), format), format);
        EXPECT_EQ(bare.tsd.name, "w");
        EXPECT_TRUE(bare.includes.empty());
    }
}

TEST(SceneFile, TheFormIsDecidedByAnyTopKey) {
    // Text values holding brackets, quotes and escapes; a wrapper key after
    // a world key; a key written with an escape.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"name": "a]}\"{", "hierarchy": {"bodies": []}})", "a]}\"{"},
        {R"({"name": "skipped", "includes": [], "tsd": {"name": "in tsd"}})", "in tsd"},
        {R"({"includes": [], "t\u0073d": {"name": "escaped"}})", "escaped"},
        {R"({"n\u0061me": "bare"})", "bare"},
        {R"( {} )", ""},
    };
    for (const auto& [text, name] : cases) EXPECT_EQ(read_scene_file(text, Format::Json).tsd.name, name) << text;

    // MessagePack: values of every kind before the wrapper keys; an
    // extension value and a bin key.
    const json assets = {{"meshes", json::object()}, {"x", {1.5, -3, 70000, 5000000000, "t", nullptr, true, json::binary({1, 2})}}};
    // JSON objects keep their keys sorted, so `assets` is written ahead of `includes` and `tsd`.
    // The search for a wrapper key must step over each kind of value inside it first.
    EXPECT_EQ(read_scene_file(mp({{"assets", assets}, {"includes", json::array()}, {"tsd", {{"name", "in tsd"}}}}),
                              Format::MessagePack)
                  .tsd.name,
              "in tsd");
    // Entry one is `x` with a one-byte extension value (d4 01 00). Entry two has its key
    // `includes` as binary (c4 08), and entry three is `tsd` with the name "b".
    const std::string keys = hex("83 a1 78 d4 01 00 c4 08 69 6e 63 6c 75 64 65 73 90 a3 74 73 64 81 a4 6e 61 6d 65 a1 62");
    EXPECT_EQ(read_scene_file(keys, Format::MessagePack).tsd.name, "b");
    EXPECT_EQ(read_scene_file(mp({{"assets", assets}, {"name", "bare"}}), Format::MessagePack).tsd.name, "bare");
}

TEST(SceneFile, AHostileCountIsDataUntilTheWorldIsValidated) {
    // Reading holds the count as a number; validating the world refuses it.
    const json hostile = {{"sensors",
                           {json::array(), json::array(), json::array(), json::array(),
                            json::array({{nullptr, {{"GeomPair", {"a", "b"}}}, 4294967295u, json::array({true, false, false, false, false, false, false}), "None_"}}),
                            json::array()}}};
    for (Format format : {Format::Json, Format::MessagePack}) {
        // No wrapper key is present, so the world arrives through the bare form. The record in the
        // fifth list is the contact sensor at index 0 that the message speaks of.
        const World world = read_scene_file(in(hostile, format), format).tsd;
        EXPECT_EQ(world.validate(), "Contact sensor at index 0: max_num must be between 1 and 65536, got 4294967295");
    }
}

TEST(SceneFile, BrokenTsdXReportsItsOwnError) {
    // Read again as a bare World these would give an empty default world.
    for (Format format : {Format::Json, Format::MessagePack}) {
        const auto error = [&](const json& value) {
            return error_of_read([](std::string_view bytes, Format f) { read_scene_file(bytes, f); }, in(value, format),
                                 format);
        };
        // One wrapper key is enough to settle the form, so the missing `includes` is an error and
        // not a reason to try a bare world.
        EXPECT_EQ(error({{"tsd", {{"name", "w"}}}}), "missing field `includes`");
        EXPECT_EQ(error({{"includes", {{{"path", 1}}}}, {"tsd", json::object()}}), "invalid type: integer `1`, expected path string");
        // Tried as a bare world, this list would offer its empty first element as the name and
        // complain about a sequence. The integer in the message shows that the second element was
        // read as the world.
        EXPECT_EQ(error({json::array(), {{"name", 1}}}), "invalid type: integer `1`, expected a string");
        // Not shaped like a TsdX: the World's own error is the one reported.
        EXPECT_EQ(error({{"name", 1}}), "invalid type: integer `1`, expected a string");
    }
    // Here `tsd` stands on both sides of `includes`, so the repetition is found even when the two
    // keys are not neighbours.
    EXPECT_EQ(error_of<TsdX>(hex("83 a3 74 73 64 80 a8 69 6e 63 6c 75 64 65 73 90 a3 74 73 64 80"), Format::MessagePack),
              "duplicate field `tsd`");
}

TEST(SceneFile, DeepMessagePackInputIsRefused) {
    // A link chain far deeper than the budget, and plain nested arrays: both
    // end with an error instead of exhausting the stack.
    std::string links;
    // Each round opens a map with the key `children` and a list of one element, so 100000 rounds
    // nest 200000 containers. The empty map after the loop closes the chain, which keeps the input
    // well formed.
    for (int i = 0; i < 100000; ++i) links += hex("81 a8 63 68 69 6c 64 72 65 6e 91");
    links += hex("80");
    // The bytes in front spell out hierarchy, bodies, a list of one body and its link, so that the
    // chain is read as real links and not skipped as an unknown value.
    const std::string chain = hex("81 a9 68 69 65 72 61 72 63 68 79 81 a6 62 6f 64 69 65 73 91 81 a4 6c 69 6e 6b") + links;
    try {
        read_scene_file(chain, Format::MessagePack);
        // Reached only when the read returns without throwing.
        FAIL();
    } catch (const io::DecodeError& e) {
        EXPECT_EQ(e.kind(), io::DecodeError::Kind::DepthLimitExceeded);
        EXPECT_STREQ(e.what(), "depth limit exceeded");
    }
    const std::string arrays = std::string(1000000, '\x91') + '\xc0';
    // At the top level the outer list is the world and the next one is offered as its name, so the
    // type error comes at the second level, long before depth matters.
    EXPECT_EQ(error_of<World>(arrays, Format::MessagePack), "invalid type: sequence, expected a string");
    // Under the unknown key `x` the same arrays are merely skipped, and skipping counts depth as
    // well. The JSON line below does the same with brackets that never close: the limit is hit
    // before the end of the text.
    EXPECT_EQ(error_of<World>(hex("81 a1 78") + arrays, Format::MessagePack), "depth limit exceeded");
    EXPECT_EQ(error_of<World>("{\"x\": " + std::string(1000000, '['), Format::Json), "recursion limit exceeded");
}

TEST(SceneFile, SeedScenesRead) {
    const std::filesystem::path corpus = std::filesystem::path(TSD_CORPUS_DIR);
    std::size_t count = 0;
    for (const auto& [folder, format] : {std::pair{"json", Format::Json}, std::pair{"msgpack", Format::MessagePack}}) {
        for (const auto& entry : std::filesystem::directory_iterator(corpus / folder)) {
            // Binary mode keeps the MessagePack bytes unchanged on platforms that translate line
            // ends in text files.
            std::ifstream file(entry.path(), std::ios::binary);
            const std::string bytes{std::istreambuf_iterator<char>(file), {}};
            EXPECT_NO_THROW(read_scene_file(bytes, format)) << entry.path();
            ++count;
        }
    }
    // Without this count, empty folders would let the test pass with nothing read.
    EXPECT_GE(count, 7u);
}

}  // namespace
