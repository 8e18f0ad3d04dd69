// The Metrics and Statistics panels, drawn in a real window; their headers
// opened by XTest clicks.

#include "gui_frame.hpp"
#include "panel_window.hpp"

#include <zirivirid/ui/metrics.hpp>
#include <zirivirid/ui/statistics.hpp>

#include <rararerud_actuator/apparent.hpp>
#include <rararerud_core/pipeline/constraints/constraints.hpp>
#include <rararerud_sensors/apparent.hpp>
#include <test_support/chain_mjcf.hpp>
#include <test_support/panic.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace zirivirid::testing {
namespace {

using rararerud_core::pipeline::constraints::BuildConstraintReport;
using rararerud_core::pipeline::constraints::SolveConstraintsReport;

constexpr int kWidth = 200;
constexpr int kHeight = 160;

/// Three hinges, two motors and one joint sensor; with `others`, also a
/// free body (whose free joint is not a model joint), a body on two hinges
/// and one welded to the world, so that no two counts agree.
rararerud_core::model::Model chain(bool others = false) {
    std::string text = test_support::chain_mjcf(3, 2, 1);
    if (others) {
        const std::string more = R"(<body name="free" pos="1 0 0"><freejoint/><geom type="sphere" size="0.1"/></body>)"
                                 R"(<body name="two" pos="-1 0 0"><joint type="hinge" axis="1 0 0"/><joint type="hinge" axis="0 1 0"/>)"
                                 R"(<geom type="sphere" size="0.1"/></body><body name="welded" pos="0 1 0"><geom type="sphere" size="0.1"/></body>)"
                                 R"(</worldbody>)";
        text.replace(text.find("</worldbody>"), std::string_view("</worldbody>").size(), more);
    }
    return compile(mjcf_scene(text));
}

SolveConstraintsReport solve_report(std::uint64_t islands, std::uint64_t largest, std::uint64_t equality, std::uint64_t unilateral) {
    SolveConstraintsReport report;
    report.num_islands = islands;
    report.max_island_constraints = largest;
    report.num_equality = equality;
    report.num_unilateral = unilateral;
    return report;
}

/// The text a panel draws into a headless GUI.
std::string drawn(const tarquen_editor::view::View& panel, rp::World& world) {
    GuiFrame gui;
    return gui.run([&] { draw_panel(panel, world, ImVec2(kWidth, kHeight)); });
}

TEST(MetricsPanel, ShowsWorldZerosSolveWithThePlugInRowsInNameOrder) {
    RarareRud sim = simulation(chain());
    sim.alloc_instance();
    put_world_data(sim.instances.items[0], solve_report(3, 17, 9, 12));
    // Inserted out of name order.
    BuildConstraintReport rows;
    rows.equality_rows = {{"joint", 4}, {"weld", 6}, {"connect", 3}, {"tendon", 1}};
    rows.unilateral_rows = {{"limit", 2}, {"contact", 10}};
    put_world_data(sim.instances.items[0], rows);
    put_world_data(sim.instances.items[1], solve_report(40, 41, 42, 43));
    PanelWindow window(std::make_shared<ui::metrics::MetricsInspector>(), std::move(sim), kWidth, kHeight);
    window.frames(2);
    // Closed at first: the header alone.
    EXPECT_EQ(window.text(), "### ImplicitConstraints ###\n");
    std::vector<ImVec2> opened{window.items().at(0).centre()};
    window.click(opened.back());
    // The two nested headers under the figures.
    std::vector<PanelItem> headers = window.items(opened);
    ASSERT_EQ(headers.size(), 3u);
    EXPECT_EQ(window.text(),
              "### ImplicitConstraints ###\nNum Constraint Islands 3\nMax Island Constraints: 17\n"
              "### Equality(9) ###\n### Unilateral(12) ###\n");
    opened.push_back(headers[1].centre());
    window.click(opened.back());
    headers = window.items(opened);
    ASSERT_EQ(headers.size(), 3u);
    window.click(headers[2].centre());
    EXPECT_EQ(window.text(),
              "### ImplicitConstraints ###\nNum Constraint Islands 3\nMax Island Constraints: 17\n"
              "### Equality(9) ###\nconnect = 3\njoint = 4\ntendon = 1\nweld = 6\n### Unilateral(12) ###\ncontact = 10\nlimit = 2\n");
    // The nested headers keep their state while their counts change.
    window.sim().instances.items[0].state.components.get_mut<SolveConstraintsReport>().num_equality = 4;
    window.frames(1);
    EXPECT_THAT(window.text(), ::testing::HasSubstr("### Equality(4) ###\nconnect = 3\njoint = 4\ntendon = 1\nweld = 6\n"));
    // Without plug-in rows the headers open on nothing.
    window.sim().instances.items[0].state.components.remove<BuildConstraintReport>();
    window.frames(1);
    EXPECT_THAT(window.text(), ::testing::HasSubstr("### Equality(4) ###\n### Unilateral(12) ###\n"));
}

TEST(MetricsPanel, DrawsNothingWithoutAWorldOrASolveReport) {
    rp::World world;
    world.insert_resource(RarareRud{});
    const ui::metrics::MetricsInspector panel;
    EXPECT_EQ(drawn(panel, world), "\n") << "an empty window";
    // A world that never stepped with reports on has none.
    world.insert_resource(simulation(chain()));
    EXPECT_EQ(drawn(panel, world), "\n");
    put_world_data(world.resource_mut<RarareRud>()->instances.items[0], solve_report(1, 2, 3, 4));
    EXPECT_EQ(drawn(panel, world), "### ImplicitConstraints ###\n");
}

TEST(StatisticsPanel, CountsTheModelsCoordinatesJointsLinksActuatorsAndSensors) {
    RarareRud sim = simulation(chain(true));
    PanelWindow window(std::make_shared<ui::statistics::StatisticsInspector>(), std::move(sim), kWidth, kHeight);
    window.frames(2);
    // Velocities 3 + 6 + 2 and positions 3 + 7 + 2; six links with five joints.
    EXPECT_EQ(window.text(),
              "num dof vel = 11\nnum dof pos = 12\nnum joints = 5\nnum links = 6\nnum actuator = 2\nnum sensors = 1\n");
}

TEST(StatisticsPanel, DrawsNothingWithoutAModelAndStopsWithoutTheActuatorOrSensorLists) {
    rp::World world;
    world.insert_resource(RarareRud{});
    const ui::statistics::StatisticsInspector panel;
    EXPECT_EQ(drawn(panel, world), "\n") << "an empty window";
    RarareRud sim = simulation(chain());
    sim.model_mut()->components_mut().remove<rararerud_sensors::apparent::ApparentSensorModel>();
    world.insert_resource(std::move(sim));
    EXPECT_EQ(test_support::panic_message([&] { drawn(panel, world); }),
              "Type not found: \"rararerud_sensors::apparent::ApparentSensorModel\"");
    world.resource_mut<RarareRud>()->model_mut()->components_mut().remove<rararerud_actuator::apparent::ApparentActuatorSet>();
    EXPECT_EQ(test_support::panic_message([&] { drawn(panel, world); }),
              "Data not found: \"rararerud_actuator::apparent::ApparentActuatorSet\"");
}

}  // namespace
}  // namespace zirivirid::testing
