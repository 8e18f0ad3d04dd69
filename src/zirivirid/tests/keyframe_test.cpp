/*
 * Loads keyframes into a four-world pendulum simulation and checks positions, velocities,
 * simulated time and link poses afterwards. A load enters either as a queued command, which the
 * fixture flushes at once, or as an interface event that names a stored keyframe by index. The
 * fixture gives the worlds distinct velocities and then copies their positions and velocities, so
 * a test can tell a written world from an untouched one. Refused loads must leave that state as it
 * was, and their log messages are compared when the capture is installed.
 */
#include "test_support/simulator/app_fixture.hpp"

#include <zirivirid/keyframe/load_keyframe.hpp>
#include <zirivirid/ui/scenes.hpp>

#include <vorrik_log/testing/log_capture.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace zirivirid::testing {
namespace {

using keyframe::LoadKeyframeCmd;
using tsd::keyframe::Keyframe;
using std::chrono::nanoseconds;

constexpr std::size_t kWorlds = 4;

/// Four worlds that start from distinct velocities, so untouched parts show.
struct FourWorlds {
    FourWorlds() {
        test.install(pendulum({Keyframe{.name = "bent", .time = 0.5f, .dof_pos = {0.7f, -0.2f}, .dof_vel = {1, 2}}}),
                     kWorlds);
        // The velocities are set before the snapshot below, which must hold the values that the
        // tests compare against; world 3, for example, starts at 0.3 and 0.
        for (std::size_t i = 0; i < kWorlds; ++i) dofs(test.world(i)).vel = {0.1f * float(i), 0.0f};
        for (std::size_t i = 0; i < kWorlds; ++i) before.push_back(dofs(test.world(i)));
    }
    void apply(LoadKeyframeCmd command) {
        test.app.world().commands().queue(std::move(command));
        // The flush runs the command without a frame, so a change in sim_time comes from the
        // keyframe and not from stepping.
        test.app.world().flush();
    }
    bool unchanged() {
        for (std::size_t i = 0; i < kWorlds; ++i) {
            // Compared exactly: an untouched value stays the same, and a NaN that slipped in
            // counts as a change since it never equals itself.
            if (dofs(test.world(i)).pos != before[i].pos || dofs(test.world(i)).vel != before[i].vel) return false;
            if (test.world(i).sim_time != nanoseconds(0)) return false;
        }
        return true;
    }
    /// The link poses follow the positions (forward kinematics ran).
    bool kinematics_follow(std::size_t i) {
        // Kinematics is recomputed on a copy, so a world with stale poses is not repaired by the
        // check; the last transform's rotation must then match exactly.
        rararerud::rararerud::SceneInstance copy{.state = test.world(i).state};
        rararerud::simulator::forward_kinematic(*test.sim().model(), copy.state);
        return copy.state.components.get<GlobalTransforms>().transforms.back().rotation ==
               test.world(i).state.components.get<GlobalTransforms>().transforms.back().rotation;
    }

    TestApp test;
    std::vector<DofKinematics> before;
};

TEST(LoadKeyframe, BroadcastOneInstanceAndPerWorldBlocks) {
    {
        FourWorlds four;
        // The last flag is the broadcast: one block of two positions and two velocities goes to
        // all four worlds. 0.25 s is exact in binary, so the time can be compared with exactly
        // 250,000,000 ns.
        four.apply({Keyframe{.time = 0.25f, .dof_pos = {0.5f, 0.1f}, .dof_vel = {3, 4}}, std::nullopt, true});
        for (std::size_t i = 0; i < kWorlds; ++i) {
            EXPECT_EQ(dofs(four.test.world(i)).pos, (std::vector<float>{0.5f, 0.1f})) << i;
            EXPECT_EQ(dofs(four.test.world(i)).vel, (std::vector<float>{3, 4})) << i;
            EXPECT_EQ(four.test.world(i).sim_time, nanoseconds(250'000'000)) << i;
            EXPECT_TRUE(four.kinematics_follow(i)) << i;
        }
    }
    {
        FourWorlds four;
        four.apply({Keyframe{.time = 1.5f, .dof_pos = {0.5f, 0.1f}}, 1, false});
        EXPECT_EQ(dofs(four.test.world(1)).pos, (std::vector<float>{0.5f, 0.1f}));
        EXPECT_EQ(dofs(four.test.world(1)).vel, four.before[1].vel) << "an empty dof_vel leaves velocities";
        EXPECT_EQ(four.test.world(1).sim_time, nanoseconds(1'500'000'000));
        EXPECT_TRUE(four.kinematics_follow(1));
        for (std::size_t i : {0u, 2u, 3u}) {
            EXPECT_EQ(dofs(four.test.world(i)).pos, four.before[i].pos) << i;
            EXPECT_EQ(four.test.world(i).sim_time, nanoseconds(0)) << i;
        }
    }
    {
        FourWorlds four;
        // With neither an instance nor the broadcast, the positions are split in blocks of two:
        // world i reads entries 2i and 2i + 1, so world 2 gets 2 and 2.5.
        four.apply({Keyframe{.dof_pos = {0, 0, 1, 1, 2, 2.5f, 3, 3}}, std::nullopt, false});
        EXPECT_EQ(dofs(four.test.world(2)).pos, (std::vector<float>{2, 2.5f})) << "world 2 takes the third block";
        EXPECT_EQ(dofs(four.test.world(3)).pos, (std::vector<float>{3, 3}));
        for (std::size_t i = 0; i < kWorlds; ++i) {
            EXPECT_EQ(dofs(four.test.world(i)).vel, four.before[i].vel) << i;
            EXPECT_EQ(four.test.world(i).sim_time, nanoseconds(0)) << "no time, no change";
        }
    }
}

TEST(LoadKeyframe, RefusedInputsAreLoggedWithTheirValueAndChangeNothing) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Four worlds of two positions need 8 values, so 6 are refused. 1e30 s is 1e39 ns, far beyond
    // a 64-bit count. The NaN at index 6 belongs to world 3, so the values must be checked before
    // the first block is written, or worlds 0 to 2 would already have changed.
    const struct {
        LoadKeyframeCmd command;
        std::string words;
    } cases[] = {
        {{Keyframe{.dof_pos = {1, 1}}, 7, false}, "instance 7 names no world (4 worlds)"},
        {{Keyframe{.dof_pos = {1, 1, 2, 2, 3, 3}}, std::nullopt, false}, "keyframe holds 6 values, 4 worlds need 8"},
        {{Keyframe{.time = -1.0f, .dof_pos = {1, 1}}, std::nullopt, true}, "time -1 is not a valid duration"},
        {{Keyframe{.time = nan, .dof_pos = {1, 1}}, 0, false}, "time nan is not a valid duration"},
        {{Keyframe{.time = 1e30f, .dof_pos = {1, 1}}, std::nullopt, true}, "time 1e+30 is not a valid duration"},
        {{Keyframe{.dof_pos = {0, 0, 1, 1, 2, 2, nan, 3}}, std::nullopt, false}, "keyframe dof_pos[6] is not finite"},
    };
    for (const auto& c : cases) {
        vorrik_log::testing::LogCapture log(keyframe::kLogTarget);
        FourWorlds four;
        four.apply(c.command);
        EXPECT_TRUE(four.unchanged()) << c.words;
        if (log.installed()) {
            ASSERT_EQ(log.messages().size(), 1u) << c.words;
            EXPECT_NE(log.messages()[0].find(c.words), std::string::npos) << log.messages()[0];
        }
    }
}

TEST(LoadKeyframe, StoredKeyframesByEventReachEveryWorld) {
    vorrik_log::testing::LogCapture log(keyframe::kLogTarget);
    FourWorlds four;
    // Only index 0 is stored, so 1 is one past the end.
    four.test.app.world().trigger(ui::scenes::LoadKeyframeEvent{1});
    EXPECT_TRUE(four.unchanged());
    four.test.app.world().trigger(ui::scenes::LoadKeyframeEvent{0});
    for (std::size_t i = 0; i < kWorlds; ++i) {
        EXPECT_EQ(dofs(four.test.world(i)).pos, (std::vector<float>{0.7f, -0.2f})) << i;
        EXPECT_EQ(dofs(four.test.world(i)).vel, (std::vector<float>{1, 2})) << i;
        EXPECT_EQ(four.test.world(i).sim_time, nanoseconds(500'000'000)) << i;
    }
    // Clearing takes the model away; the second message then comes from the command's own refusal
    // and not from the index check.
    four.test.sim().clear();
    four.test.app.world().trigger(ui::scenes::LoadKeyframeEvent{0});
    if (log.installed()) {
        EXPECT_EQ(log.messages(), (std::vector<std::string>{
                                      "Invalid keyframe index: 1, total: 1",
                                      "Ignore LoadKeyframeCmd because WorldModel is not available in RarareRud."}));
    }
}

TEST(LoadKeyframe, WithoutTheSimulationNothingHappens) {
    vorrik_log::testing::LogCapture log(keyframe::kLogTarget);
    rp::World world;
    // A bare world has no simulation resource, and the command must not create one.
    world.commands().queue(LoadKeyframeCmd{Keyframe{.dof_pos = {1}}, std::nullopt, true});
    world.flush();
    EXPECT_FALSE(world.contains_resource<RarareRud>());
    if (log.installed()) {
        EXPECT_EQ(log.messages(), std::vector<std::string>{"Ignore LoadKeyframeCmd because RarareRud is not available yet."});
    }
}

}  // namespace
}  // namespace zirivirid::testing
