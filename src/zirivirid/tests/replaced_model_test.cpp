// Indices kept from a model that a new scene replaced: the selection is
// emptied by the spawn, and whatever still names an old index (a panic
// report, an item put back) is shown without reading past the new model.

#include "test_support/simulator/app_fixture.hpp"
#include "gui_frame.hpp"
#include "panel_fixture.hpp"

#include <zirivirid/analyzer/analyzer.hpp>
#include <zirivirid/command/scene_commands.hpp>
#include <zirivirid/ui/scene_tree.hpp>
#include <zirivirid/ui/selection_info.hpp>

#include <render_platform/app/event.hpp>
#include <render_toolkit/scene_selection/selection_records.hpp>

#include <gtest/gtest.h>

namespace zirivirid::testing::panels {
namespace {

namespace rp = render_platform::app;

struct PanelApp {
    PanelApp() {
        test.app.add_plugins(ui::scene_tree::SceneTreePlugin());
        test.app.add_plugins(ui::selection_info::SelectionInfoPlugin());
    }
    rp::World& world() { return test.app.world(); }
    void spawn(rararerud_core::model::Model model) {
        world().commands().queue(command::SpawnSceneFromModel{{}, std::nullopt, std::move(model)});
        world().flush();
        test.app.update();
    }
    SceneTreeViewState& tree() { return world().resource_mut<SceneTreeViewState>().bypass_change_detection(); }
    void click(const SceneTreeItem& item) {
        tree().handle_selection_click(item);
        for (const auto& event : tree().pending_events) world().resource_mut<rp::Events<ui::selection::SceneTreeSelectionEvent>>()->send(event);
        tree().pending_events.clear();
        test.app.update();
    }
    std::size_t flagged() {
        std::size_t count = 0;
        for (const auto& flag : world().query<const render_toolkit::scene_selection::ScenePickSelection>()) count += flag.in_selection ? 1 : 0;
        return count;
    }

    TestApp test;
};

TEST(ReplacedModel, LoadingAThreeLinkModelAfterSelectingLinkNineOfTenLeavesNothingThatReadsPastIt) {
    PanelApp panels;
    panels.spawn(chain_model(10));
    panels.click(SceneTreeItem::link(9));
    ASSERT_EQ(panels.world().resource<SelectionState>().items, (std::vector<SelectionItem>{LinkItem{9}}));
    ASSERT_EQ(panels.flagged(), 1u);
    const analyzer::AnalysisReport report{analyzer::Analysis{{{9, true}}, {}}};

    panels.spawn(chain_model(3));
    const auto& sim = panels.world().resource<RarareRud>();
    ASSERT_EQ(sim.model()->components().get<rararerud_hl::model::apparent::ApparentModel>().links.size(), 3u);
    EXPECT_TRUE(panels.world().resource<SelectionState>().items.empty());
    EXPECT_TRUE(panels.tree().selection.empty());
    EXPECT_EQ(panels.flagged(), 0u);

    // The report of the old model names the link instead of reading it.
    GuiFrame gui;
    analyzer::AnalysisReport kept = report;
    EXPECT_NE(gui.run([&] { analyzer::show_analysis_window(sim, kept); }).find("link 9 is not in the current model"), std::string::npos);

    // Items of the old model show their type only.
    panels.world().resource_mut<SelectionState>()->items = {LinkItem{9}, GeomItem{9}, MeshItem{9, panels.world().spawn()}};
    const std::string text = gui.run([&] {
        ImGui::Begin("selection");
        ui::selection_info::draw_selection_info(panels.world());
        ImGui::End();
    });
    EXPECT_TRUE(in_order(text, {"Selected (3)", "type: Link", "type: Geom", "type: Mesh", "Renderable Info"})) << text;
    for (const char* absent : {"Index", "Geometry", "Colliders"}) EXPECT_EQ(text.find(absent), std::string::npos) << absent << " in\n" << text;

    // A tree event of the old model's link flags nothing and selects it only as a type label.
    panels.click(SceneTreeItem::link(9));
    EXPECT_EQ(panels.flagged(), 0u);
}

}  // namespace
}  // namespace zirivirid::testing::panels
