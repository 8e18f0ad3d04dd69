/*
 * Loads small scene trees held in memory and checks the merged world or the exact error text. Most
 * tests fill a `MemoryFiles` with a top file and the files it includes, then pass it to
 * `load_scene` or, where a failure is expected, to `load_error`. The cases follow an include from
 * path resolution through cycle detection, pose and name composition and merging to the final
 * validation and the record budget. Each test owns its file set, so none depends on another having
 * run.
 */
#include "support.hpp"

#include <common_compiler/include_guard.hpp>
#include <tarquen_scene_descriptor/tools/record_count.hpp>
#include <tarquen_scene_descriptor/tools/same.hpp>
#include <vorrik_log/testing/log_capture.hpp>

#include <fmt/format.h>
#include <gmock/gmock.h>

namespace {

using namespace tsd_loader::testing;
namespace mb = tsd::multibody;

/// A whole `simulate_option` record, gravity optional.
nlohmann::json options(float timestep, std::optional<std::array<float, 3>> gravity = std::nullopt) {
    // The float widens to a double without loss and narrows back to the same value, so a test can
    // compare the loaded timestep with `==`.
    nlohmann::json out = {{"timestep", timestep}, {"constraint_solver_iterations", 100}, {"constraint_solver_tolerance", 0.001},
                          {"friction_model", 2}, {"solver_type", "PGS"}, {"safty_damping_clamp", true}};
    for (const char* flag : {"disable_constraints", "disable_contacts", "disable_actuators", "disable_frictionloss",
                             "disable_equality", "disable_limit", "disable_damping", "disable_gravity"}) {
        out[flag] = false;
    }
    // Without a gravity the key is left out, not written as null or zero, so a test can tell an
    // unset gravity from a set one.
    if (gravity) out["gravity"] = *gravity;
    return out;
}

// Throws when the key is missing or the mesh is not sourced from a path; either exception fails
// the calling test.
fs::path mesh_file(const tsd::World& world, const std::string& key) {
    return std::get<tsd::assets::MeshSource::Path>(world.assets.meshes.at(key).source.value).path;
}

TEST(TsdLoad, ARobotIncludedTwiceUnderTwoNames) {
    // The capture must exist before the load, since it is the load that writes the message checked
    // at the end.
    vorrik_log::testing::LogCapture capture("tsd_loader::reader");
    common_compiler::MemoryFiles files;
    files.add("/s/bot/package.xml", "<package><name>bot</name></package>");
    files.add("/s/bot/robot.urdf", kRobot);
    // The second path reaches the same file by a detour, so paths have to be normalised for both
    // copies to resolve their mesh alike. Orientations are written x, y, z, w: [0, 0, 2, 2] has
    // length sqrt(8) and normalises to about [0, 0, 0.707, 0.707], a quarter turn about Z.
    files.add("/s/scene.json", R"({"includes": [
        {"path": "bot/robot.urdf", "name": "left", "position": [1, 0, 0], "use_visual": true},
        {"path": "./bot/../bot/robot.urdf", "name": "right", "position": [0, 2, 0], "orientation": [0, 0, 2, 2]}],
      "tsd": {"name": "top", "visual": {"ssao": true}}})");
    const tsd::World world = load_scene(files, "/s/scene.json");

    ASSERT_EQ(world.hierarchy.bodies.size(), 2u);
    const mb::Link& left = world.hierarchy.bodies[0].link;
    const mb::Link& right = world.hierarchy.bodies[1].link;
    // An included name becomes `name//include`, which keeps the links, joints, actuators and
    // assets of the two copies apart.
    EXPECT_EQ(left.name, "base//left");
    EXPECT_EQ(right.children.at(0).name, "arm//right");
    EXPECT_EQ(right.children.at(0).joints.at(0).name, "j//right");
    EXPECT_EQ(left.local_translation, Eigen::Vector3f(1, 0, 0));
    EXPECT_EQ(right.local_translation, Eigen::Vector3f(0, 2, 0));
    EXPECT_TRUE(right.local_rotation.isApprox(Eigen::Quaternionf(Eigen::AngleAxisf(std::acos(-1.0f) / 2, Eigen::Vector3f::UnitZ()))))
        << "the include's quaternion is normalised";
    ASSERT_EQ(world.actuators.size(), 2u);
    EXPECT_EQ(world.actuators[1].name, "j_motor//right");
    EXPECT_EQ(world.actuators[1].target, (tsd::actuator::ActuatorTarget{tsd::actuator::ActuatorTarget::Joint{"j//right"}}));

    // Each copy's references resolve, and both name the one file.
    for (const mb::Link* link : {&left, &right}) {
        // Geometry 0 comes from the link's collision and carries the mesh; geometry 1 is the
        // painted visual and carries the material.
        const std::string mesh = link->geoms.at(0).mesh.value();
        EXPECT_EQ(mesh_file(world, mesh), "/s/bot/m.stl");
        EXPECT_TRUE(world.assets.materials.contains(link->geoms.at(1).visual.material.value()));
    }
    // Two entries for one file: asset keys take the include's suffix too, so the copies do not
    // share a key.
    EXPECT_EQ(world.assets.meshes.size(), 2u);
    EXPECT_EQ(world.name, "top");
    EXPECT_TRUE(tsd::tools::same::same(world.visual, tsd::visual::Visual{})) << "the left robot's visual replaced the top one";
    EXPECT_EQ(world.source_path, fs::path("/s/scene.json"));
    // The log check is skipped when no capture could be installed. Otherwise the whole list must
    // match, so one extra message from the reader fails the test.
    if (capture.installed()) {
        EXPECT_EQ(capture.messages(), std::vector<std::string>{"TSD loaded successfully: /s/scene.json"});
    }
}

TEST(TsdLoad, AThreeLevelChainComposesNamesPosesAndSwitches) {
    common_compiler::MemoryFiles files;
    files.add("/s/top.json", R"({"includes": [{"path": "mid/mid.json", "name": "arm", "position": [1, 0, 0],
        "orientation": [0, 0, 0.7071068, 0.7071068], "use_simulate_option": true}], "tsd": {"name": "top"}})");
    // `../leaf.tsdb` counts from the directory of mid.json, not from that of the top file, and so
    // names /s/leaf.tsdb.
    nlohmann::json mid = nlohmann::json::parse(R"({"includes": [{"path": "../leaf.tsdb", "name": "hand", "position": [1, 0, 0]},
                                                 {"path": "/s/other.json"}],
        "tsd": {"name": "m", "hierarchy": {"bodies": [{"link": {"name": "base"}}]}, "keyframes": [{"name": "k", "time": 0}]}})");
    // Mid sets a timestep of 0.02 and no gravity, while the leaf sets 0.5 and a gravity. The
    // values differ so that the result shows whose record won, and whether the records were mixed
    // field by field.
    mid["tsd"]["simulate_option"] = options(0.02f);
    files.add("/s/mid/mid.json", mid.dump());
    const nlohmann::json leaf = {{"hierarchy", {{"bodies", {{{"link", {{"name", "l"}}}}}}}},
                                 {"simulate_option", options(0.5f, std::array<float, 3>{0, 0, -1})}};
    const std::vector<std::uint8_t> packed = nlohmann::json::to_msgpack(leaf);
    // MessagePack may hold zero bytes, so the view is given its length instead of relying on a
    // terminator.
    files.add("/s/leaf.tsdb", std::string_view(reinterpret_cast<const char*>(packed.data()), packed.size()));
    files.add("/s/other.json", R"({"name": "o", "hierarchy": {"bodies": [{"link": {"name": "x"}}]}})");
    const tsd::World world = load_scene(files, "/s/top.json");

    // The order is part of the check: mid's own body comes first, then those of its includes in
    // the order they are listed.
    ASSERT_EQ(world.hierarchy.bodies.size(), 3u);
    EXPECT_EQ(world.hierarchy.bodies[0].link.name, "base//arm");
    const mb::Link& leaf_link = world.hierarchy.bodies[1].link;
    // Include names are joined from the outermost inwards, with `//` once after the link's name
    // and `/` between the levels.
    EXPECT_EQ(leaf_link.name, "l//arm/hand");
    // Mid's quarter turn about Z takes the leaf's offset (1, 0, 0) to (0, 1, 0), and mid's own
    // offset (1, 0, 0) makes it (1, 1, 0). The tolerance covers the rounded 0.7071068.
    EXPECT_TRUE(leaf_link.local_translation.isApprox(Eigen::Vector3f(1, 1, 0), 1e-6f)) << leaf_link.local_translation.transpose();
    EXPECT_EQ(world.hierarchy.bodies[2].link.name, "x//arm/o") << "an unnamed include takes its world's name";
    // The switch is on for mid only: its options replace the top's, the leaf's
    // (switch off) do not, not even the gravity mid leaves unset.
    EXPECT_EQ(world.simulate_option.timestep, 0.02f);
    EXPECT_FALSE(world.simulate_option.gravity);
    // The keyframe in mid.json does not reach the merged world.
    EXPECT_TRUE(world.keyframes.empty());
}

TEST(TsdLoad, CyclesAndSelfIncludesAreCaughtBeforeAnyMerge) {
    common_compiler::MemoryFiles files;
    files.add("/s/a.json", R"({"includes": [{"path": "b.json", "name": "b"}], "tsd": {}})");
    files.add("/s/b.json", R"({"includes": [{"path": "a.json", "name": "a"}], "tsd": {}})");
    // The chain starts at the top file, which therefore counts as open itself, and ends with the
    // path that closes the loop.
    EXPECT_EQ(load_error(files, "/s/a.json"), "Cycle include detected:\n/s/a.json\n -> /s/b.json\n -> /s/a.json");

    // A bare top file name counts from the working directory, and its own
    // absolute path on the checker catches the self-include at once: merged
    // once, its mesh "m" would clash with "m//again" first.
    const fs::path here = fs::current_path() / "self.json";
    // The two meshes name different files on purpose: had the include been merged first, `m` would
    // become `m//again`, differ from the mesh already there and give a merge error in place of the
    // cycle.
    files.add(here, R"({"includes": [{"path": ")" + here.native() + R"(", "name": "again"}],
                        "tsd": {"assets": {"meshes": {"m": {"source": {"Path": {"path": "a.stl"}}},
                                                      "m//again": {"source": {"Path": {"path": "b.stl"}}}}}}})");
    EXPECT_EQ(load_error(files, "self.json"), "Cycle include detected:\n" + here.native() + "\n -> " + here.native());
}

TEST(TsdLoad, AssetsOfOneNameAreKeptOnceWhenTheSameAndRefusedOtherwise) {
    common_compiler::MemoryFiles files;
    // From /s/a, `../m.stl` is /s/m.stl, the same file that `m.stl` names from /s in ok.json. The
    // two entries are equal only once their paths are resolved, so the comparison has to come
    // after that.
    files.add("/s/a/same.json", R"({"assets": {"meshes": {"m": {"source": {"Path": {"path": "../m.stl"}}}}}})");
    files.add("/s/b/other.json", R"({"assets": {"meshes": {"m": {"source": {"Path": {"path": "x.stl"}}}}}})");
    files.add("/s/ok.json", R"({"includes": [{"path": "a/same.json", "name": "p"}],
                                "tsd": {"assets": {"meshes": {"m//p": {"source": {"Path": {"path": "m.stl"}}}}}}})");
    const tsd::World world = load_scene(files, "/s/ok.json");
    EXPECT_EQ(world.assets.meshes.size(), 1u);
    EXPECT_EQ(mesh_file(world, "m//p"), "/s/m.stl");

    // Both includes use the name `p`, so their meshes meet under `m//p`, one pointing to /s/m.stl
    // and the other to /s/b/x.stl. The error names the later file first.
    files.add("/s/clash.json", R"({"includes": [{"path": "a/same.json", "name": "p"}, {"path": "b/other.json", "name": "p"}],
                                   "tsd": {}})");
    EXPECT_EQ(load_error(files, "/s/clash.json"),
              "Failed to merge tsd: meshes asset `m//p` of /s/b/other.json differs from the one of /s/a/same.json");
}

TEST(TsdLoad, IncludeQuaternionsAreNormalisedAndAZeroOneIsRefused) {
    tsd::Include child;
    child.path = "/s/c.json";
    // Eigen's constructor takes w first, so this is the identity scaled by 2. Dividing by 2 is
    // exact, which lets the coefficients be compared with `==`.
    child.orientation = Eigen::Quaternionf(2, 0, 0, 0);
    EXPECT_EQ(tsd_loader::include::append(tsd_loader::include::root("/s/t.json"), child, "w").orientation.coeffs(),
              Eigen::Quaternionf::Identity().coeffs());
    child.orientation = Eigen::Quaternionf(0, 0, 0, 0);
    // Caught by hand because the message is checked as well as the type; without a throw,
    // `ADD_FAILURE` keeps the test from passing.
    try {
        tsd_loader::include::append(tsd_loader::include::root("/s/t.json"), child, "w");
        ADD_FAILURE() << "a zero quaternion was taken";
    } catch (const common_compiler::LoadError& failure) {
        EXPECT_STREQ(failure.what(), "Include `/s/c.json` has orientation [0.0, 0.0, 0.0, 0.0], which is no rotation");
    }
}

TEST(TsdLoad, FailuresOfEachStepAreLoadErrors) {
    common_compiler::MemoryFiles files;
    // Each call replaces /s/t.json, so a case sees just the includes passed to it.
    const auto scene = [&](const std::string& includes) {
        files.add("/s/t.json", R"({"includes": [)" + includes + R"(], "tsd": {}})");
        return load_error(files, "/s/t.json");
    };
    files.add("/s/w.json", "{}");
    // The closing `mujoco` tag is left off to provoke the parse error.
    files.add("/s/r.xml", "<mujoco><worldbody><body name=\"b\"><freejoint/></body>");
    files.add("/s/r.usda", "#usda 1.0");
    files.add("/s/r.JSON", "{}");
    // An included file's parse and compile errors name it.
    EXPECT_EQ(scene(R"({"path": "r.xml"})"), "/s/r.xml: Start-end tags mismatch\n at line: 1");
    // The file is in the memory source but not on disk, and USD is opened from disk, hence the
    // system's error.
    EXPECT_EQ(scene(R"({"path": "r.usda"})"),
              "Invalid path `/s/r.usda`: failed to access filesystem-backed USD source: No such file or directory");
    // The file exists and holds valid JSON, so it is the upper-case extension alone that is
    // refused.
    EXPECT_EQ(scene(R"({"path": "r.JSON"})"), "Invalid extension: /s/r.JSON");
    files.add("/s/wrapper.json", R"({"tsd": {"name": "lost"}})");
    // Only the first 41 characters, up to the end of the field name, are compared; what the parser
    // adds after them is not pinned.
    EXPECT_EQ(scene(R"({"path": "wrapper.json"})").substr(0, 41), "/s/wrapper.json: missing field `includes`");
    // The extension is unknown too, but reading comes first, so a missing file is reported as
    // missing.
    EXPECT_EQ(scene(R"({"path": "none.txt"})"), "read_to_buf failed: /s/none.txt: No such file or directory (os error 2)");
    files.add("/s/one.json", R"({"hierarchy": {"bodies": [{"link": {"name": "a"}}]}})");
    // Both copies yield a body `a//x`. Unlike equal assets, equal bodies are not folded into one.
    EXPECT_EQ(scene(R"({"path": "one.json", "name": "x"}, {"path": "one.json", "name": "x"})").substr(0, 21), "Failed to merge tsd: ");

    // Splat references are checked once every include is in.
    files.add("/s/splat.json", R"({"hierarchy": {"gaussian_splats": [{"name": "g", "asset": "cloud"}]}})");
    EXPECT_EQ(load_error(files, "/s/splat.json"), "Scene validation failed: Gaussian splat 'g' references unknown asset 'cloud'.");
}

// Each copy is within the file budget; the copies together are not.
TEST(TsdLoad, AFileIncludedManyTimesStopsAtTheRecordBudgetNamingTheFileWhereItIsReached) {
    common_compiler::MemoryFiles files;
    std::string geoms;
    for (int i = 0; i < 20000; ++i) geoms += "<geom size=\"0.1\"/>";
    files.add("/s/many.xml", "<mujoco><worldbody>" + geoms + "</worldbody></mujoco>");
    const auto copies = [&](int count) {
        std::string includes;
        // Every copy gets its own name, so that the load cannot stop at a name clash before it
        // reaches the budget.
        for (int i = 0; i < count; ++i) {
            includes += fmt::format(R"({}{{"path": "many.xml", "name": "c{}"}})", i == 0 ? "" : ", ", i);
        }
        files.add("/s/top.json", R"({"includes": [)" + includes + R"(], "tsd": {}})");
    };
    copies(3);
    const tsd::World world = load_scene(files, "/s/top.json");
    // Measured from a real load instead of assumed, so the test holds when a geometry's record
    // count changes.
    const std::uint64_t per_copy = tsd::tools::record_count(world) / 3;
    ASSERT_EQ(world.hierarchy.geoms.size(), 60000u);
    // Also keeps the division below away from zero and the number of copies at 106 or fewer.
    ASSERT_GT(per_copy, 20000u) << "every geometry is at least one record";

    // The division rounds down to the copies that still fit, one more passes the limit, and the
    // last is a margin for records of the top world counted in `per_copy`. With 20001 records a
    // copy, 2097152 / 20001 gives 104, so 106 copies are listed.
    copies(static_cast<int>(common_compiler::kMaxLoadedRecords / per_copy) + 2);
    EXPECT_THAT(load_error(files, "/s/top.json"),
                ::testing::MatchesRegex("one load holds more than 2097152 scene records; stopped at `/s/many.xml`"));
}

}  // namespace
