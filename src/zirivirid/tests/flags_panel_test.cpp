// The Simulation Flags panel drawn in a real window and driven by XTest
// input; the broad phases it builds, stepped.

#include "gui_frame.hpp"
#include "panel_window.hpp"

#include <zirivirid/ui/flags.hpp>

#include <rararerud_actuator/low/model.hpp>
#include <rararerud_broadphase/impls/model.hpp>
#include <rararerud_collision/low/data.hpp>
#include <rararerud_core/model/options.hpp>
#include <rararerud_equality/low/model.hpp>
#include <test_support/panic.hpp>
#include <test_support/world_scene.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <set>

namespace zirivirid::testing {
namespace {

namespace flags = ui::flags;
using rararerud_core::model::options::Options;
using rararerud_hl::testing::at;
using rararerud_hl::testing::free_body;
using rararerud_hl::testing::geom;
using rararerud_hl::testing::link;
using rararerud_hl::testing::massive;
using rararerud_hl::testing::with_geom;
using tsd::multibody::geom::ShapeType;
using BroadPhaseAlgorithm = rararerud_broadphase::impls::model::BroadPhaseAlgorithm;
using Pairs = std::set<std::pair<std::uint64_t, std::uint64_t>>;

// The gravity test drags its slider to x 1 and to kWidth - 1, so this width also decides where
// those drags end.
constexpr int kWidth = 240;
constexpr int kHeight = 320;

// A free link of mass 1 whose box geometry is given in half sizes: 0.1 on each axis makes a cube
// 0.2 wide. Centred at height 0.09, its bottom face lies at -0.01, just inside the ground plane.
tsd::multibody::Body box(const std::string& name, const Eigen::Vector3f& centre) {
    return free_body(with_geom(at(massive(link(name), 1.0f, Eigen::Vector3f::Constant(0.01f)), centre),
                               geom(ShapeType::Box, {0.1f, 0.1f, 0.1f})));
}

/// Three boxes sunk a little into the ground: a overlaps b, whose pair is
/// excluded, and c, whose pair is not.
rararerud_core::model::Model boxes() {
    // The boxes are 0.2 wide and neighbours stand 0.15 apart, so a overlaps b and a overlaps c by
    // 0.05 each. b and c are 0.30 apart and do not touch, so the one overlap that yields no
    // contact is the excluded a with b.
    tsd::World scene = rararerud_hl::testing::world_of(
        {rararerud_hl::testing::body(with_geom(link("ground"), geom(ShapeType::Plane, {5, 5, 0.1f}))),
         box("a", {0.0f, 0.0f, 0.09f}), box("b", {0.15f, 0.0f, 0.09f}), box("c", {-0.15f, 0.0f, 0.09f})});
    scene.collision_ignores.link_pairs = {{"a", "b"}};
    return compile(std::move(scene));
}

// Returns a reference into the model the simulation holds, so a test can set options before the
// panel is built and read what the panel wrote afterwards.
Options& options(RarareRud& sim) { return sim.model_mut()->components_mut().get_mut<Options>(); }
const BroadPhaseAlgorithm& algorithm(RarareRud& sim) { return sim.model()->components().get<BroadPhaseAlgorithm>(); }

/// The collider pairs in contact after one step from the start.
Pairs stepped_pairs(RarareRud& sim) {
    // Starting again from the initial state makes two calls comparable: without the reset the
    // boxes would already have moved in an earlier step, and a difference in pairs could come from
    // the motion instead of the broad phase.
    sim.reset_data();
    sim.step();
    Pairs pairs;
    const auto& contacts = sim.instances.items[0].state.components.get<rararerud_collision::low::data::ContactData>();
    // The set drops the order of the map but keeps each pair's own order, so two results are equal
    // only if both list the same collider first.
    for (const auto& [pair, found] : contacts.set.pair_map) pairs.insert({pair.first, pair.second});
    return pairs;
}

/// Whether the switch over `track` shows on, its knob (outlined in the text
/// colour) in the track's right half, as the screen shows it.
bool shown_on(PanelWindow& window, const PanelItem& track) {
    // The knob crosses the track in a twelfth of a second of frame time.
    const auto settled = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    // Frames must keep being drawn while waiting, because the knob moves with frame time. 200 ms
    // leaves room over the 83 ms that the crossing takes.
    window.frames_until([&] { return std::chrono::steady_clock::now() > settled; });
    const int x0 = static_cast<int>(track.min.x);
    const int y0 = static_cast<int>(track.min.y);
    const auto width = static_cast<std::uint32_t>(track.max.x - track.min.x + 1);
    const auto height = static_cast<std::uint32_t>(track.max.y - track.min.y + 1);
    const test_support::x11::RootCapture screen = window.x11->capture(x0, y0, width, height);
    int left = 0;
    int right = 0;
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::uint8_t* p = screen.pixel(x, y);
            // A pixel counts as outline only if its first three channels all reach 200. Columns
            // with 2 * x < width go to the left half, so in a track 41 wide columns 0 to 20 are
            // left and 21 to 40 right.
            if (p[0] < 200 || p[1] < 200 || p[2] < 200) continue;
            (2 * x < width ? left : right) += 1;
        }
    // With no bright pixel both counts are 0 and the result below would be a plain false, the same
    // as a switch that is off. This check tells the two apart.
    EXPECT_GT(left + right, 0) << "the knob's outline";
    return right > left;
}

/// The lowest point the panel's rows reached in the last frame.
float panel_bottom() { return ImGui::FindWindowByName("panel")->DC.CursorMaxPos.y; }

// The simulation is moved into the window, so from here on tests reach it through window.sim() and
// no longer through their own variable.
PanelWindow flags_window(RarareRud sim) {
    return PanelWindow(std::make_shared<flags::FlagsInspector>(), std::move(sim), kWidth, kHeight);
}

// Items in drawing order: the Gravity switch, the Gravity header, the five
// other switches, the two combo boxes.
enum Item : std::size_t { kGravity, kGravityHeader, kConstraints, kContacts, kFrictionLoss, kLimit, kEquality, kActuators, kSolver, kBroadPhase };

TEST(FlagsPanel, TheSwitchesEditTheModelTheFirstFiveInverted) {
    RarareRud sim = simulation(boxes());
    // Gravity starts disabled so that its switch shows off and a click has to write false, the
    // opposite direction from the contacts and limit switches.
    options(sim).disable_gravity = true;
    options(sim).gravity = Eigen::Vector3f(0.5f, -0.25f, -9.81f);
    sim.model_mut()->components_mut().get_mut<rararerud_equality::low::model::EqualityModel>().enabled = true;
    PanelWindow window = flags_window(std::move(sim));
    window.frames(2);
    // The positions are taken once and reused for every click below. That holds because the clicks
    // hit switches only, and the Gravity header, which would insert rows, stays closed.
    const std::vector<PanelItem> items = window.items();
    ASSERT_EQ(items.size(), 10u);
    for (const char* row : {"Gravity", "Constraints", "Contacts", "FrictionLoss", "Limit", "Equality", "Actuators", "Solver Type",
                            "Broad Phase Type"}) {
        EXPECT_THAT(window.text(), ::testing::HasSubstr(row));
    }
    EXPECT_THAT(window.text(), ::testing::Not(::testing::HasSubstr("Relaxation")));

    // Shown: gravity off (disabled), the constraints on; equality on, stored directly.
    EXPECT_FALSE(shown_on(window, items[kGravity]));
    EXPECT_TRUE(shown_on(window, items[kConstraints]));
    EXPECT_TRUE(shown_on(window, items[kEquality]));

    struct Case {
        Item item;
        // Reads the raw flag from the model, and `after` is the raw value expected after one
        // click. For the disable flags that is the inverse of the switch: turning contacts off
        // stores true, while turning equality off stores false.
        std::function<bool(RarareRud&)> stored;
        bool after;
    };
    const auto equality = [](RarareRud& s) {
        return s.model()->components().get<rararerud_equality::low::model::EqualityModel>().enabled;
    };
    const auto actuators = [](RarareRud& s) {
        return s.model()->components().get<rararerud_actuator::low::model::LowActuatorModel>().enabled;
    };
    for (const Case& c : {Case{kGravity, [](RarareRud& s) { return options(s).disable_gravity; }, false},
                          Case{kContacts, [](RarareRud& s) { return options(s).disable_contacts; }, true},
                          Case{kLimit, [](RarareRud& s) { return options(s).disable_limit; }, true},
                          Case{kEquality, equality, false}, Case{kActuators, actuators, false}}) {
        window.click(items[c.item].centre());
        EXPECT_EQ(c.stored(window.sim()), c.after) << "item " << c.item;
    }
    EXPECT_TRUE(shown_on(window, items[kGravity]));
    EXPECT_FALSE(shown_on(window, items[kContacts]));
    EXPECT_FALSE(shown_on(window, items[kEquality]));
    // Only the clicked rows changed; the gravity vector stayed.
    const Options& now = options(window.sim());
    // Neither of these two rows was clicked, so a click that landed on or wrote to a neighbouring
    // row would show here.
    EXPECT_FALSE(now.disable_constraints);
    EXPECT_FALSE(now.disable_frictionloss);
    EXPECT_EQ(now.gravity, Eigen::Vector3f(0.5f, -0.25f, -9.81f));
}

TEST(FlagsPanel, TheGravitySlidersStopAtTwentyAndWriteTheWholeVector) {
    RarareRud sim = simulation(boxes());
    // Three different values, so that a slider writing the wrong component, or resetting the other
    // two, fails the comparison of the whole vector.
    options(sim).gravity = Eigen::Vector3f(0.5f, -0.25f, -9.81f);
    PanelWindow window = flags_window(std::move(sim));
    window.frames(2);
    const ImVec2 header = window.items()[kGravityHeader].centre();
    window.click(header);
    // The header opened: X, Y and Z follow it.
    const std::vector<PanelItem> items = window.items({header});
    ASSERT_EQ(items.size(), 13u);
    EXPECT_THAT(window.text(), ::testing::HasSubstr("X"));
    // X, Y and Z take the three places after the header, so Z is item 1 + 3 = 4. The later entries
    // of Item are shifted by three while the header is open.
    const PanelItem z = items[kGravityHeader + 3];
    window.drag(z.centre(), ImVec2(1.0f, z.centre().y));
    EXPECT_EQ(options(window.sim()).gravity, Eigen::Vector3f(0.5f, -0.25f, -20.0f));
    // The row does not move when its value changes, so the second drag can start from the same
    // centre although the value is now -20.
    window.drag(z.centre(), ImVec2(kWidth - 1.0f, z.centre().y));
    EXPECT_EQ(options(window.sim()).gravity, Eigen::Vector3f(0.5f, -0.25f, 20.0f));
}

TEST(FlagsPanel, PsorShowsRelaxationInTheFrameItIsChosenAndPgsHidesItAgain) {
    RarareRud sim = simulation(boxes());
    // A value set in advance, to prove at the end that hiding the slider leaves the stored
    // relaxation alone.
    options(sim).relaxation = 1.25f;
    PanelWindow window = flags_window(std::move(sim));
    window.frames(2);
    // Opens the solver combo and picks one entry. The position in the popup is compared directly
    // with the stored solver_type, so the list order has to match the stored numbers: 0 for PGS, 2
    // for PSOR.
    const auto choose = [&](std::size_t entry) {
        const ImVec2 combo = window.items()[kSolver].centre();
        window.click(combo);
        const std::vector<PanelItem> entries = window.items({combo});
        ASSERT_EQ(entries.size(), 4u) << "PGS, PVSOR, PSOR, Newton";
        window.move_pointer(entries[entry].centre());
        // Press and release are sent separately so that no frame is drawn between the release and
        // the wait below. The wait then stops right after the frame that stored the choice, which
        // is the frame the height checks look at.
        window.x11->button_down(1);
        window.frames(2);
        window.x11->button_up(1);
        // Checked before each frame: the text is that of the frame that chose.
        EXPECT_TRUE(window.frames_until([&] { return options(window.sim()).solver_type == entry; }));
    };
    // The open popup ends the frame's text log, so the slider shows in the
    // panel's height: one row more in the frame that chose.
    const float rows = panel_bottom();
    choose(2);
    // The height of one row: the framed widget plus the gap to the next item. An exact match means
    // one row was added and nothing else moved.
    const float row = ImGui::GetFrameHeight() + ImGui::GetStyle().ItemSpacing.y;
    EXPECT_EQ(panel_bottom(), rows + row);
    // One more frame without the popup gives a text log that reaches the rows after the combo.
    window.frames(1);
    EXPECT_THAT(window.text(), ::testing::HasSubstr("Relaxation"));
    EXPECT_THAT(window.text(), ::testing::HasSubstr("PSOR"));
    choose(0);
    EXPECT_EQ(panel_bottom(), rows);
    window.frames(1);
    EXPECT_THAT(window.text(), ::testing::Not(::testing::HasSubstr("Relaxation")));
    EXPECT_EQ(options(window.sim()).relaxation, 1.25f);
}

TEST(FlagsPanel, ABroadPhaseIsBuiltOnceWhenChosenAndNotWhenChosenAgain) {
    RarareRud sim = simulation(boxes());
    // The reference contacts are taken before the simulation moves into the window, while it still
    // has the algorithm it was compiled with.
    const Pairs compiled = stepped_pairs(sim);
    PanelWindow window = flags_window(std::move(sim));
    window.frames(2);
    EXPECT_EQ(algorithm(window.sim()).algorithm->name(), "Bvh");
    // Picks an entry and returns how many algorithms the model took up beyond the one it held
    // before. A change from Bvh to Grid leaves two addresses in the set and gives 1; choosing the
    // current entry leaves one and gives 0.
    const auto choose = [&](std::size_t entry) -> std::size_t {
        const ImVec2 combo = window.items()[kBroadPhase].centre();
        window.click(combo);
        const std::vector<PanelItem> entries = window.items({combo});
        // A fatal assertion cannot be used in a lambda that returns a value, so the failure is
        // recorded by hand. Returning early also keeps entries[entry] within bounds.
        if (entries.size() != 3u) {
            ADD_FAILURE() << "Bvh, Grid, BruteForce: " << entries.size() << " entries";
            return 0;
        }
        // Count the algorithms the model held, frame by frame, from the click on.
        std::set<const void*> held{algorithm(window.sim()).algorithm.get()};
        // Shared ownership keeps each algorithm alive until the count is done. If one were freed,
        // a later one could get the same address, and the set of raw pointers would count both as
        // one.
        std::vector<std::shared_ptr<const void>> kept{algorithm(window.sim()).algorithm};
        window.move_pointer(entries[entry].centre());
        window.x11->button_down(1);
        window.frames(2);
        window.x11->button_up(1);
        // Sampling after each of 20 frames catches a panel that rebuilds repeatedly: each rebuild
        // adds another address, so the count would rise above 1.
        for (int frame = 0; frame < 20; ++frame) {
            window.frames(1);
            kept.push_back(algorithm(window.sim()).algorithm);
            held.insert(kept.back().get());
        }
        return held.size() - 1;
    };
    EXPECT_EQ(choose(1), 1u);
    EXPECT_EQ(algorithm(window.sim()).algorithm->name(), "Grid");
    EXPECT_THAT(window.text(), ::testing::HasSubstr("Grid"));
    EXPECT_EQ(stepped_pairs(window.sim()), compiled) << "the grid finds the fixture's contacts";
    EXPECT_EQ(choose(1), 0u) << "the current entry builds nothing";
    EXPECT_EQ(choose(0), 1u);
    EXPECT_EQ(algorithm(window.sim()).algorithm->name(), "Bvh");
}

TEST(FlagsBroadPhase, EveryChoiceFindsTheContactsOfTheCompiledAlgorithm) {
    RarareRud sim = simulation(boxes());
    const Pairs compiled = stepped_pairs(sim);
    // The ground with each box, a with c; not the excluded a with b.
    ASSERT_EQ(compiled.size(), 4u);
    // Bvh comes last so that it too is built here and replaces BruteForce; it is not the compiled
    // algorithm still in place.
    for (const flags::BroadPhaseChoice choice :
         {flags::BroadPhaseChoice::Grid, flags::BroadPhaseChoice::BruteForce, flags::BroadPhaseChoice::Bvh}) {
        // Only the algorithm component is exchanged and the rest of the model stays as compiled,
        // so a difference in contacts can come only from the new broad phase.
        auto& held = sim.model_mut()->components_mut().get_mut<BroadPhaseAlgorithm>();
        held.algorithm = flags::build_broad_phase(*sim.model(), choice);
        EXPECT_EQ(held.algorithm->name(), flags::name(choice));
        EXPECT_EQ(stepped_pairs(sim), compiled) << flags::name(choice);
    }
}

TEST(FlagsBroadPhase, TheChoiceFollowsTheAlgorithmsName) {
    struct Case {
        std::string_view name;
        flags::BroadPhaseChoice choice;
    };
    // Names are matched exactly and anything unknown falls back to Bvh: "Sweep" is no choice at
    // all, and "grid" fails because of its lower-case letter.
    for (const Case c : {Case{"BruteForce", flags::BroadPhaseChoice::BruteForce}, Case{"Grid", flags::BroadPhaseChoice::Grid},
                         Case{"Bvh", flags::BroadPhaseChoice::Bvh}, Case{"Sweep", flags::BroadPhaseChoice::Bvh},
                         Case{"grid", flags::BroadPhaseChoice::Bvh}}) {
        EXPECT_EQ(flags::broad_phase_choice(c.name), c.choice) << c.name;
    }
    for (const flags::BroadPhaseChoice choice :
         {flags::BroadPhaseChoice::Bvh, flags::BroadPhaseChoice::Grid, flags::BroadPhaseChoice::BruteForce}) {
        EXPECT_EQ(flags::broad_phase_choice(flags::name(choice)), choice);
    }
}

TEST(FlagsPanel, DrawsNothingWithoutAModelAndStopsWhenTheModelLacksItsOptions) {
    GuiFrame gui;
    rp::World world;
    // A default simulation resource holds no model, which is the case where the panel draws no
    // rows.
    world.insert_resource(RarareRud{});
    const flags::FlagsInspector panel;
    const auto draw = [&] { draw_panel(panel, world, ImVec2(kWidth, kHeight)); };
    EXPECT_EQ(gui.run(draw), "\n") << "an empty window";
    // An empty model is still a model, so the panel goes on to look up its components and panics
    // on the missing options.
    world.resource_mut<RarareRud>()->set_model(rararerud_core::model::Model{});
    EXPECT_THAT(test_support::panic_message([&] { gui.run(draw); }),
                ::testing::StartsWith("Type not found: \"rararerud_core::model::options::Options\""));
}

}  // namespace
}  // namespace zirivirid::testing
