/*
 * Pins the messages, and the order in which problems are reported, for sensors and for lidar
 * assets. Table rows hold a document and its expected outcome, and check_rows runs them through
 * the loader and compares whole strings. Many rows break two rules at once, so reordering the
 * checks in the parser changes the expected message even when the rules stay the same. One further
 * test looks at the parsed model instead, to see how sensor kinds are gathered and what is
 * ignored.
 */
#include "mjcf/model/sensor/sensor_set.hpp"
#include "support/load.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mjcf {
namespace {

using testing::load;
using testing::located;
using testing::outcome;
using testing::success_of;

std::string in_sensor(const std::string& content) { return "<mujoco><sensor>" + content + "</sensor></mujoco>"; }
std::string in_asset(const std::string& content) { return "<mujoco><asset>" + content + "</asset></mujoco>"; }

// expected is either ok for a document that loads or the full error text, with LOC in place of a
// location.
struct Row {
    std::string document;
    std::string expected;
};

// A failing row does not stop the loop. Its document is printed, since the comparison alone would
// not tell which row failed.
void check_rows(const std::vector<Row>& rows) {
    for (const Row& row : rows) EXPECT_EQ(outcome(row.document), located(row.expected)) << row.document;
}

// The first broken rule decides the message. With joint='' and noise='-1' the empty name is
// reported, and with both noise and cutoff negative, noise is. For lidars an empty site comes
// before an empty asset, and both come before hz.
TEST(Sensors, FamilyMessagesInCheckOrder) {
    // The message for a half-set reference carries a full print of the sensor, so a change to its
    // fields, their order or their format breaks this row. The values come from the document:
    // noise='0.5' prints as Some(0.5) and user='1 2' as [1, 2].
    const std::string frame_debug =
        "SensorFrame { object_type: Body, object_name: \"o\", ref_type: Some(Body), ref_name: None, name: None, "
        "noise: Some(0.5), cutoff: None, users: [1, 2], info: \"LOC\" }";
    // NaN noise is refused with the negative message, while -0 passes. For contacts, a missing
    // partner is reported before a mix of target kinds, so geom1 with body1 asks for geom2, and
    // that message has no location. A lone geom2, a lone site or no target at all is accepted. The
    // huge num is 2^63, which still fits u64, so it reaches the range check instead of failing as
    // a type error. An hz of 1e-40 is tiny but positive and passes.
    check_rows({
        {in_sensor("<touch site=''/>"), "site should not be empty LOC"},
        {in_sensor("<jointpos joint='' noise='-1'/>"), "joint should not be empty LOC"},
        {in_sensor("<tendonpos tendon='t' noise='-1' cutoff='-1'/>"), "noise should not be negative LOC"},
        {in_sensor("<actuatorfrc actuator='a' noise='nan'/>"), "noise should not be negative LOC"},
        {in_sensor("<subtreecom body='b' cutoff='-2'/>"), "cutoff should not be negative LOC"},
        {in_sensor("<subtreecom body='b' noise='-0' cutoff='0'/>"), "ok"},
        {in_sensor("<distance cutoff='-1'/>"), "cutoff should not be negative LOC"},
        {in_sensor("<distance geom1='a' body1='b' geom2='c'/>"), "exactly one of geom1 and body1 should be set LOC"},
        {in_sensor("<normal geom2='c'/>"), "exactly one of geom1 and body1 should be set LOC"},
        {in_sensor("<fromto geom1='a'/>"), "exactly one of geom2 and body2 should be set LOC"},
        {in_sensor("<fromto geom1='' geom2='c'/>"), "geom1 should not be empty LOC"},
        {in_sensor("<fromto body1='a' body2=''/>"), "body2 should not be empty LOC"},
        {in_sensor("<framepos objtype='site' objname=''/>"), "objname should not be empty LOC"},
        {in_sensor("<framepos objtype='site' objname='o' reftype='body' refname=''/>"),
         "refname should not be empty LOC"},
        {in_sensor("<framequat objtype='body' objname='o' noise='0.5' user='1 2' reftype='body'/>"),
         "reftype and refname should be set togethor " + frame_debug},
        {in_sensor("<framequat objtype='camera' objname='o' reftype='camera' refname='r'/>"), "ok"},
        {in_sensor("<contact geom1='a'/>"), "geom2 must be set if geom1 is set"},
        {in_sensor("<contact geom1='a' body1='b'/>"), "geom2 must be set if geom1 is set"},
        {in_sensor("<contact geom1='a' geom2='b' site='s'/>"),
         "geom,body,subtree,site cannot be set together in contact sensor LOC"},
        {in_sensor("<contact body1='a'/>"), "body2 must be set if body1 is set"},
        {in_sensor("<contact subtree1='a'/>"), "subtree2 must be set if subtree1 is set"},
        {in_sensor("<contact site='s' body2='b'/>"), "geom,body,subtree,site cannot be set together in contact sensor LOC"},
        {in_sensor("<contact body1='a' body2='b' subtree1='c' subtree2='d'/>"),
         "geom,body,subtree,site cannot be set together in contact sensor LOC"},
        {in_sensor("<contact geom1='' geom2='b' num='0'/><contact geom2='x'/><contact/><contact site='s'/>"), "ok"},
        {in_sensor("<contact num='9223372036854775808'/>"), "contact sensor num must not exceed 1048576 LOC"},
        {in_sensor("<lidar site='' asset=''/>"), "site should not be empty LOC"},
        {in_sensor("<lidar site='s' asset=''/>"), "asset should not be empty LOC"},
        {in_sensor("<lidar site='s' asset='a' hz='0'/>"), "lidar hz must be a positive finite value LOC"},
        {in_sensor("<lidar site='s' asset='a' hz='-5'/>"), "lidar hz must be a positive finite value LOC"},
        {in_sensor("<lidar site='s' asset='a' hz='inf'/>"), "lidar hz must be a positive finite value LOC"},
        {in_sensor("<lidar site='s' asset='a' hz='1e-40' exclude='parentsubtree'/>"), "ok"},
    });
}

TEST(Sensors, LidarAssetMessagesInCheckOrder) {
    // A shared prefix with a valid name, left open so that each row can append its attributes and
    // close the element.
    const std::string a = "<lidar name='l' ";
    // General values are checked before the pattern rules: reportrate='0' with hscan='4' reports
    // the bad rate, and reportrate='10' with hscan='0' reports the combination, not the zero. Rows
    // without a pattern get the grid messages, so grid is the default. An hzrange may have equal
    // ends, and hrange may even descend. The beam limit is inclusive: 4096 * 4096 = 16777216
    // passes, 8192 * 8192 = 67108864 does not. An hscan of 2^63 must fail too, although a 64-bit
    // product with an even vscan would wrap to zero.
    check_rows({
        {in_asset("<lidar name='l'/>"), "ok"},
        {in_asset("<lidar name=''/>"), "name should not be empty LOC"},
        {in_asset(a + "cutoff='0'/>"), "lidar cutoff must be a positive finite value LOC"},
        {in_asset(a + "cutoff='1e-40'/>"), "ok"},
        {in_asset(a + "reportrate='0' hscan='4'/>"), "lidar reportrate must be a positive finite value LOC"},
        {in_asset(a + "reportrate='10' hscan='0'/>"), "lidar reportrate cannot be combined with hscan LOC"},
        {in_asset(a + "hzrange='5 5'/>"), "ok"},
        {in_asset(a + "hzrange='5 4'/>"), "lidar hzrange must contain two positive finite values in non-descending order LOC"},
        {in_asset(a + "hzrange='0 10'/>"), "lidar hzrange must contain two positive finite values in non-descending order LOC"},
        {in_asset(a + "hzrange='1 inf'/>"), "lidar hzrange must contain two positive finite values in non-descending order LOC"},
        {in_asset(a + "pattern='rings' hscan='0'/>"), "lidar rings hscan must be greater than zero LOC"},
        {in_asset(a + "pattern='rings' hrange='0 inf'/>"), "lidar hrange must contain only finite values LOC"},
        {in_asset(a + "pattern='rings' vscan='4'/>"), "lidar rings elevations must be non-empty LOC"},
        {in_asset(a + "pattern='rings' elevations=''/>"), "lidar rings elevations must be non-empty LOC"},
        {in_asset(a + "pattern='rings' elevations='1 nan'/>"), "lidar rings elevations must contain only finite values LOC"},
        {in_asset(a + "pattern='rings' elevations='1' vrange='0 1'/>"), "lidar rings cannot use vscan or vrange LOC"},
        {in_asset(a + "pattern='rings' elevations='1 2' hscan='8' hrange='10 -10'/>"), "ok"},
        {in_asset(a + "hscan='0'/>"), "lidar grid hscan must be greater than zero LOC"},
        {in_asset(a + "vscan='0'/>"), "lidar grid vscan must be greater than zero LOC"},
        {in_asset(a + "hrange='nan 0'/>"), "lidar hrange must contain only finite values LOC"},
        {in_asset(a + "vrange='0 -inf'/>"), "lidar vrange must contain only finite values LOC"},
        {in_asset(a + "elevations='0'/>"), "lidar grid cannot use elevations LOC"},
        {in_asset(a + "hscan='9223372036854775808'/>"), "lidar hscan and vscan must not exceed 16777216 beams LOC"},
        {in_asset(a + "hscan='8192' vscan='8192'/>"), "lidar hscan and vscan must not exceed 16777216 beams LOC"},
        {in_asset(a + "hscan='4096' vscan='4096'/>"), "ok"},
        {in_asset(a + "pattern='Rings'/>"), "lidar@pattern: unknown variant `Rings`, expected `grid` or `rings` LOC"},
        {in_asset(a + "hrange='1'/>"), "lidar@hrange: invalid length 1, expected an array of length 2 LOC"},
        {in_asset(a + "hrange='1 2 3'/>"), "lidar@hrange: expected array length 2, but found more elements LOC"},
        {in_asset("<lidar name='l'/><lidar name='l'/>"), "Duplicate lidar asset name found: `l`, LOC and LOC"},
    });
}

// These errors mostly come from reading the attributes, before the family rules run, hence the
// element@attribute form. A lidar with neither attribute reports asset first, the reverse of the
// order for empty values. A distance without targets has no required attribute, so it reads and
// then fails the family rule. Keywords are matched exactly, so neither a capital nor a leading
// space is forgiven.
TEST(Sensors, RequiredAttributesAndValuesPerFamily) {
    // In the last row the prefixed x:touch is refused as a second `touch` field, whereas plain
    // touch elements may repeat and gather into a list.
    check_rows({
        {in_sensor("<touch/>"), "touch: missing field `@site` LOC"},
        {in_sensor("<subtreecom/>"), "subtreecom: missing field `@body` LOC"},
        {in_sensor("<tendonpos/>"), "tendonpos: missing field `@tendon` LOC"},
        {in_sensor("<jointvel/>"), "jointvel: missing field `@joint` LOC"},
        {in_sensor("<actuatorpos/>"), "actuatorpos: missing field `@actuator` LOC"},
        {in_sensor("<framepos/>"), "framepos: missing field `@objtype` LOC"},
        {in_sensor("<framepos objtype='body'/>"), "framepos: missing field `@objname` LOC"},
        {in_sensor("<framepos objtype='Body' objname='o'/>"),
         "framepos@objtype: unknown variant `Body`, expected one of `body`, `xbody`, `geom`, `site`, `camera` LOC"},
        {in_sensor("<lidar/>"), "lidar: missing field `@asset` LOC"},
        {in_sensor("<lidar asset='a'/>"), "lidar: missing field `@site` LOC"},
        {in_sensor("<lidar asset='a' site='s' exclude='ParentBody'/>"),
         "lidar@exclude: unknown variant `ParentBody`, expected one of `none`, `parentbody`, `parentsubtree` LOC"},
        {in_sensor("<distance/>"), "exactly one of geom1 and body1 should be set LOC"},
        {in_sensor("<touch site='s' user='1.5'/>"), "touch@user: invalid type: string \"1.5\", expected u32 LOC"},
        {in_sensor("<touch site='s' user='-1'/>"), "touch@user: invalid type: string \"-1\", expected u32 LOC"},
        {in_sensor("<contact data='found Force'/>"),
         "contact@data: unknown variant `Force`, expected one of `found`, `force`, `torque`, `dist`, `pos`, "
         "`normal`, `tangent` LOC"},
        {in_sensor("<contact reduce=' none'/>"),
         "contact@reduce: unknown variant ` none`, expected one of `none`, `mindist`, `maxforce`, `netforce` LOC"},
        {in_sensor("<contact num='-1'/>"), "contact@num: invalid type: string \"-1\", expected u64 LOC"},
        {in_sensor("<touch site='a'/><x:touch site='b'/>"), "sensor: duplicate field `touch` LOC"},
    });
}

TEST(Sensors, KindsGatherAndUnknownOnesAreIgnored) {
    // The two touch elements are separated by a force, and the user list holds a signed +2, so
    // gathering and number reading are both tried on uneven input. Touch with a capital and
    // rangefinder are unknown names that must not stop the load.
    const auto read = success_of<Mujoco>(
        "<mujoco><sensor name='s'><touch site='a' user='1 +2'/><force site='b'/><touch site='c'/><Touch site='d'/>"
        "<rangefinder site='e'/><contact data='force  found force' reduce='none'/></sensor><sensor/></mujoco>");
    const SensorSet& set = read.model.sensor.at(0);
    ASSERT_EQ(set.touch.size(), 2U);
    EXPECT_EQ(set.touch[0].target, "a");
    EXPECT_EQ(std::vector<std::uint32_t>(set.touch[0].user), (std::vector<std::uint32_t>{1, 2}));
    // The second entry is c, which shows that document order survives the force in between and
    // that the capitalised Touch was left out.
    EXPECT_EQ(set.touch[1].target, "c");
    EXPECT_EQ(set.force.size(), 1U);
    // The dereference relies on data being set, which the contact element above ensures. The
    // double space yields no empty item, and the repeated force is kept.
    const auto& data = *set.contact.at(0).data;
    EXPECT_EQ(std::vector<ContactSensorData>(data.begin(), data.end()),
              (std::vector<ContactSensorData>{ContactSensorData::Force, ContactSensorData::Found,
                                              ContactSensorData::Force}));
    EXPECT_EQ(set.contact[0].reduce, ContactSensorReduce::None);
    // An empty sensor element still produces an entry, equal to a default set.
    EXPECT_EQ(read.model.sensor.at(1), SensorSet{});
    std::vector<std::string> ignored;
    for (const auto& entry : read.ignored) ignored.push_back(entry.text());
    // The section's own attribute is listed without a location, while the unknown children carry
    // theirs.
    EXPECT_EQ(ignored, (std::vector<std::string>{"sensor@name", "Touch at line: 1 in: /m/robot.xml",
                                                 "rangefinder at line: 1 in: /m/robot.xml"}));
}

// Names share one space across kinds and sections, so a jointpos and a contact in different sensor
// sections collide. The last row shows the same kind order for the family rules: the touch's empty
// site is reported before the empty asset of the lidar written ahead of it.
TEST(Sensors, DuplicateNamesAcrossSectionsInKindOrder) {
    // The lidar stands first in the document, the touch first in kind order.
    check_rows({
        {in_sensor("<lidar name='s2' site='s' asset='a'/>\n<touch name='s2' site='s'/>"),
         "Duplicate sensor name found: `s2`, at line: 2 in: /m/robot.xml and LOC"},
        {"<mujoco><sensor><jointpos name='x' joint='j'/></sensor><sensor><contact name='x'/></sensor></mujoco>",
         "Duplicate sensor name found: `x`, LOC and LOC"},
        {in_sensor("<lidar site='s' asset=''/><touch site=''/>"), "site should not be empty LOC"},
    });
}

}  // namespace
}  // namespace mjcf
