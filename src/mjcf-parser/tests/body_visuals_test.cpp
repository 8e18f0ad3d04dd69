/*
 * Checks lights, splats and cameras: how their attributes are read, which rule reports first, how
 * class defaults fill in unset values, and how merging treats conflicts. Table tests pass each
 * element through in_world and outcome and compare one string, which is "ok" or the failure
 * message. The defaults tests load a full document, pull out the elements with elements_of and
 * look at single fields. The merge test works on hand-built objects and needs no document.
 */
#include "mjcf/debug.hpp"
#include "mjcf/model/mujoco.hpp"
#include "support/load.hpp"

#include <vorrik_utils/merge.hpp>

#include <gtest/gtest.h>

#include <string>
#include <variant>

namespace mjcf {
namespace {

using testing::in_world;
using testing::kLine1;
using testing::load;
using testing::outcome;

// The elements of kind E in the world body and its bodies, depth first.
template <class E>
std::vector<E> elements_of(const Mujoco& model) {
    // Elements are copied out, so the result stays usable after the model is gone; one test below
    // passes a temporary model.
    std::vector<E> found;
    // An explicit stack of child lists replaces recursion. It starts with the world body's own
    // children.
    std::vector<const std::vector<TreeNode>*> lists{&model.worldbody.at(0).child_nodes};
    while (!lists.empty()) {
        const auto* nodes = lists.back();
        lists.pop_back();
        // Lists are read backwards and the result is reversed at the end. For a body holding
        // lights a and b followed by a light top, found becomes top, b, a, and the reversal
        // returns a, b, top.
        for (auto node = nodes->rbegin(); node != nodes->rend(); ++node) {
            if (const auto* element = std::get_if<E>(&*node)) found.push_back(*element);
            // Only bodies are descended into, so an element inside a frame or a replicate is not
            // found.
            if (const auto* body = std::get_if<Body>(&*node)) lists.push_back(&body->child_nodes);
        }
    }
    std::reverse(found.begin(), found.end());
    return found;
}

// One element and its expected outcome. LOC in the expected text marks the place of the location;
// a few messages have none and leave it out.
struct Row {
    std::string element;
    std::string expected;
};

// Comparing the outcome as text lets accepted and refused elements share one table, with "ok" as
// the accepted result.
void check_rows(const std::vector<Row>& rows) {
    for (const Row& row : rows) {
        EXPECT_EQ(outcome(in_world(row.element)), testing::located(row.expected)) << row.element;
    }
}

// The rule order is not the order of the lists used here: with both cutoff and intensity negative,
// intensity is reported. A vanishing dir is reported even before a negative range.
TEST(Lights, ValidationRulesInOrder) {
    std::vector<Row> rows;
    // For these five fields NaN is refused with the "negative" message, while 0 and -0 pass. nearz
    // is not in the list because it must be strictly positive.
    for (const char* field : {"range", "bulbradius", "intensity", "cutoff", "innerangle"}) {
        const std::string message = std::string(field) + " should not be negative LOC";
        rows.push_back({std::string("<light ") + field + "='nan'/>", message});
        rows.push_back({std::string("<light ") + field + "='-1'/>", message});
        rows.push_back({std::string("<light ") + field + "='0'/>", "ok"});
        rows.push_back({std::string("<light ") + field + "='-0'/>", "ok"});
    }
    // The dir rows bracket its cutoff: a length of 1e-7 is refused and 2e-7 passes, with either
    // sign. That is far smaller than the limit for joint axes. Enum words must match exactly, so '
    // spot' with a leading blank and 'trackCom' are unknown variants. Too few and too many numbers
    // in an array give two different messages.
    const std::vector<Row> more = {
        {"<light attenuation='1 0 nan'/>", "attenuation should not contain negative values LOC"},
        {"<light attenuation='1 0 -0.5'/>", "attenuation should not contain negative values LOC"},
        {"<light attenuation='1 0 0'/>", "ok"},
        {"<light nearz='0'/>", "nearz should be positive LOC"},
        {"<light nearz='nan'/>", "nearz should be positive LOC"},
        {"<light nearz='-0'/>", "nearz should be positive LOC"},
        {"<light nearz='0.01'/>", "ok"},
        {"<light dir='0 0 0'/>", "Invalid attribute value: `light`.`dir` = `[0.0, 0.0, 0.0]`"},
        {"<light dir='1e-8 0 0'/>", "Invalid attribute value: `light`.`dir` = `[1e-8, 0.0, 0.0]`"},
        {"<light dir='0 0 1e-7'/>", "Invalid attribute value: `light`.`dir` = `[0.0, 0.0, 1e-7]`"},
        {"<light dir='0 0 2e-7'/>", "ok"},
        {"<light dir='0 -2e-7 0'/>", "ok"},
        {"<light dir='0 0 -1'/>", "ok"},
        // NaN passes the vanishing rule, and is refused with every other non-finite value.
        {"<light dir='nan 0 0'/>", "light dir must contain finite values LOC"},
        {"<light mode='trackcom'/>", "ok"},
        {"<light mode='targetbody' target='b'/>", "ok"},
        // Only the first failing rule is reported.
        {"<light range='-1' intensity='-1'/>", "range should not be negative LOC"},
        {"<light cutoff='-1' intensity='-1'/>", "intensity should not be negative LOC"},
        {"<light dir='0 0 0' range='-1'/>", "Invalid attribute value: `light`.`dir` = `[0.0, 0.0, 0.0]`"},
        {"<light type='Spot'/>", "light@type: unknown variant `Spot`, expected one of `spot`, `point`, `directional` LOC"},
        {"<light type=' spot'/>",
         "light@type: unknown variant ` spot`, expected one of `spot`, `point`, `directional` LOC"},
        {"<light mode='trackCom'/>",
         "light@mode: unknown variant `trackCom`, expected one of `fixed`, `track`, `trackcom`, `targetbody`, "
         "`targetbodycom` LOC"},
        {"<light pos='1 2'/>", "light@pos: invalid length 2, expected an array of length 3 LOC"},
        {"<light specular='1 1 1 1'/>", "light@specular: expected array length 3, but found more elements LOC"},
    };
    rows.insert(rows.end(), more.begin(), more.end());
    // Infinities pass the rules above; NaN is named by them first.
    for (const char* field : {"range", "bulbradius", "intensity", "cutoff", "innerangle", "nearz"}) {
        rows.push_back({std::string("<light ") + field + "='inf'/>", std::string("light ") + field + " must be finite LOC"});
    }
    // The infinite value is in the middle, so a check that looked only at the first component
    // would miss it.
    for (const char* field : {"pos", "dir", "attenuation", "ambient", "diffuse", "specular"}) {
        rows.push_back({std::string("<light ") + field + "='1 inf 1'/>", std::string("light ") + field + " must contain finite values LOC"});
    }
    // Minus infinity in intensity is caught by the "negative" rule before the finite rule is
    // reached. The last row has values whose squares would overflow a float, so finiteness has to
    // be judged on each component and not on a squared length.
    const std::vector<Row> finite = {
        {"<light diffuse='nan 1 1'/>", "light diffuse must contain finite values LOC"},
        {"<light pos='nan 0 1'/>", "light pos must contain finite values LOC"},
        {"<light diffuse='-inf 1 1'/>", "light diffuse must contain finite values LOC"},
        {"<light intensity='-inf'/>", "intensity should not be negative LOC"},
        {"<light pos='1e38 -1e38 0' diffuse='2 0 0.5'/>", "ok"},
    };
    rows.insert(rows.end(), finite.begin(), finite.end());
    check_rows(rows);
}

// This message prints the whole light instead of adding a location at the end; the location
// appears only as the info field. Because the text is compared exactly, adding, renaming or
// reordering a field of Light changes the expected string.
TEST(Lights, DebugTextOfATargetWithoutTarget) {
    // The values are picked for their formatting: the quote in the name must be escaped, 45 prints
    // as 45.0, and 1e-8 and 1e20 keep the exponent form. Unset fields print as None, and
    // innerangle and nearz come after info.
    EXPECT_EQ(outcome(in_world("<light name='la\"mp' mode='targetbody' type='spot' directional='false' "
                               "dir='0 0 -1' cutoff='45' attenuation='1 0 1e-8' ambient='0.5 0.25 1e20' "
                               "nearz='0.125'/>")),
              "target should be set when mode is target Light { name: Some(\"la\\\"mp\"), class: None, "
              "mode: Some(TargetBody), target: None, light_type: Some(Spot), directional: Some(false), "
              "castshadow: None, dir: Some([0.0, 0.0, -1.0]), pos: None, cutoff: Some(45.0), range: None, "
              "bulbradius: None, attenuation: Some([1.0, 0.0, 1e-8]), intensity: None, "
              "ambient: Some([0.5, 0.25, 1e20]), diffuse: None, specular: None, "
              "info: \"at line: 1 in: /m/robot.xml\", innerangle: None, nearz: Some(0.125) }");
    // A huge text is cut in the message.
    const std::string target_mode = "<light mode='targetbodycom' name='" + std::string(100000, 'x') + "'/>";
    // The name alone has 100000 characters, so a result below 2000 is possible only if the text
    // was shortened.
    EXPECT_LT(outcome(in_world(target_mode)).size(), 2000u);
}

// Two-fault rows fix part of the order: asset before opacity, pos before opacity, and splatscale
// before scale.
TEST(Splats, ValidationRulesInOrder) {
    // Without a cloud asset a splat that passes its own rules fails the later
    // asset check.
    const std::string passes = "gsplat '<unnamed>' references unknown asset 'c' LOC";
    // Group has two limits: 8 can be read but breaks the rule, while 256 does not fit in a u8 and
    // fails during reading. A splatscale of 1e-40 is below the normal float range but still
    // greater than zero, so it must not be flushed to 0. In the last row, class 'x' is declared
    // nowhere and quat stands next to euler, yet the asset check is the first to complain.
    check_rows({
        {"<gsplat/>", "gsplat: missing field `@asset` LOC"},
        {"<gsplat asset=''/>", "gsplat element must have a non-empty 'asset' attribute LOC"},
        {"<gsplat asset='' opacity='2'/>", "gsplat element must have a non-empty 'asset' attribute LOC"},
        {"<gsplat asset='c' opacity='1.0001'/>", "gsplat opacity must be finite and in [0, 1] LOC"},
        {"<gsplat asset='c' opacity='-0.5'/>", "gsplat opacity must be finite and in [0, 1] LOC"},
        {"<gsplat asset='c' opacity='nan'/>", "gsplat opacity must be finite and in [0, 1] LOC"},
        {"<gsplat asset='c' opacity='inf'/>", "gsplat opacity must be finite and in [0, 1] LOC"},
        {"<gsplat asset='c' opacity='0'/>", passes},
        {"<gsplat asset='c' opacity='-0' splatscale='1e-40' group='7' scale='1 2 3'/>", passes},
        {"<gsplat asset='c' splatscale='0'/>", "gsplat splatscale must be finite and positive LOC"},
        {"<gsplat asset='c' splatscale='-0'/>", "gsplat splatscale must be finite and positive LOC"},
        {"<gsplat asset='c' splatscale='0' scale='0 1 1'/>", "gsplat splatscale must be finite and positive LOC"},
        {"<gsplat asset='c' scale='1 1 0'/>", "gsplat scale must contain finite positive values LOC"},
        {"<gsplat asset='c' scale='1 inf 1'/>", "gsplat scale must contain finite positive values LOC"},
        {"<gsplat asset='c' group='8'/>", "gsplat group must be smaller than 8 LOC"},
        {"<gsplat asset='c' scale='1 1'/>", "gsplat@scale: invalid length 2, expected an array of length 3 LOC"},
        {"<gsplat asset='c' group='256'/>", "gsplat@group: invalid type: string \"256\", expected u8 LOC"},
        {"<gsplat asset='c' group='-1'/>", "gsplat@group: invalid type: string \"-1\", expected u8 LOC"},
        {"<gsplat asset='c' pos=''/>", "gsplat@pos: invalid length 0, expected an array of length 3 LOC"},
        {"<gsplat asset='c' pos='nan 0 1'/>", "gsplat pos must contain finite values LOC"},
        {"<gsplat asset='c' pos='0 0 1' quat='1 0 0 inf'/>", "gsplat quat must contain finite values LOC"},
        {"<gsplat asset='c' euler='0 -inf 0'/>", "gsplat euler must contain finite values LOC"},
        {"<gsplat asset='c' axisangle='0 0 1 nan'/>", "gsplat axisangle must contain finite values LOC"},
        {"<gsplat asset='c' xyaxes='1 0 0 0 1 nan'/>", "gsplat xyaxes must contain finite values LOC"},
        {"<gsplat asset='c' zaxis='inf 0 1'/>", "gsplat zaxis must contain finite values LOC"},
        {"<gsplat asset='c' pos='nan 0 1' opacity='2'/>", "gsplat pos must contain finite values LOC"},
        {"<gsplat asset='c' class='x' quat='1 0 0 0' euler='0 0 0'/>", passes},
    });
}

// The two numbers are unsigned 64-bit integers: 18446744073709551615 is 2^64-1 and loads, and one
// more is refused. A plus sign and extra blanks are accepted, but a decimal point is not, even in
// 640.0.
TEST(Cameras, ResolutionIsTwoUnsignedWords) {
    check_rows({
        {"<camera resolution='640 480'/>", "ok"},
        {"<camera resolution='+640  480 '/>", "ok"},
        {"<camera resolution='18446744073709551615 1'/>", "ok"},
        {"<camera resolution='640.0 480'/>", "camera@resolution: invalid type: string \"640.0\", expected usize LOC"},
        {"<camera resolution='-1 480'/>", "camera@resolution: invalid type: string \"-1\", expected usize LOC"},
        {"<camera resolution='18446744073709551616 1'/>",
         "camera@resolution: invalid type: string \"18446744073709551616\", expected usize LOC"},
        {"<camera resolution=''/>", "camera@resolution: invalid length 0, expected an array of length 2 LOC"},
        {"<camera resolution='640'/>", "camera@resolution: invalid length 1, expected an array of length 2 LOC"},
        {"<camera resolution='640 480 1'/>",
         "camera@resolution: expected array length 2, but found more elements LOC"},
        {"<camera xyaxes='1 0 0 0 1'/>", "camera@xyaxes: invalid length 5, expected an array of length 6 LOC"},
        {"<camera orthographic='yes'/>", "camera@orthographic: invalid type: string \"yes\", expected a boolean LOC"},
        {"<camera fovy='wide'/>", "camera@fovy: invalid type: string \"wide\", expected f32 LOC"},
    });
    // The blanks around the 1 in orthographic are ignored, and 1 and 0 are read as true and false.
    const Mujoco model =
        load(in_world("<camera resolution='+640 480' mode='targetbodycom' target='b' orthographic=' 1 ' depth='0'/>"));
    const Camera camera = elements_of<Camera>(model).at(0);
    EXPECT_EQ(camera.resolution->at(0).value, 640u);
    EXPECT_EQ(camera.resolution->at(1).value, 480u);
    EXPECT_EQ(camera.mode, TrackMode::TargetBodyCom);
    EXPECT_EQ(camera.orthographic, true);
    EXPECT_EQ(camera.depth, false);
    EXPECT_EQ(camera.info, kLine1);
}

// Values are looked up in the element itself, then its class, then the class around that one. A
// class on the element replaces the childclass of its body.
TEST(CameraAndLightDefaults, NearestClassWinsOwnValuesStay) {
    const Mujoco model = load(
        "<mujoco><default><light castshadow='true' intensity='3'/><camera fovy='50' znear='0.1'/>"
        "<default class='c'><light intensity='5'/><camera fovy='60'/></default>"
        "<default class='d'><camera fovy='70'/></default></default>\n"
        "<worldbody><body childclass='c'><light name='a'/><light name='b' intensity='9'/>"
        "<camera name='x'/><camera name='y' class='d'/></body>"
        "<light name='top'/><camera name='plain' fovy='10'/></worldbody></mujoco>");
    // The expected order is a, b, top: the lights of the body come before the one written after
    // it.
    const auto lights = elements_of<Light>(model);
    ASSERT_EQ(lights.size(), 3u);
    EXPECT_EQ(lights[0].name, "a");
    // Intensity 5 comes from class c, which overrides the 3 of the outer default, while castshadow
    // is set only in the outer default and is passed down through c.
    EXPECT_EQ(lights[0].intensity, 5.0f);
    EXPECT_EQ(lights[0].castshadow, true);
    // The light keeps its own location, not its class's.
    EXPECT_EQ(lights[0].info, "at line: 2 in: /m/robot.xml");
    EXPECT_EQ(lights[1].intensity, 9.0f);
    EXPECT_EQ(lights[1].castshadow, true);
    // This light is outside the body with the childclass, so it gets the outer default of 3.
    EXPECT_EQ(lights[2].intensity, 3.0f);
    const auto cameras = elements_of<Camera>(model);
    ASSERT_EQ(cameras.size(), 3u);
    EXPECT_EQ(cameras[0].fovy, 60.0f);
    EXPECT_EQ(cameras[0].znear, 0.1f);
    // Camera y names class d, so it takes 70 from there and not 60 from c; znear still arrives
    // from the outer default.
    EXPECT_EQ(cameras[1].fovy, 70.0f);
    EXPECT_EQ(cameras[1].znear, 0.1f);
    EXPECT_EQ(cameras[2].fovy, 10.0f);
    EXPECT_EQ(cameras[2].znear, 0.1f);

    // An unknown class fails while defaults are applied, and its message has no location.
    EXPECT_EQ(outcome(in_world("<light class='nope'/>")), "invalid class nope");
    EXPECT_EQ(outcome(in_world("<camera class='nope'/>")), "invalid class nope");
    EXPECT_EQ(outcome("<mujoco><default><camera name='n'/></default></mujoco>"),
              "name should not be set when use camera under default element " + kLine1);
    EXPECT_EQ(outcome("<mujoco><default><camera fovy='x'/></default></mujoco>"),
              "camera@fovy: invalid type: string \"x\", expected f32 " + kLine1);
    // Without any default section, a loaded light must equal an empty one apart from its location.
    // This keeps unset fields unset, so reading must not fill in built-in values.
    const Light plain = elements_of<Light>(load(in_world("<light/>"))).at(0);
    Light bare;
    bare.info = kLine1;
    EXPECT_EQ(plain, bare);
}

// merge_to keeps values the child has and fills only the gaps, but info is always taken from the
// parent. A loaded light keeps its own location all the same, so loading has to preserve it
// separately from this merge.
TEST(CameraAndLightDefaults, MergesKeepOrReplaceTheLocation) {
    using vorrik_utils::merge::MergeStrategy;
    Light parent;
    parent.intensity = 2.0f;
    parent.castshadow = true;
    parent.info = "parent";
    Light child;
    child.intensity = 4.0f;
    child.info = "child";
    merge_to(child, parent);
    EXPECT_EQ(child.intensity, 4.0f);
    EXPECT_EQ(child.castshadow, true);
    EXPECT_EQ(child.info, "parent");

    // Both cameras hold the same fovy, and it is still a conflict: NoConflict refuses two set
    // values without asking whether they are equal.
    Camera a;
    a.fovy = 1.0f;
    Camera b;
    b.fovy = 1.0f;
    EXPECT_THROW(
        {
            try {
                vorrik_utils::merge::merge(a, b, MergeStrategy::NoConflict);
            } catch (const vorrik_utils::merge::MergeError& error) {
                EXPECT_STREQ(error.what(), "Conflict found during merge_no_conflict for Option");
                // Rethrown so that the surrounding EXPECT_THROW sees the exception after its text
                // has been checked.
                throw;
            }
        },
        vorrik_utils::merge::MergeError);
    // Two empty cameras have no optional value to clash, so the merge gets as far as info, which
    // conflicts even when neither side has set it. Above, fovy was reported first, so info is
    // merged after it.
    Camera c;
    try {
        vorrik_utils::merge::merge(c, Camera{}, MergeStrategy::NoConflict);
        FAIL();
    } catch (const vorrik_utils::merge::MergeError& error) {
        EXPECT_STREQ(error.what(), "Conflict found during merge_no_conflict for field info");
    }
}

}  // namespace
}  // namespace mjcf
