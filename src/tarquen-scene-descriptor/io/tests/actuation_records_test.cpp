// Actuators, equality constraints, tendons and force models in both forms.

#include "support.hpp"

#include "tarquen_scene_descriptor/actuator.hpp"
#include "tarquen_scene_descriptor/constraint.hpp"
#include "tarquen_scene_descriptor/io/read_record.hpp"
#include "tarquen_scene_descriptor/tendon.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace tsd_test;
using namespace tarquen_scene_descriptor;
using io::read;

// Checks how actuators, constraints, tendons and force models are read, by comparing parsed
// records with expected values and failed reads with their exact error text. The ActuationRecords
// tests run once per Format value given to the suite instantiation near the end: get yields the
// parsed record and err the message of a failed read. Records are given both as objects with named
// keys and as arrays in field order, so key names, field order and message wording are all pinned
// here. The last test calls read and error_of directly, for input that only MessagePack can carry,
// such as variant indices and raw bytes.
class ActuationRecords : public BothFormats {};

// One rejected input and its message. The loops compare the whole text, so any change of wording,
// quoting or order of listed names in the reader fails a row.
struct Bad {
    json value;
    const char* message;
};

TEST_P(ActuationRecords, Actuator) {
    using actuator::Actuator;
    using actuator::ActuatorTarget;
    using actuator::ActuatorType;
    // The name and both ranges are left out and must come back empty, while the unknown key
    // `comment` must be ignored and not rejected.
    const json motor = js(R"({"actuator_type": "Motor", "target": {"Joint": "hip"}, "gear": [1, 0, 0, 0, 0, 0], )"
                          R"("comment": 1})");
    // Members follow the order of the array form: name, actuator type, target, ctrlrange,
    // forcerange, gear. The empty braces stand for a default ActuatorType, so this also pins Motor
    // as the default.
    const Actuator expected{std::nullopt, {}, {ActuatorTarget::Joint{"hip"}}, std::nullopt, std::nullopt, {1, 0, 0, 0, 0, 0}};
    EXPECT_EQ(get<Actuator>(motor), expected);
    // An explicit null has to read like an absent key, and a variant without data may be written
    // as a one-key object holding null. Both spellings must give the same actuator as before.
    json with_null = motor;
    with_null["ctrlrange"] = nullptr;
    with_null["actuator_type"] = {{"Motor", nullptr}};
    EXPECT_EQ(get<Actuator>(with_null), expected);
    // In the array form a skipped optional still needs its null: the range sits in the fifth
    // place, so it must land in forcerange and not in ctrlrange.
    EXPECT_EQ(get<Actuator>(js(R"([null, "Motor", {"Link": "l"}, null, [-1, 1], [0, 0, 1, 0, 0, 0]])")).forcerange,
              (physics::Range{-1, 1}));
    EXPECT_EQ(get<Actuator>(js(R"([null, {"Velocity": 3}, {"Tendon": "t"}, null, null, )"
                               R"([1, 0, 0, 0, 0, 0]])")).actuator_type,
              (ActuatorType{ActuatorType::Velocity{3}}));

    // General is read from eight places: dyntype, actearly, gain, bias, then the lists for dynprm,
    // gainprm and a third one, and last actrange. With [1, 2.5] followed by [], a swap of the
    // first two lists would show up in the checks below.
    const auto general = get<Actuator>(js(R"(["g", {"General": ["Filter", true, "Affine", "Affine", [1, 2.5], [], )"
                                          R"([0], null]}, {"FloatingBase": "root"}, null, null, [1, 0, 0, 0, 0, )"
                                          R"(0]])"));
    const auto& param = std::get<ActuatorType::General>(general.actuator_type.value).value;
    EXPECT_EQ(param.dyntype, actuator::DynType::Filter);
    EXPECT_EQ(param.dynprm, (std::vector<float>{1, 2.5f}));
    EXPECT_TRUE(param.gainprm.empty());
    EXPECT_FALSE(param.actrange);
    // A timeconst of 0 is a real value and must be kept as given.
    const auto position = get<actuator::PositionParam>(js(R"({"kp": 10, "damping_value": 1, )"
                                                          R"("damping_type": "Dampratio", "timeconst": 0})"));
    EXPECT_EQ(position, (actuator::PositionParam{10, 1, actuator::DampingType::Dampratio, 0}));

    // Each row breaks one thing in an otherwise valid actuator, so the message can only come from
    // that fault. Brace lists turn into json objects when each element is a pair starting with a
    // string, and into arrays otherwise. The rows starting with nullptr are therefore the array
    // form, and {{"Joint", "j"}} is a one-key object.
    const Bad bad[] = {
        {{{"actuator_type", "Motor"}, {"target", {{"Joint", "j"}}}}, "missing field `gear`"},
        {{{"actuator_type", "Motor"}, {"target", {{"Joint", "j"}}}, {"gear", {1, 0, 0, 0, 0}}},
         "invalid length 5, expected an array of length 6"},
        {{nullptr, "Velocity", {{"Joint", "j"}}, nullptr, nullptr, {1, 0, 0, 0, 0, 0}}, "invalid type: unit variant, expected newtype variant"},
        {{nullptr, "Motor", "Joint", nullptr, nullptr, {1, 0, 0, 0, 0, 0}}, "invalid type: unit variant, expected newtype variant"},
        {{nullptr, "Motor", {{"Hinge", "j"}}, nullptr, nullptr, {1, 0, 0, 0, 0, 0}},
         "unknown variant `Hinge`, expected one of `FloatingBase`, `Joint`, `Tendon`, `Link`"},
        {{nullptr, "motor", {{"Joint", "j"}}, nullptr, nullptr, {1, 0, 0, 0, 0, 0}},
         "unknown variant `motor`, expected one of `General`, `Motor`, `Position`, `Velocity`, `Adhesion`"},
        {{nullptr, "Motor", {{"Joint", "j"}}, nullptr, nullptr}, "invalid length 5, expected struct Actuator with 6 elements"},
        {{nullptr, {{"General", {"None_", false, "Fixed", "None_", {1}, {1}, {0}}}}, {{"Joint", "j"}}, nullptr, nullptr, {1, 0, 0, 0, 0, 0}},
         "invalid length 7, expected struct GeneralParam with 8 elements"},
        {{nullptr, {{"General", {{"dyntype", "None"}}}}, {{"Joint", "j"}}, nullptr, nullptr, {1, 0, 0, 0, 0, 0}},
         "unknown variant `None`, expected one of `None_`, `Integrator`, `Filter`, `FilterExact`"},
        {{nullptr, {{"Position", {1, 0, "kv", 0}}}, {{"Joint", "j"}}, nullptr, nullptr, {1, 0, 0, 0, 0, 0}},
         "unknown variant `kv`, expected `Kv` or `Dampratio`"},
    };
    for (const Bad& row : bad) EXPECT_EQ(err<Actuator>(row.value), row.message) << shown(row.value);
    // The param is read on its own here, without an actuator around it. actearly is the second
    // field, so it is the missing key that gets reported.
    EXPECT_EQ(err<actuator::GeneralParam>(js(R"({"dyntype": "None_", "gain": "Fixed", "bias": "None_", )"
                                             R"("dynprm": [1]})")),
              "missing field `actearly`");
}

// These numbers equal the defaults of ImpedanceSpring and Impedance, which lets the tests below
// compare with a value-initialised struct. If those defaults change, this text has to change with
// them.
const json kSpring = js(R"({"spring": {"k": 2500, "d": 100}, "impedance": [0.9, 0.95, 0.001, 0.5, 2]})");

TEST_P(ActuationRecords, EqualityConstraints) {
    using namespace constraint;
    EXPECT_EQ(get<EqualityConstraintSet>(js(R"([[], [], []])")), EqualityConstraintSet{});
    EXPECT_EQ(err<EqualityConstraintSet>(js(R"({"connects": [], "welds": []})")), "missing field `joints`");
    // json::array spells out the outer list, because a one-element brace list around a json value
    // may be taken as a copy of that value.
    EXPECT_EQ(err<EqualityConstraintSet>(json::array({json::array()})), "invalid length 1, expected struct EqualityConstraintSet with 3 elements");

    // name, link_b and relative_pose are omitted. The two optionals of the anchor are checked
    // below to be empty, not filled with some identity value.
    const auto anchored = get<EqualityWeld>(
        {{"active", true},
         {"spring", kSpring},
         {"weld_type", one("LinkAnchor", js(R"({"link_a": "arm", "anchor": [0, 0, 0.1], "torque_scale": 1})"))}});
    // std::get throws if another alternative was parsed, so a wrong variant fails the test here
    // before the fields are looked at.
    const auto& anchor = std::get<WeldConstraintType::LinkAnchor>(anchored.weld_type.value);
    EXPECT_EQ(anchor.link_a, "arm");
    EXPECT_FALSE(anchor.link_b);
    EXPECT_FALSE(anchor.relative_pose);
    EXPECT_EQ(anchor.anchor, Eigen::Vector3f(0, 0, 0.1f));
    EXPECT_EQ(anchored.spring, force::ImpedanceSpring{});
    // In the array form a weld is name, active, spring, weld type. The SitePair inside it is an
    // array too, with torque_scale as its third element.
    EXPECT_EQ(get<EqualityWeld>({nullptr, false, kSpring, {{"SitePair", {"s1", "s2", 0.5}}}}).weld_type,
              (WeldConstraintType{WeldConstraintType::SitePair{"s1", "s2", 0.5f}}));

    // joint_b may be absent, but polycoeff must be present with exactly five numbers. The two err
    // checks at the end of this test cover a missing list and one of four.
    const auto joint = get<EqualityJoint>({{"active", true}, {"spring", kSpring}, {"joint_a", "a"}, {"polycoeff", {0, 1, 0, 0, 0}}});
    EXPECT_FALSE(joint.joint_b);
    EXPECT_EQ(joint.polycoeff, (std::array<float, 5>{0, 1, 0, 0, 0}));

    // Keeps the first three elements valid, so a row built with it can only fail in its weld type.
    const auto weld = [](const json& weld_type) { return json::array({nullptr, true, kSpring, weld_type}); };
    // Two length messages differ by target type: relative_pose is a fixed array and reports "an
    // array of length 7", while anchor is a vector and reports "a matrix array". In the last row
    // both `active` and `weld_type` are missing, and the error names `active`, the earlier field.
    const Bad bad_welds[] = {
        {json::object({{"active", true}, {"spring", kSpring}, {"weld_type", one("SitePair", js(R"({"site_a": "a", )"
                                                                                               R"("site_b": "b"})"))}}),
         "missing field `torque_scale`"},
        {weld(one("LinkAnchor", js(R"({"link_a": "a", "anchor": [0, 0, 0], "relative_pose": [1, 0, 0, 0, 0, 0], )"
                                   R"("torque_scale": 1})"))),
         "invalid length 6, expected an array of length 7"},
        {weld("LinkAnchor"), "invalid type: unit variant, expected struct variant"},
        {weld(one("linkanchor", json::object())), "unknown variant `linkanchor`, expected `LinkAnchor` or `SitePair`"},
        {weld(one("LinkAnchor", js(R"(["a", null, [1, 2], null, 1])"))), "invalid length 2, expected a matrix array"},
        {weld(one("SitePair", js(R"(["a", "b"])"))),
         "invalid length 2, expected struct variant WeldConstraintType::SitePair with 3 elements"},
        {json::object({{"spring", kSpring}}), "missing field `active`"},
    };
    for (const Bad& row : bad_welds) EXPECT_EQ(err<EqualityWeld>(row.value), row.message) << shown(row.value);
    EXPECT_EQ(err<EqualityJoint>({{"active", true}, {"spring", kSpring}, {"joint_a", "a"}}), "missing field `polycoeff`");
    EXPECT_EQ(err<EqualityJoint>({nullptr, true, kSpring, "a", nullptr, {1, 2, 3, 4}}), "invalid length 4, expected an array of length 5");
}

TEST_P(ActuationRecords, ConnectConstraintVariants) {
    using namespace constraint;
    using C = ConnectConstraintType;
    struct Good {
        json value;
        C expected;
    };
    // The second row gives the keys in reverse order, so fields must be matched by name. The last
    // two differ in link_b: left out of the object it is empty, while the array form has to give
    // it a place.
    const Good good[] = {
        {{{"SitePair", {"s1", "s2"}}}, C{C::SitePair{"s1", "s2"}}},
        {{{"SitePair", {{"site_b", "s2"}, {"site_a", "s1"}}}}, C{C::SitePair{"s1", "s2"}}},
        {{{"LinkAnchor", {{"link_a", "a"}, {"anchor", {1, 2, 3}}}}}, C{C::LinkAnchor{"a", std::nullopt, {1, 2, 3}}}},
        {{{"LinkAnchor", {"a", "b", {1, 2, 3}}}}, C{C::LinkAnchor{"a", "b", {1, 2, 3}}}},
    };
    // Each value is read alone and then as the fourth element of an EqualityConnect, which shows
    // that nesting does not change the result.
    for (const Good& row : good) {
        EXPECT_EQ(get<C>(row.value), row.expected) << shown(row.value);
        EXPECT_EQ(get<EqualityConnect>({nullptr, true, kSpring, row.value}).connect_type, row.expected);
    }
    // A vector that is too long reports the size wanted, not the size given: four anchor numbers
    // yield "invalid length 3". One that is too short reports its own count, as with the
    // two-number anchor in the weld test.
    const Bad bad[] = {
        {"SitePair", "invalid type: unit variant, expected struct variant"},
        {{{"SitePair", {"s1"}}}, "invalid length 1, expected struct variant ConnectConstraintType::SitePair with 2 elements"},
        {{{"SitePair", {{"site_b", "s2"}}}}, "missing field `site_a`"},
        {{{"LinkAnchor", {"a", nullptr}}}, "invalid length 2, expected struct variant ConnectConstraintType::LinkAnchor with 3 elements"},
        {{{"LinkAnchor", {"a", nullptr, {1, 2, 3, 4}}}}, "invalid length 3, expected a matrix array"},
        {{{"Ball", json::object()}}, "unknown variant `Ball`, expected `LinkAnchor` or `SitePair`"},
    };
    for (const Bad& row : bad) EXPECT_EQ(err<C>(row.value), row.message) << shown(row.value);
    EXPECT_EQ(err<EqualityConnect>({{"active", false}, {"spring", kSpring}}), "missing field `connect_type`");
    EXPECT_EQ(err<EqualityConnect>({nullptr, true, kSpring}), "invalid length 3, expected struct EqualityConnect with 4 elements");
}

TEST_P(ActuationRecords, Tendons) {
    using namespace tendon;
    // The two joints use both spellings, one keyed and one positional. The keyed one must stay
    // first or be joined by another keyed one: a brace list made only of pairs like {"knee", -0.5}
    // would become an object instead of a list. `note` is an unknown key to be skipped.
    const json minimal = {{"joints", {{{"joint_name", "hip"}, {"weight", 1}}, {"knee", -0.5}}},
                          {"limit_force", kSpring},
                          {"spring_length", "Automatic"},
                          {"frictionloss", 0},
                          {"friction_damping", {100, 0}},
                          {"note", "x"}};
    const auto tendon = get<JointTendon>(minimal);
    EXPECT_FALSE(tendon.name || tendon.limit || tendon.spring);
    EXPECT_EQ(tendon.joints, (std::vector<JointTendonNode>{{"hip", 1}, {"knee", -0.5f}}));
    // A default SpringLengthType is Automatic, so the bare string must equal the value-initialised
    // type.
    EXPECT_EQ(tendon.spring_length, SpringLengthType{});

    struct Length {
        json value;
        SpringLengthType expected;
    };
    // Automatic carries no data and also accepts null as its content. Fixed wraps one number and
    // Range a pair, so a bare "Fixed" is refused further down.
    const Length lengths[] = {
        {{{"Automatic", nullptr}}, SpringLengthType{}},
        {{{"Fixed", 0.25}}, SpringLengthType{SpringLengthType::Fixed{0.25f}}},
        {{{"Range", {0.1, 0.3}}}, SpringLengthType{SpringLengthType::Range{{0.1f, 0.3f}}}},
    };
    for (const Length& row : lengths) EXPECT_EQ(get<SpringLengthType>(row.value), row.expected) << shown(row.value);
    EXPECT_EQ(err<SpringLengthType>("automatic"), "unknown variant `automatic`, expected one of `Automatic`, `Fixed`, `Range`");
    EXPECT_EQ(err<SpringLengthType>("Fixed"), "invalid type: unit variant, expected newtype variant");

    // With two required keys gone, only the first in field order, `joints`, is reported.
    json without = minimal;
    without.erase("joints");
    without.erase("frictionloss");
    EXPECT_EQ(err<JointTendon>(without), "missing field `joints`");
    // Seven elements fill the places up to frictionloss, which leaves friction_damping without a
    // value. The array form does not fill it in.
    EXPECT_EQ(err<JointTendon>({nullptr, json::array(), nullptr, kSpring, nullptr, "Automatic", 0}),
              "invalid length 7, expected struct JointTendon with 8 elements");
    EXPECT_EQ(err<JointTendonNode>(js(R"({"joint_name": "hip"})")), "missing field `weight`");
    EXPECT_EQ(err<JointTendonNode>(js(R"(["hip"])")),
              "invalid length 1, expected struct JointTendonNode with 2 elements");
    EXPECT_EQ(err<TendonSet>(json::object()), "missing field `joint_tendons`");
    EXPECT_EQ(err<TendonSet>(json::array()), "invalid length 0, expected struct TendonSet with 1 element");
    // An array holding one empty list is a complete TendonSet, whereas the empty array above lacks
    // its only field.
    EXPECT_EQ(get<TendonSet>(json::array({json::array()})), TendonSet{});
}

TEST_P(ActuationRecords, ForceModels) {
    using force::ConstraintForceModel;
    // The two messages differ by how the variant holds its data: Hard has named fields, while
    // Impedance wraps a single other record.
    EXPECT_EQ(err<ConstraintForceModel>("Hard"), "invalid type: unit variant, expected struct variant");
    EXPECT_EQ(err<ConstraintForceModel>("Impedance"), "invalid type: unit variant, expected newtype variant");
    EXPECT_EQ(err<ConstraintForceModel>(js(R"({"Hard": {"bounciness": 0.1}})")), "missing field `erp`");
    EXPECT_EQ(err<ConstraintForceModel>(js(R"({"hard": [0.1, 0.2]})")),
              "unknown variant `hard`, expected one of `Hard`, `ForceSpring`, `AccelerationSpring`, `Impedance`");
    // The extra key `x` is ignored here as well, inside a variant's own data.
    EXPECT_EQ(get<ConstraintForceModel>(js(R"({"ForceSpring": {"k": 1, "d": 2, "x": 3}})")),
              (ConstraintForceModel{ConstraintForceModel::ForceSpring{{1, 2}}}));
    EXPECT_EQ(get<ConstraintForceModel>({{"Impedance", kSpring}}), (ConstraintForceModel{ConstraintForceModel::Impedance{}}));
    EXPECT_EQ(err<force::StiffnessDamping>(js(R"([1])")),
              "invalid length 1, expected struct StiffnessDamping with 2 elements");
}

// Without this line the TEST_P bodies above would never be run with a format. Each body runs once
// for Json and once for MessagePack, so an expected message there must be the same in both.
INSTANTIATE_TEST_SUITE_P(BothForms, ActuationRecords, ::testing::Values(Format::Json, Format::MessagePack), format_name);

TEST(ActuationRecordsMsgpack, IndicesBytesAndConnectVariants) {
    using constraint::ConnectConstraintType;
    using constraint::EqualityConnect;
    const auto m = [](const json& value) { return mp(value); };
    // {1: ["s1", "s2"]}: SitePair by its index.
    EXPECT_EQ(read<ConnectConstraintType>(hex("81 01 92 a2 73 31 a2 73 32"), Format::MessagePack),
              (ConnectConstraintType{ConnectConstraintType::SitePair{"s1", "s2"}}));
    // The same layout with index 2: two variants give the valid indices 0 and 1, so 2 is the first
    // one refused.
    EXPECT_EQ(error_of<ConnectConstraintType>(hex("81 02 92 a2 73 31 a2 73 32"), Format::MessagePack),
              "invalid value: integer `2`, expected variant index 0 <= i < 2");
    // Too many elements give a different message from too few. Here the number is the field count
    // of SitePair, 2, not the three elements sent.
    EXPECT_EQ(error_of<ConnectConstraintType>(m({{"SitePair", {"a", "b", "c"}}}), Format::MessagePack),
              "array had incorrect length, expected 2");
    // A variant must be a map with exactly one entry. For a wrong entry count the number in the
    // message is the count found, so two entries give "expected 2" and the empty map below gives
    // "expected 0".
    EXPECT_EQ(error_of<ConnectConstraintType>(m({{"SitePair", {"a", "b"}}, {"LinkAnchor", {"a", nullptr, {0, 0, 0}}}}),
                                              Format::MessagePack),
              "array had incorrect length, expected 2");
    EXPECT_EQ(error_of<ConnectConstraintType>(m(json::object()), Format::MessagePack), "array had incorrect length, expected 0");
    // Raw bytes are read as a sequence of integers. Byte 7 therefore arrives where site_a wants a
    // string, and an empty byte value counts as a sequence of length 0.
    EXPECT_EQ(error_of<ConnectConstraintType>(m({{"SitePair", json::binary({7})}}), Format::MessagePack),
              "invalid type: integer `7`, expected a string");
    EXPECT_EQ(error_of<ConnectConstraintType>(m({{"SitePair", json::binary({})}}), Format::MessagePack),
              "invalid length 0, expected struct variant ConnectConstraintType::SitePair with 2 elements");
    // A boolean has to be a real boolean; the integer 1 is not converted.
    EXPECT_EQ(error_of<EqualityConnect>(m({nullptr, 1, kSpring, {{"SitePair", {"a", "b"}}}}), Format::MessagePack),
              "invalid type: integer `1`, expected a boolean");
    EXPECT_EQ(error_of<EqualityConnect>(m({nullptr, true, kSpring, {{"SitePair", {"a", "b"}}}, 0}), Format::MessagePack),
              "array had incorrect length, expected 4");
    // Here the bytes stand for the whole record, so 7 lands in the first field, the optional name.
    EXPECT_EQ(error_of<EqualityConnect>(m(json::binary({7})), Format::MessagePack), "invalid type: integer `7`, expected option");

    // Six bytes fill the six gear values, one byte per number, not four bytes per float. The type
    // is given as index 1, which is Motor in the variant order.
    EXPECT_EQ(read<actuator::Actuator>(m({nullptr, 1, {{"Joint", "j"}}, nullptr, nullptr, json::binary({1, 0, 0, 0, 0, 0})}),
                                       Format::MessagePack)
                  .gear,
              (std::array<float, 6>{1, 0, 0, 0, 0, 0}));
    EXPECT_EQ(error_of<actuator::Actuator>(m({nullptr, 5, {{"Joint", "j"}}, nullptr, nullptr, {1, 0, 0, 0, 0, 0}}), Format::MessagePack),
              "invalid value: integer `5`, expected variant index 0 <= i < 5");
    EXPECT_EQ(error_of<actuator::Actuator>(m(json::binary({7})), Format::MessagePack), "invalid type: integer `7`, expected option");
    // Bytes are unsigned, so 255 must come out as 255 and not as -1.
    EXPECT_EQ(read<force::Impedance>(m(json::binary({1, 2, 3, 4, 255})), Format::MessagePack),
              (force::Impedance{1, 2, 3, 4, 255}));
    EXPECT_EQ(error_of<force::Impedance>(m(json::binary({1, 2, 3, 4})), Format::MessagePack),
              "invalid length 4, expected struct Impedance with 5 elements");
    EXPECT_EQ(error_of<tendon::TendonSet>(m(json::binary({7})), Format::MessagePack), "invalid type: integer `7`, expected a sequence");
    EXPECT_EQ(error_of<tendon::JointTendonNode>(m(json::binary({7})), Format::MessagePack),
              "invalid type: integer `7`, expected a string");
    // {1: 0.25}: Fixed by its index.
    EXPECT_EQ(read<tendon::SpringLengthType>(hex("81 01 ca 3e 80 00 00"), Format::MessagePack),
              (tendon::SpringLengthType{tendon::SpringLengthType::Fixed{0.25f}}));
}

}  // namespace
