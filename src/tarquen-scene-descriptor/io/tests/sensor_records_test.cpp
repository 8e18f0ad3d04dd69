// The sensor records in both forms: presence rules, enumerations, patterns.

#include "support.hpp"

#include "tarquen_scene_descriptor/io/read_record.hpp"
#include "tarquen_scene_descriptor/sensor/sensor_set.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace tsd_test;
using namespace tarquen_scene_descriptor;
using namespace tarquen_scene_descriptor::sensor;
using io::read;

// Checks the sensor records for required fields, variant spellings and nested enumerations. The
// parameterised tests run in both formats through get and err, and most use a local table of
// values and expected texts. The test at the end covers what only MessagePack has: variants and
// fields named by index, and bin values in place of arrays. Values are built with nlohmann json
// braces, where a list made only of pairs that start with a string becomes an object, and any
// other list becomes an array.
class SensorRecords : public BothFormats {};

// Shared by the tests as a constant; copy it before erasing or adding keys.
const json kEmptySet = js(R"({"subtree": [], "frame": [], "joint": [], "touch": [], "contact": [], "lidar": []})");

// No list has a default, so a set without sensors still has to spell out six empty lists.
TEST_P(SensorRecords, SensorSetNeedsAllSixLists) {
    EXPECT_EQ(get<SensorSet>(kEmptySet), SensorSet{});
    EXPECT_EQ(get<SensorSet>(json::array({json::array(), json::array(), json::array(), json::array(), json::array(), json::array()})),
              SensorSet{});
    json without = kEmptySet;
    without.erase("lidar");
    EXPECT_EQ(err<SensorSet>(without), "missing field `lidar`");
    // With both frame and lidar gone the message names frame: missing fields are reported in
    // declaration order, where frame is second and lidar last.
    without.erase("frame");
    EXPECT_EQ(err<SensorSet>(without), "missing field `frame`");
    EXPECT_EQ(err<SensorSet>(json::array({json::array(), json::array(), json::array(), json::array(), json::array()})),
              "invalid length 5, expected struct SensorSet with 6 elements");
    json extra = kEmptySet;
    // The braces build an object whose key deep holds an array, so skipping an unknown key has to
    // cope with nesting.
    extra["cameras"] = {{"deep", {1, 2}}};
    EXPECT_EQ(get<SensorSet>(extra), SensorSet{});
    EXPECT_EQ(err<SensorSet>("x"), "invalid type: string \"x\", expected struct SensorSet");
}

TEST_P(SensorRecords, FrameSensor) {
    // There is no name key here. The checks below require the same record from an explicit null
    // and from the array form, where the null cannot be left out.
    const json site_in_world = js(R"({"object_type": {"Site": "imu"}, "ref_frame": "World", )"
                                  R"("sensor_type": "FrameQuat"})");
    const FrameSensor expected{std::nullopt, {ObjectType::Site{"imu"}}, {FrameSensorRef::World{}}, FrameSensorType::FrameQuat};
    EXPECT_EQ(get<FrameSensor>(site_in_world), expected);
    json named_null = site_in_world;
    named_null["name"] = nullptr;
    EXPECT_EQ(get<FrameSensor>(named_null), expected);
    EXPECT_EQ(get<FrameSensor>(js(R"([null, {"Site": "imu"}, "World", "FrameQuat"])")), expected);

    // Object wraps a second enumeration, so the reference is a map within a map: the outer key
    // picks the kind of frame, the inner one the kind of object and its name.
    const auto relative = get<FrameSensor>(
        js(R"({"object_type": {"Geom": "g"}, "ref_frame": {"Object": {"Link": "base"}}, "sensor_type": "XAxis"})"));
    EXPECT_EQ(relative.ref_frame, (FrameSensorRef{FrameSensorRef::Object{{ObjectType::Link{"base"}}}}));
    EXPECT_EQ(relative.sensor_type, FrameSensorType::XAxis);
    json local = site_in_world;
    // A variant without a value may also be written as a map to null. Local is what a default
    // FrameSensorRef holds.
    local["ref_frame"] = {{"Local", nullptr}};
    EXPECT_EQ(get<FrameSensor>(local).ref_frame, FrameSensorRef{});

    struct Row {
        json value;
        const char* message;
    };
    // World may stand bare because it has no value, but Site and Object carry one and are refused
    // without it. When several keys are missing, the first in field order is named, so a row with
    // only sensor_type reports object_type.
    const Row rows[] = {
        {{{"object_type", "Site"}, {"ref_frame", "World"}, {"sensor_type", "FramePos"}},
         "invalid type: unit variant, expected newtype variant"},
        {{{"object_type", {{"Site", "s"}}}, {"ref_frame", "Object"}, {"sensor_type", "FramePos"}},
         "invalid type: unit variant, expected newtype variant"},
        {{{"object_type", {{"Site", "s"}}}, {"ref_frame", "World"}, {"sensor_type", "xaxis"}},
         "unknown variant `xaxis`, expected one of `FramePos`, `FrameQuat`, `FrameLinVel`, `FrameAngVel`, `FrameLinAcc`, "
         "`XAxis`, `YAxis`, `ZAxis`"},
        {{{"object_type", {{"Body", "s"}}}, {"ref_frame", "World"}, {"sensor_type", "FramePos"}},
         "unknown variant `Body`, expected one of `LinkInertia`, `Link`, `Geom`, `Site`"},
        {{{"object_type", {{"Site", "s"}}}, {"sensor_type", "FramePos"}}, "missing field `ref_frame`"},
        {{{"sensor_type", "FramePos"}}, "missing field `object_type`"},
        {{nullptr, {{"Site", "s"}}, "World"}, "invalid length 3, expected struct FrameSensor with 4 elements"},
        {1, "invalid type: integer `1`, expected struct FrameSensor"},
    };
    // The offending value is printed with a failure, as the rows have no label of their own.
    for (const Row& row : rows) EXPECT_EQ(err<FrameSensor>(row.value), row.message) << shown(row.value);
}

TEST_P(SensorRecords, TouchJointAndSubtreeSensors) {
    EXPECT_EQ(get<TouchSensor>(js(R"({"site": "s1"})")), (TouchSensor{std::nullopt, "s1"}));
    EXPECT_EQ(get<TouchSensor>(js(R"([null, "s1"])")), (TouchSensor{std::nullopt, "s1"}));
    // The noise key is unknown and ignored, so a misplaced setting raises no error by itself.
    EXPECT_EQ(get<JointSensor>(js(R"({"joint": "j1", "type_": "JointVel", "noise": 0.1})")),
              (JointSensor{std::nullopt, "j1", JointSensorType::JointVel}));
    EXPECT_EQ(get<SubtreeSensor>(js(R"(["s", "torso", "AngMom"])")),
              (SubtreeSensor{"s", "torso", SubtreeSensorType::AngMom}));

    EXPECT_EQ(err<TouchSensor>(js(R"({"name": "t"})")), "missing field `site`");
    // The single element goes to name, which comes first, so it is the site that is missing.
    EXPECT_EQ(err<TouchSensor>(js(R"(["t"])")), "invalid length 1, expected struct TouchSensor with 2 elements");
    EXPECT_EQ(err<JointSensor>(js(R"({"name": "j"})")), "missing field `joint`");
    // The key carries a trailing underscore. Plain type counts as unknown and is skipped, which
    // leaves type_ missing.
    EXPECT_EQ(err<JointSensor>(js(R"({"joint": "j1", "type": "JointVel"})")), "missing field `type_`");
    EXPECT_EQ(err<JointSensor>(js(R"([null, "j1"])")), "invalid length 2, expected struct JointSensor with 3 elements");
    EXPECT_EQ(err<JointSensor>(js(R"([null, "j1", "JointAcc"])")),
              "unknown variant `JointAcc`, expected `JointPos` or `JointVel`");
    // Variant names are matched with their exact case.
    EXPECT_EQ(err<SubtreeSensor>(js(R"({"link": "l", "type_": "angmom"})")),
              "unknown variant `angmom`, expected one of `Com`, `LinVel`, `AngMom`");
    EXPECT_EQ(err<SubtreeSensor>(js(R"({"name": "s", "type_": "Com"})")), "missing field `link`");
}

TEST_P(SensorRecords, ContactSensor) {
    // An array form of the report needs all seven flags, as none has a default; six are refused in
    // the table below.
    const json report = js(R"([true, true, false, false, false, false, false])");
    const json sensor = {{"match_", {{"LinkPair", {"a", "b"}}}}, {"max_num", 4}, {"report", report}, {"reduce", "NetForce"}};
    // The report is given two flags here, and aggregate initialisation sets the other five to
    // false, matching the array above.
    const ContactSensor expected{std::nullopt, {ContactMatch::LinkPair{"a", "b"}}, 4, {true, true}, ContactSensorReduce::NetForce};
    EXPECT_EQ(get<ContactSensor>(sensor), expected);
    EXPECT_EQ(get<ContactSensor>({nullptr, {{"LinkPair", {"a", "b"}}}, 4, report, {{"NetForce", nullptr}}}), expected);
    // A max_num of 0 is accepted as it stands. None_ is spelt with its underscore, and None is
    // refused below.
    EXPECT_EQ(get<ContactSensor>({nullptr, {{"GeomPair", {"a", "b"}}}, 0, report, "None_"}).max_num, 0u);

    struct Row {
        json value;
        const char* message;
    };
    // Brace depth matters in these rows. With GeomPair, the list {"a", "b"} is an array of two
    // names, but {{"a", "b"}} is an object with key a, which is why that row expects the complaint
    // about a map. A report given as a map with found and force stops at torque, the next field in
    // order.
    const Row rows[] = {
        {{{"match", {{"GeomPair", {"a", "b"}}}}, {"max_num", 1}, {"report", report}, {"reduce", "None_"}},
         "missing field `match_`"},
        {{{"match_", {{"GeomPair", {"a", "b"}}}}, {"max_num", 1}, {"reduce", "None_"}}, "missing field `report`"},
        {{nullptr, {{"GeomPair", {"a", "b"}}}, 1, {{"found", true}, {"force", true}}, "None_"}, "missing field `torque`"},
        {{nullptr, {{"GeomPair", {"a", "b"}}}, 1, report, "None"},
         "unknown variant `None`, expected one of `None_`, `MinDist`, `MaxForce`, `NetForce`"},
        {{nullptr, {{"LinkPair", {"a"}}}, 1, report, "None_"},
         "invalid length 1, expected tuple variant ContactMatch::LinkPair with 2 elements"},
        {{nullptr, "LinkPair", 1, report, "None_"}, "invalid type: unit variant, expected tuple variant"},
        {{nullptr, {{"GeomPair", {{"a", "b"}}}}, 1, report, "None_"},
         "invalid type: map, expected tuple variant ContactMatch::GeomPair"},
        {{nullptr, {{"BodyPair", {"a", "b"}}}, 1, report, "None_"},
         "unknown variant `BodyPair`, expected one of `GeomPair`, `LinkPair`, `SubtreePair`"},
        {{nullptr, {{"GeomPair", {"a", "b"}}}, 1.5, report, "None_"}, "invalid type: floating point `1.5`, expected usize"},
        {{nullptr, {{"GeomPair", {"a", "b"}}}, 1, report}, "invalid length 4, expected struct ContactSensor with 5 elements"},
        {{nullptr, {{"GeomPair", {"a", "b"}}}, 1, {true, true, true, true, true, true}, "None_"},
         "invalid length 6, expected struct ContactSensorReport with 7 elements"},
    };
    for (const Row& row : rows) EXPECT_EQ(err<ContactSensor>(row.value), row.message) << shown(row.value);
}

TEST_P(SensorRecords, LidarSensorAndPatterns) {
    // Only site and cutoff are set, so the comparison covers the defaults of the remaining fields
    // as well. The map needs just these two keys; the array needs a leading null for name.
    LidarSensor plain;
    plain.site = "scan";
    plain.cutoff = 30;
    EXPECT_EQ(get<LidarSensor>(js(R"({"site": "scan", "cutoff": 30})")), plain);
    EXPECT_EQ(get<LidarSensor>(js(R"([null, "scan", 30])")), plain);
    // Spells out the default pattern, a grid of one by one with both ranges zero, so that a change
    // to it does not slip through the comparisons above.
    EXPECT_EQ(plain.pattern, (LidarPattern{LidarPattern::Grid{1, 1, {0, 0}, {0, 0}}}));
    EXPECT_EQ(plain.exclude, LidarExclude::ParentBody);

    using P = LidarPattern;
    struct Good {
        json pattern;
        LidarPattern expected;
    };
    // Grid may omit hscan as a map but needs a null for it as an array, and both give an empty
    // value. The elevations key belongs to Rings, so a Grid skips it as unknown. Explicit has a
    // single field, so its array form has one more level of brackets: an array whose only element
    // is the list of beams.
    const Good good[] = {
        {one("Grid", js(R"({"vscan": 16, "hrange": [-180, 180], "vrange": [-15, 15]})")),
         P{P::Grid{std::nullopt, 16, {-180, 180}, {-15, 15}}}},
        {one("Grid", js(R"([null, 16, [-180, 180], [-15, 15]])")),
         P{P::Grid{std::nullopt, 16, {-180, 180}, {-15, 15}}}},
        {one("Grid", js(R"({"hscan": 360, "vscan": 1, "hrange": [0, 360], "vrange": [0, 0], "elevations": [1]})")),
         P{P::Grid{360, 1, {0, 360}, {0, 0}}}},
        {one("Rings", js(R"({"elevations": [-15, 0, 15], "hrange": [-180, 180]})")),
         P{P::Rings{{-15, 0, 15}, std::nullopt, {-180, 180}}}},
        {one("Rings", js(R"([[-15, 0, 15], 90, [-180, 180]])")), P{P::Rings{{-15, 0, 15}, 90, {-180, 180}}}},
        {one("Explicit", js(R"({"beams": [[0, 0], [90, 10]]})")), P{P::Explicit{{{0, 0}, {90, 10}}}}},
        {one("Explicit", json::array({{{0, 0}, {90, 10}}})), P{P::Explicit{{{0, 0}, {90, 10}}}}},
        {one("Explicit", js(R"({"beams": []})")), P{P::Explicit{}}},
    };
    for (const Good& row : good) {
        // All seven elements are given, in the order name, site, cutoff, pattern, exclude,
        // reportrate, hz. The distinct values 100 and 10 would reveal a swap of the last two.
        const auto sensor = get<LidarSensor>({nullptr, "s", 10, row.pattern, "parentsubtree", 100, 10});
        EXPECT_EQ(sensor.pattern, row.expected) << shown(row.pattern);
        // The input text is all lower case, unlike the enumerator. The table of failures shows
        // that ParentBody in the enumerator's spelling is refused.
        EXPECT_EQ(sensor.exclude, LidarExclude::ParentSubtree);
        EXPECT_EQ(sensor.reportrate, 100.0f);
        EXPECT_EQ(sensor.hz, 10.0f);
    }

    struct Bad {
        json value;
        const char* message;
    };
    // Starts from the smallest sensor that reads without error and adds one key, so any error
    // comes from that key.
    const auto with = [](const char* key, const json& value) {
        json sensor = js(R"({"site": "s", "cutoff": 1})");
        sensor[key] = value;
        return sensor;
    };
    // Errors from deep inside a pattern surface unchanged: a beam with one number is reported as
    // length 1 of 2, with no mention of the sensor around it. Grid as a bare name fails because
    // its fields have no place to go.
    const Bad bad[] = {
        {json::object({{"site", "s"}}), "missing field `cutoff`"},
        {json::object({{"name", "l"}}), "missing field `site`"},
        {json::array({nullptr, "s"}), "invalid length 2, expected struct LidarSensor with 7 elements"},
        {with("exclude", "ParentBody"), "unknown variant `ParentBody`, expected one of `none`, `parentbody`, `parentsubtree`"},
        {with("pattern", one("grid", json::object())), "unknown variant `grid`, expected one of `Grid`, `Rings`, `Explicit`"},
        {with("pattern", "Grid"), "invalid type: unit variant, expected struct variant"},
        {with("pattern", one("Grid", js(R"({"vscan": 1, "hrange": [0, 0]})"))), "missing field `vrange`"},
        {with("pattern", one("Grid", json::array({nullptr, 16, {-180, 180}}))),
         "invalid length 3, expected struct variant LidarPattern::Grid with 4 elements"},
        {with("pattern", one("Explicit", json::array())), "invalid length 0, expected struct variant LidarPattern::Explicit with 1 element"},
        {with("pattern", one("Explicit", {{"beams", json::array({json::array({1})})}})), "invalid length 1, expected an array of length 2"},
        {with("pattern", one("Rings", js(R"({"hrange": [0, 1]})"))), "missing field `elevations`"},
    };
    for (const Bad& row : bad) EXPECT_EQ(err<LidarSensor>(row.value), row.message) << shown(row.value);
}

// Both formats must give identical texts for each row above; anything specific to one belongs in a
// plain TEST, like the one that follows.
INSTANTIATE_TEST_SUITE_P(BothForms, SensorRecords, ::testing::Values(Format::Json, Format::MessagePack), format_name);

TEST(SensorRecordsMsgpack, VariantIndicesAndTupleVariantForms) {
    const auto msgpack = [](const json& value) { return mp(value); };
    // Varies only the match. The other fields are valid, and the final 3 names NetForce by its
    // index.
    const auto contact = [&](const json& match) {
        return msgpack({nullptr, match, 1, {true, false, false, false, false, false, false}, 3});
    };
    EXPECT_EQ(read<ContactSensor>(contact({{"SubtreePair", {"a", "b"}}}), Format::MessagePack).reduce, ContactSensorReduce::NetForce);
    // Integer keys: {1: ["l1", "l2"]} is LinkPair.
    const std::string link_pair = hex("95 c0 81 01 92 a2 6c 31 a2 6c 32 01 97 c3 c2 c2 c2 c2 c2 c2 00");
    EXPECT_EQ(read<ContactSensor>(link_pair, Format::MessagePack).match_, (ContactMatch{ContactMatch::LinkPair{"l1", "l2"}}));
    // The same layout with key 3. GeomPair, LinkPair and SubtreePair occupy 0 to 2, so the index
    // is out of range and an error, not skipped as an unknown field would be.
    const std::string index_three = hex("95 c0 81 03 92 a1 61 a1 62 01 97 c3 c2 c2 c2 c2 c2 c2 00");
    EXPECT_EQ(error_of<ContactSensor>(index_three, Format::MessagePack),
              "invalid value: integer `3`, expected variant index 0 <= i < 3");
    // Three names for a pair are refused by the array's length, while too few report the tuple
    // variant and its two elements.
    EXPECT_EQ(error_of<ContactMatch>(msgpack({{"GeomPair", {"a", "b", "c"}}}), Format::MessagePack),
              "array had incorrect length, expected 2");
    // The byte of a bin stands in for the first element of the pair, which has to be a string. The
    // empty bin in the next check fails on length instead.
    EXPECT_EQ(error_of<ContactMatch>(msgpack({{"GeomPair", json::binary({7})}}), Format::MessagePack),
              "invalid type: integer `7`, expected a string");
    EXPECT_EQ(error_of<ContactMatch>(msgpack({{"GeomPair", json::binary({})}}), Format::MessagePack),
              "invalid length 0, expected tuple variant ContactMatch::GeomPair with 2 elements");
    // Here the byte 7 meets the first field, name, which is optional, hence the expected option.
    EXPECT_EQ(error_of<ContactSensor>(msgpack(json::binary({7})), Format::MessagePack), "invalid type: integer `7`, expected option");
    EXPECT_EQ(error_of<ContactSensorReport>(msgpack(json::binary({1})), Format::MessagePack),
              "invalid type: integer `1`, expected a boolean");
    // Integers 0 and 1 do not stand for false and true.
    EXPECT_EQ(error_of<ContactSensorReport>(msgpack({1, 0, 0, 0, 0, 0, 0}), Format::MessagePack),
              "invalid type: integer `1`, expected a boolean");
    EXPECT_EQ(error_of<ContactSensor>(msgpack({nullptr, {{"GeomPair", {"a", "b"}}}, -1, {true, true, true, true, true, true, true}, 0}),
                                      Format::MessagePack),
              "invalid value: integer `-1`, expected usize");
    // MinDist takes no value, so its payload must be nil. rfind with position 0 tests for a
    // prefix: it returns 0 only if the text starts so, and the marker that follows is left open.
    EXPECT_EQ(error_of<ContactSensor>(msgpack({nullptr, {{"GeomPair", {"a", "b"}}}, 1, {true, true, true, true, true, true, true}, {{"MinDist", 0}}}),
                                      Format::MessagePack)
                  .rfind("wrong msgpack marker", 0),
              0u);

    // {"site": "s", "cutoff": 10, 6: 5}: the key 6 is `hz`.
    const auto lidar = read<LidarSensor>(hex("83 a4 73 69 74 65 a1 73 a6 63 75 74 6f 66 66 0a 06 05"), Format::MessagePack);
    // Key 6 is the seventh field counted from zero, and the value 5 must land there while the
    // named keys keep working in the same map.
    EXPECT_EQ(lidar.hz, 5.0f);
    EXPECT_EQ(lidar.cutoff, 10.0f);
    // {"Rings": ...} keyed by the index 1.
    EXPECT_EQ(read<LidarPattern>(hex("81 01 93 91 01 c0 92 00 01"), Format::MessagePack),
              (LidarPattern{LidarPattern::Rings{{1}, std::nullopt, {0, 1}}}));
    // Eight elements for seven fields are an error, unlike surplus bytes in a bin.
    EXPECT_EQ(error_of<LidarSensor>(msgpack({nullptr, "s", 1, {{"Grid", {1, 1, {0, 0}, {0, 0}}}}, 1, nullptr, nullptr, 0}),
                                    Format::MessagePack),
              "array had incorrect length, expected 7");
    EXPECT_EQ(error_of<LidarSensor>(msgpack({nullptr, "s", 1, {{"Grid", {1, 1, {0, 0}, {0, 0}}}}, 3}), Format::MessagePack),
              "invalid value: integer `3`, expected variant index 0 <= i < 3");
    // Indices count none, parentbody and parentsubtree from 0, so 2 is the last valid one and 3
    // fails in the check above.
    EXPECT_EQ(read<LidarSensor>(msgpack({nullptr, "s", 1, {{"Grid", {1, 1, {0, 0}, {0, 0}}}}, 2}), Format::MessagePack).exclude,
              LidarExclude::ParentSubtree);
    // Taken with the next check this fixes the upper bound: of the eight sensor types, 7 is ZAxis
    // and 8 is already out of range.
    EXPECT_EQ(error_of<FrameSensor>(msgpack({nullptr, {{"Site", "s"}}, 0, 8}), Format::MessagePack),
              "invalid value: integer `8`, expected variant index 0 <= i < 8");
    EXPECT_EQ(read<FrameSensor>(msgpack({nullptr, {{"Site", "s"}}, 0, 7}), Format::MessagePack).sensor_type, FrameSensorType::ZAxis);
    // Braces around a single string make an array of one element, and a variant cannot be named by
    // an array.
    EXPECT_EQ(error_of<SubtreeSensor>(msgpack({nullptr, "l", {"Com"}}), Format::MessagePack),
              "invalid type: sequence, expected variant identifier");
}

}  // namespace
