// The selection kept in step between the scene tree, the meshes' pick flags
// of every spawned scene and the inspector's selection.

#include "panel_fixture.hpp"
#include "visual_fixture.hpp"

#include <zirivirid/ui/scene_tree.hpp>
#include <zirivirid/ui/selection_info.hpp>
#include <zirivirid/ui/selection_sync.hpp>

#include <render_platform/app/event.hpp>
#include <vorrik_log/runtime.hpp>
#include <vorrik_log/testing/log_capture.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <variant>
#include <vector>

namespace zirivirid::testing::panels {
namespace {

namespace app = render_platform::app;
namespace ss = render_toolkit::scene_selection;
using render_toolkit::picking::PointerEvent;

/// The panel model spawned twice, with the tree and inspector plug-ins.
class SelectionRig {
public:
    SelectionRig() {
        // Geometry 3 (the mesh) is drawn with two meshes.
        const auto assets = rig.assets_with({1, 1, 1, 2, 1, 1});
        // Two scenes of one model, so the tests can tell whether a selection reaches the meshes of
        // both.
        scenes = rig.spawn(model, assets, 2);
        rig.application.add_plugins(ui::scene_tree::SceneTreePlugin());
        rig.application.add_plugins(ui::selection_info::SelectionInfoPlugin());
        rig.world().insert_resource(simulation_of(panel_model()));
    }

    app::World& world() { return rig.world(); }
    SceneTreeViewState& tree() { return world().resource_mut<SceneTreeViewState>().bypass_change_detection(); }
    const std::vector<SelectionItem>& items() { return world().resource<SelectionState>().items; }

    /// A click on a tree node, forwarded as the panel forwards its events, then a frame.
    void click(const SceneTreeItem& item, bool shift = false) {
        // Set on each click, so Shift from an earlier click does not carry over.
        tree().multi_select = shift;
        tree().handle_selection_click(item);
        auto events = world().resource_mut<app::Events<ui::selection::SceneTreeSelectionEvent>>();
        for (const auto& event : tree().pending_events) events->send(event);
        // Without this the next click would send the same events again. The update that follows is
        // what lets the application's systems act on the ones just sent.
        tree().pending_events.clear();
        rig.application.update();
    }

    /// A mesh of geometry `geometry` in scene `scene`.
    app::Entity mesh_of(std::size_t scene, std::size_t geometry) {
        return rig.children(rig.visualization(scenes[scene]).geometries[geometry]).front();
    }

    /// A 3-D pick (select, or deselect) of `mesh`, its flag set as the toolkit sets it, then a frame.
    void pick(app::Entity mesh, bool select = true) {
        // Sets the flag of this one mesh. That the other meshes of its link follow, in both
        // scenes, is the work of the systems run by the update.
        world().get_mut<ss::ScenePickSelection>(mesh)->in_selection = select;
        if (select) {
            world().resource_mut<app::Events<PointerEvent<ss::Select>>>()->send({{}, {}, mesh, ss::Select{}});
        } else {
            world().resource_mut<app::Events<PointerEvent<ss::Deselect>>>()->send({{}, {}, mesh, ss::Deselect{}});
        }
        rig.application.update();
    }

    /// The geometries of scene `scene` whose meshes are all flagged; fails
    /// when a geometry's meshes disagree.
    std::set<std::size_t> flagged(std::size_t scene) {
        std::set<std::size_t> out;
        const auto& geometries = rig.visualization(scenes[scene]).geometries;
        for (std::size_t g = 0; g < geometries.size(); ++g) {
            std::size_t on = 0;
            const auto meshes = rig.children(geometries[g]);
            for (const app::Entity mesh : meshes) on += world().get<ss::ScenePickSelection>(mesh)->in_selection ? 1 : 0;
            // Geometry 3 has two meshes, so a count of 1 fails here while 0 or 2 passes. A
            // geometry without meshes counts 0 and is left out of the result.
            EXPECT_TRUE(on == 0 || on == meshes.size()) << "geometry " << g;
            if (on > 0) out.insert(g);
        }
        return out;
    }

    // Members are initialised in this order, so the model is ready before the constructor's body
    // spawns scenes from it.
    const rararerud_core::model::Model model = panel_model();
    visual::testing::VisualRig rig;
    std::vector<app::Entity> scenes;
};

/// Debug records of the mapping, for one test.
class MappingLog {
public:
    // The level belongs to the process-wide log controller, hence the destructor, which puts it at
    // info for the tests that follow. The capture member is built before this body runs.
    MappingLog() { vorrik_log::runtime::controller()->set_base_level(vorrik_log::Level::debug); }
    ~MappingLog() { vorrik_log::runtime::controller()->set_base_level(vorrik_log::Level::info); }
    // Compares whole messages, so an expected line must match to the last character. Records are
    // not cleared between clicks, and a match may come from any earlier step.
    bool has(const std::string& line) const {
        const auto lines = capture_.messages();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    std::vector<std::string> lines() const { return capture_.messages(); }

private:
    vorrik_log::testing::LogCapture capture_{ui::selection::kLogTarget};
};

TEST(SelectionSync, TreeClicksFlagTheMeshesOfBothScenesAndFillTheSelection) {
    // Shift defaults to false, so a row needs to name it just for the clicks that hold it.
    struct Click {
        SceneTreeItem item;
        bool shift = false;
    };
    // What a series of clicks must leave behind: the flagged geometries, the same in both scenes,
    // the inspector's items in order, and the tree's nodes in any order.
    struct Case {
        const char* what;
        std::vector<Click> clicks;
        std::set<std::size_t> flagged;
        std::vector<SelectionItem> items;
        std::vector<SceneTreeItem> tree;
    };
    // The rows rest on the panel model: link 0 has geometries 0 and 1, link 1 has 2, link 2 none,
    // link 3 has 3 and 4, and joint 2 moves link 3. In the row that deselects with Shift, link 1
    // flags 2, then geometry 5 is added and becomes the one item. Clicking 5 again removes that
    // item, and link 1 does not return to the inspector although the tree still holds it.
    const Case cases[] = {
        {"a link flags its geometries' meshes", {{SceneTreeItem::link(0)}}, {0, 1}, {LinkItem{0}}, {SceneTreeItem::link(0)}},
        {"A then B leaves only B", {{SceneTreeItem::link(0)}, {SceneTreeItem::link(3)}}, {3, 4}, {LinkItem{3}}, {SceneTreeItem::link(3)}},
        {"a geometry flags its own meshes only", {{SceneTreeItem::geom(3)}}, {3}, {GeomItem{3}}, {SceneTreeItem::geom(3)}},
        {"Shift keeps both flagged; the selection holds the last",
         {{SceneTreeItem::link(1)}, {SceneTreeItem::geom(5), true}},
         {2, 5},
         {GeomItem{5}},
         {SceneTreeItem::link(1), SceneTreeItem::geom(5)}},
        {"Shift again deselects one node only",
         {{SceneTreeItem::link(1)}, {SceneTreeItem::geom(5), true}, {SceneTreeItem::geom(5), true}},
         {2},
         {},
         {SceneTreeItem::link(1)}},
        {"a joint flags its link's meshes and leaves the selection alone",
         {{SceneTreeItem::geom(0)}, {SceneTreeItem::joint(2), true}},
         {0, 3, 4},
         {GeomItem{0}},
         {SceneTreeItem::geom(0), SceneTreeItem::joint(2)}},
        {"a link without geometries flags nothing", {{SceneTreeItem::link(2)}}, {}, {LinkItem{2}}, {SceneTreeItem::link(2)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Built anew for each row, so no flags or selections carry over.
        SelectionRig rig;
        for (const Click& click : c.clicks) rig.click(click.item, click.shift);
        EXPECT_EQ(rig.flagged(0), c.flagged);
        EXPECT_EQ(rig.flagged(1), c.flagged);
        EXPECT_EQ(rig.items(), c.items);
        // Equal size together with the lookups below makes this a comparison of sets without
        // regard to order.
        EXPECT_EQ(rig.tree().selection.size(), c.tree.size());
        for (const SceneTreeItem& item : c.tree) EXPECT_TRUE(rig.tree().selection.contains(item)) << fmt::format("{}", item);
    }
}

TEST(SelectionSync, APickSelectsItsMeshAndATreeDeselectOfItsGeometryEmptiesTheSelection) {
    SelectionRig rig;
    rig.click(SceneTreeItem::geom(5));
    const app::Entity mesh = rig.mesh_of(1, 5);
    rig.pick(mesh);
    // The pick replaces the geometry item that the tree click had put there, and the item names
    // the very mesh that was hit, here in the second scene.
    EXPECT_EQ(rig.items(), (std::vector<SelectionItem>{MeshItem{5, mesh}}));
    // The tree's own set is the tree's: a pick leaves it as it was.
    EXPECT_TRUE(rig.tree().selection.contains(SceneTreeItem::geom(5)));

    // The tree still holds geometry 5, so a click with Shift takes it out. The resulting deselect
    // must also remove the mesh item, although that came from a pick and not from the tree.
    rig.click(SceneTreeItem::geom(5), true);
    EXPECT_TRUE(rig.items().empty());
    EXPECT_TRUE(rig.flagged(0).empty());
    EXPECT_TRUE(rig.flagged(1).empty());
    EXPECT_TRUE(rig.tree().selection.empty());
}

TEST(SelectionSync, PicksReplaceTheSelectionAndDeselectsRemoveBothKindsOfTheirGeometry) {
    SelectionRig rig;
    const app::Entity a = rig.mesh_of(0, 3), b = rig.mesh_of(0, 4);
    rig.pick(a);
    rig.pick(b);
    EXPECT_EQ(rig.items(), (std::vector<SelectionItem>{MeshItem{4, b}}));
    // A deselect of another geometry's mesh keeps the item.
    rig.pick(a, false);
    EXPECT_EQ(rig.items(), (std::vector<SelectionItem>{MeshItem{4, b}}));
    // The item holds the mesh in scene 0 while this deselect names the one in scene 1, so items
    // are matched by geometry index and not by entity.
    rig.pick(rig.mesh_of(1, 4), false);
    EXPECT_TRUE(rig.items().empty());

    // Deselections of a frame come before its selections.
    auto& world = rig.world();
    // Sent directly because pick() runs a frame after each event. The select goes out first on
    // purpose: if events were handled in the order sent, the deselect would remove the item again.
    world.resource_mut<app::Events<PointerEvent<ss::Select>>>()->send({{}, {}, a, ss::Select{}});
    world.resource_mut<app::Events<PointerEvent<ss::Deselect>>>()->send({{}, {}, a, ss::Deselect{}});
    // An entity that shows no geometry is ignored.
    world.resource_mut<app::Events<PointerEvent<ss::Select>>>()->send({{}, {}, rig.scenes[0], ss::Select{}});
    rig.rig.application.update();
    EXPECT_EQ(rig.items(), (std::vector<SelectionItem>{MeshItem{3, a}}));
}

// A pick hits one mesh of a mesh file; the highlight covers its whole link.
TEST(SelectionSync, APickedMeshFlagsEveryMeshOfItsLinkAndADeselectClearsThemAll) {
    SelectionRig rig;
    // Geometry 3, drawn with two meshes, and the box 4 make the tip link.
    rig.pick(rig.mesh_of(0, 3));
    // The pick set the flag on one of the three meshes of the link in scene 0. The result needs
    // all three, and flagged() also checks that the two meshes of geometry 3 agree.
    EXPECT_EQ(rig.flagged(0), (std::set<std::size_t>{3, 4}));
    EXPECT_EQ(rig.flagged(1), (std::set<std::size_t>{3, 4}));
    // No deselect is sent for the tip link, so its flags stay and those of link 0 are added.
    rig.pick(rig.mesh_of(0, 0));
    EXPECT_EQ(rig.flagged(0), (std::set<std::size_t>{0, 1, 3, 4})) << "a second link, picked with Shift";
    // The link was picked through geometry 3 and is deselected through 4; either one has to clear
    // the whole link.
    rig.pick(rig.mesh_of(0, 4), false);
    EXPECT_EQ(rig.flagged(0), (std::set<std::size_t>{0, 1}));
    EXPECT_EQ(rig.flagged(1), (std::set<std::size_t>{0, 1}));
}

TEST(SelectionSync, TheMappingLogsWhatItUpdatedAndWhatItCouldNotFind) {
    SelectionRig rig;
    // Created after the rig, so messages from its setup are not captured, and before the first
    // click, whose messages are needed.
    const MappingLog log;
    rig.click(SceneTreeItem::link(2));
    for (std::size_t s = 0; s < 2; ++s) {
        const app::Entity link = rig.rig.visualization(rig.scenes[s]).links[2];
        EXPECT_TRUE(log.has(fmt::format("Link entity {} (index 2) has no geom children", link)));
    }
    // The summary is logged even when nothing was updated, once for the click and not once per
    // scene.
    EXPECT_TRUE(log.has("Updated 0 entities for Link(2) (selected: true)"));

    // A click without Shift first deselects link 2, which gives the "selected: false" line below.
    // Joint 1 moves that same link, so its empty geometry list is reported again, this time with
    // the joint's index.
    rig.click(SceneTreeItem::joint(1));
    const app::Entity hinge_link = rig.rig.visualization(rig.scenes[0]).links[2];
    EXPECT_TRUE(log.has(fmt::format("Link entity {} (from joint 1) has no geom children", hinge_link)));
    EXPECT_TRUE(log.has("Updated 0 entities for Link(2) (selected: false)"));

    // A joint the model does not have must be reported and still end in a summary with 0 entities.
    rig.click(SceneTreeItem::joint(99));
    EXPECT_TRUE(log.has("Joint 99 not found"));
    EXPECT_TRUE(log.has("Updated 0 entities for Joint(99) (selected: true)"));

    // The model's geometries run from 0 to 5, so 9 is missing from both scenes, and each scene
    // reports it by itself.
    rig.click(SceneTreeItem::geom(9));
    for (const app::Entity scene : rig.scenes) EXPECT_TRUE(log.has(fmt::format("Geom entity for index 9 not found in scene {}", scene)));

    rig.click(SceneTreeItem::joint(2));
    // Two scenes of the tip link's two geometries: three meshes each.
    EXPECT_TRUE(log.has("Updated 6 entities for Joint(2) (selected: true)"));
    // Taken from the second scene, and the geometry, link and scene named in the message must all
    // belong to it, so a mix-up between the two scenes would show.
    const auto& tip = rig.rig.visualization(rig.scenes[1]);
    const app::Entity geometry = tip.geometries[4];
    EXPECT_TRUE(log.has(fmt::format("Updated mesh entity {} of geom {} -> joint 2 -> link {} (scene {}), selected: true",
                                    rig.rig.children(geometry).front(), geometry, tip.links[3], rig.scenes[1])));
    rig.click(SceneTreeItem::geom(3));
    EXPECT_TRUE(log.has(fmt::format("Updated child mesh entity {} of geom 3 (scene {}), selected: true", rig.mesh_of(0, 3), rig.scenes[0])));
    // Two meshes in each of two scenes; the box on the same link is not counted, since a geometry
    // node covers just its own meshes.
    EXPECT_TRUE(log.has("Updated 4 entities for Geom(3) (selected: true)"));
}

TEST(SelectionSync, ANewSpawnClearsBothSelections) {
    SelectionRig rig;
    rig.click(SceneTreeItem::link(3));
    // Makes sure there is something to clear, as the checks below would otherwise pass without the
    // event doing anything.
    ASSERT_FALSE(rig.items().empty());
    // Triggered by hand, with no real spawn and no update after it, so both selections have to be
    // emptied while the event is being handled.
    rig.world().trigger(event::SceneSpawnedEvent{{0}, {rig.scenes[0]}});
    EXPECT_TRUE(rig.items().empty());
    EXPECT_TRUE(rig.tree().selection.empty());
}

}  // namespace
}  // namespace zirivirid::testing::panels
