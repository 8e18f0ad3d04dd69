// The scene tree panel: node labels, icons, order and options, the counts
// window, the low-level tree and the click rule of its selection.

#include "gui_frame.hpp"
#include "panel_fixture.hpp"

#include <zirivirid/ui/scene_tree.hpp>

#include <tarquen_editor/editor_style.hpp>
#include <tarquen_editor/style/fonts.hpp>
#include <tarquen_editor/style/icons.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace zirivirid::testing::panels {
namespace {


// The icons as drawn: the packaged font's stand-ins of the real code points.
const std::string kLeaf = tarquen_editor::style::gui_text("\U0001F539 ");
const std::string kParent = tarquen_editor::style::gui_text("\U0001F537 ");
// Joint and geometry icons have no trailing space, unlike the two link icons, so they are matched
// directly against the name. Alone in an absent list they rule out every joint or geometry row.
const std::string kJoint = tarquen_editor::style::gui_text("\U0001F517");
const std::string kGeom = tarquen_editor::style::gui_text("\U0001F536");

// Draws the tree over one sample model. The options live in the state each test passes in, while
// ImGui's memory of open nodes lives in `gui` and lasts from one draw to the next within a test.
class SceneTreePanel : public ::testing::Test {
protected:
    std::string draw(SceneTreeViewState& state) {
        return gui.run([&] {
            ImGui::SetNextWindowSize(ImVec2(400.0f, 580.0f));
            ImGui::Begin("tree");
            ui::scene_tree::draw_scene_tree(sim, state);
            ImGui::End();
        });
    }

    rararerud::rararerud::RarareRud sim = simulation_of(panel_model());
    GuiFrame gui;
};

// The link "a/b/c" reads in full with unique names and as "c" without. The unnamed fifth link
// reads "Link_4" or "Link-4", so each spelling also serves as the text that must be absent under
// the other setting.
TEST_F(SceneTreePanel, LabelsFollowTheNameOptionsIconsAndOrder) {
    struct Case {
        const char* what;
        bool unique_name, show_joints, show_geometries;
        // Rows expected in this order. The list may cover part of the tree: the last case starts
        // at the tip and leaves out what is drawn above it.
        std::vector<std::string> in_order;
        std::vector<std::string> absent;
    };
    // Numbers are indices into the whole model and do not restart at each link: the tip's
    // geometries are 3 and 4, and the next link's is 5. A name's last segment is used for joints
    // and geometries even with unique names, so "a/j" reads "j" and "frame/box" reads "box".
    const Case cases[] = {
        {"unique names: full link names, numbered unnamed link",
         true, false, false,
         {kParent + "a/b/c", kLeaf + "ball_link", kParent + "hinge_link", kLeaf + "tip", kLeaf + "Link_4"},
         {"Link-4", kJoint, kGeom}},
        {"short names: last path segment, hyphenated number",
         false, false, false,
         {kParent + "c", kLeaf + "ball_link", kParent + "hinge_link", kLeaf + "tip", kLeaf + "Link-4"},
         {"a/b/c", "Link_4"}},
        {"joints with names: their last segment",
         true, true, false,
         {kLeaf + "ball_link", kJoint + "ball", kParent + "hinge_link", kJoint + "hinge", kLeaf + "tip", kJoint + "j"},
         {"Joint-", "a/j", kGeom}},
        {"joints without unique names: numbered",
         false, true, false,
         {kJoint + "Joint-0", kJoint + "Joint-1", kJoint + "Joint-2"},
         {kJoint + "j", kGeom}},
        {"geometries: named ones by their last segment, an unnamed one numbered",
         true, false, true,
         {kParent + "a/b/c", kGeom + "box", kGeom + "Geom-1", kLeaf + "ball_link", kGeom + "upper", kParent + "hinge_link",
          kLeaf + "tip", kGeom + "mesh", kGeom + "box", kLeaf + "Link_4", kGeom + "box"},
         {kJoint, "frame/box"}},
        {"joints come before geometries, both before the child links",
         false, true, true,
         {kLeaf + "tip", kJoint + "Joint-2", kGeom + "Geom-3", kGeom + "Geom-4", kLeaf + "Link-4", kGeom + "Geom-5"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SceneTreeViewState state;
        // Children of a closed node are not drawn and write no text, so the rows below the roots
        // can be checked only with the nodes open.
        state.expand_all = true;
        state.unique_name = c.unique_name;
        state.show_joints = c.show_joints;
        state.show_geometries = c.show_geometries;
        const std::string text = draw(state);
        EXPECT_TRUE(in_order_of(text, c.in_order));
        for (const std::string& part : c.absent) EXPECT_EQ(text.find(part), std::string::npos) << part << " in\n" << text;
    }
}

/// Whether a vertex drawn by any window (the tree's rows are in a child
/// window) samples the atlas inside `glyph`.
bool drawn(const ImFontGlyph& glyph) {
    // A glyph's quad takes its texture coordinates from the glyph's own corners, so the comparison
    // includes the edges.
    return std::any_of(GImGui->Windows.begin(), GImGui->Windows.end(), [&](const ImGuiWindow* window) {
        const ImDrawList& list = *window->DrawList;
        return std::any_of(list.VtxBuffer.begin(), list.VtxBuffer.end(), [&](const ImDrawVert& v) {
            return v.uv.x >= glyph.U0 && v.uv.x <= glyph.U1 && v.uv.y >= glyph.V0 && v.uv.y <= glyph.V1;
        });
    });
}

// The logged text is the same whether or not the font has an icon, so this test looks at the drawn
// vertices instead.
TEST_F(SceneTreePanel, RowIconsAreDrawnFromTheIconFontNotAsTheMissingGlyph) {
    ImFont* font = tarquen_editor::style::install_fonts(*ImGui::GetIO().Fonts, tarquen_editor::EditorStyle{}).proportional;
    SceneTreeViewState state;
    state.expand_all = true;
    state.show_joints = true;
    state.show_geometries = true;
    gui.run([&] {
        ImGui::PushFont(font);
        ImGui::SetNextWindowSize(ImVec2(400.0f, 580.0f));
        ImGui::Begin("tree");
        ui::scene_tree::draw_scene_tree(sim, state);
        ImGui::End();
        ImGui::PopFont();
    });
    // The stand-ins of the joint, link, body and geometry icons.
    for (const ImWchar icon : {ImWchar(u'\uE005'), ImWchar(u'\uE006'), ImWchar(u'\uE007'), ImWchar(u'\uE008')}) {
        // The plain lookup would hand back the fallback glyph for a code point the font lacks, and
        // the check would then pass for the wrong picture.
        const ImFontGlyph* glyph = font->FindGlyphNoFallback(icon);
        ASSERT_NE(glyph, nullptr);
        EXPECT_TRUE(drawn(*glyph)) << std::hex << icon;
    }
    // No character of the panel, label or icon, fell back to the missing glyph.
    EXPECT_FALSE(drawn(*font->FallbackGlyph));
}

TEST_F(SceneTreePanel, NodesStartClosedExpandAllOpensThemAndTheyStayOpenAfterwards) {
    SceneTreeViewState state;
    const std::string closed = draw(state);
    // With default options only the two root links are listed, under their short names.
    EXPECT_TRUE(in_order(closed, {"Show Counts", "Low Level", "Unique Name", "Geometries", "Joints", "Expand All",
                                  kParent + "c", kLeaf + "Link-4"}));
    EXPECT_EQ(closed.find("ball_link"), std::string::npos) << closed;

    state.expand_all = true;
    EXPECT_NE(draw(state).find(kLeaf + "ball_link"), std::string::npos);
    // The nodes were opened in ImGui's own storage, so switching the option off must not close
    // them again.
    state.expand_all = false;
    const std::string after = draw(state);
    EXPECT_TRUE(in_order(after, {kParent + "c", kLeaf + "ball_link", kParent + "hinge_link", kLeaf + "tip"}));
}

TEST_F(SceneTreePanel, TheLowLevelTreeNamesLinksJointKindsAndColliderShapes) {
    SceneTreeViewState state;
    state.low_level = state.expand_all = state.show_joints = state.show_geometries = true;
    const std::string text = draw(state);
    // The expected rows come from the low-level scene itself, whose links and joints need not
    // match those of the named tree.
    const auto& low = sim.model()->components().get<rararerud_core::model::scene::LowPhyScene>();
    for (std::size_t link = 0; link < low.links.size(); ++link) {
        // The newline ends the label; without it "Link-1" would also be found inside "Link-10".
        EXPECT_NE(text.find(fmt::format("> Link-{}\n", link)), std::string::npos) << link << " in\n" << text;
        // A link without a joint holds kNoIndex, which must not be used to index the joint list.
        if (low.links[link].joint == rararerud_core::kNoIndex) continue;
        const std::uint64_t j = low.links[link].joint;
        EXPECT_NE(text.find(fmt::format("{}-{}", ui::scene_tree::joint_kind_name(low.joints.joints[j].kind), j)), std::string::npos)
            << j << " in\n" << text;
    }
    // The loop above takes its kind names from joint_kind_name, so a wrong name there would still
    // match. Here they are spelled out, together with the collider shapes.
    for (const char* expected : {"Hinge-", "R3-", "T3-", "Cuboid-", "Capsule-", "Sphere-", "ConvexHull-"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << " in\n" << text;
    // Neither the model's link names nor the icon of the named tree may show up in the low-level
    // one.
    EXPECT_EQ(text.find("ball_link"), std::string::npos);
    EXPECT_EQ(text.find(kLeaf), std::string::npos);
}

TEST_F(SceneTreePanel, TheCountsWindowCountsTheShownModelAndItsCloseButtonTurnsTheToggleOff) {
    SceneTreeViewState state;
    state.show_counts = true;
    const std::string counts = draw(state);
    EXPECT_TRUE(gui.shown("Counts"));
    // These agree with the label test: two roots, links up to Link-4, joints 0 to 2 and geometries
    // 0 to 5.
    EXPECT_TRUE(in_order(counts, {"Bodies: 2", "Links: 5", "FloatingBases: 1", "Joints: 3", "Geometries: 6"}));

    // The open counts window follows the toggle and now counts the low-level scene, with colliders
    // in place of geometries.
    state.low_level = true;
    const auto& low = sim.model()->components().get<rararerud_core::model::scene::LowPhyScene>();
    EXPECT_TRUE(in_order(draw(state), {fmt::format("Links: {}", low.links.size()), fmt::format("Joints: {}", low.joints.joints.size()),
                                       fmt::format("Colliders: {}", low.colliders.size())}));

    // The close button sits at the right end of the title bar.
    const ImGuiWindow* window = ImGui::FindWindowByName("Counts");
    ASSERT_NE(window, nullptr);
    // ImGui derives the close button's id from this string and the window's id; the same hash lets
    // the test recognise the button when it is hovered.
    const ImGuiID close = ImGui::GetIDWithSeed("#CLOSE", nullptr, window->ID);
    const auto frame = [&] {
        ImGui::Begin("tree");
        ui::scene_tree::draw_scene_tree(sim, state);
        ImGui::End();
    };
    std::optional<ImVec2> at;
    // Moves the released pointer left from the right edge in steps of 2 pixels, at half the title
    // bar's height, until ImGui reports the button as hovered. That way the test does not depend
    // on the theme's exact button position. `at` stays empty if the whole bar is crossed without a
    // hit.
    for (float x = window->Pos.x + window->Size.x; x > window->Pos.x && !at; x -= 2.0f) {
        const ImVec2 spot(x, window->Pos.y + window->TitleBarHeight() * 0.5f);
        gui.step(frame, spot, false);
        if (ImGui::GetCurrentContext()->HoveredId == close) at = spot;
    }
    ASSERT_TRUE(at.has_value());
    // ImGui's button acts on the release, so the press and the release take a frame each on the
    // same spot.
    gui.step(frame, *at, true);
    gui.step(frame, *at, false);
    EXPECT_FALSE(state.show_counts);
    // The window can still be drawn in the frame that handles the release; the next one has to
    // leave it out.
    draw(state);
    EXPECT_FALSE(gui.shown("Counts"));
}

TEST_F(SceneTreePanel, WithoutAModelItSaysSo) {
    SceneTreeViewState state;
    // A default-constructed simulation holds no model. The message then replaces the whole panel,
    // including the row of options.
    sim = rararerud::rararerud::RarareRud{};
    const std::string text = draw(state);
    EXPECT_NE(text.find("No scene loaded"), std::string::npos);
    EXPECT_EQ(text.find("Show Counts"), std::string::npos);
}

TEST(SceneTreeClicks, ShiftTogglesOneNodeAndAPlainClickLeavesOnlyTheClickedNode) {
    using Event = SceneTreeSelectionEvent;
    // `a` and `j` share the index 1 but differ in kind, so a selection that compared indices alone
    // would mix them up.
    const SceneTreeItem a = SceneTreeItem::link(1), b = SceneTreeItem::geom(3), j = SceneTreeItem::joint(1);
    struct Click {
        SceneTreeItem item;
        bool shift;
    };
    struct Case {
        const char* what;
        std::vector<Click> clicks;
        // The events of all clicks in a row, in order. For "A then B" the first click gives
        // selected(a); the second gives deselected(a) before selected(b). Clicking A twice repeats
        // its selected event with no deselect between.
        std::vector<Event> events;
        std::vector<SceneTreeItem> selected;
    };
    const Case cases[] = {
        {"A then B", {{a, false}, {b, false}}, {Event::selected(a), Event::deselected(a), Event::selected(b)}, {b}},
        {"A twice", {{a, false}, {a, false}}, {Event::selected(a), Event::selected(a)}, {a}},
        {"Shift adds B to A", {{a, false}, {b, true}}, {Event::selected(a), Event::selected(b)}, {a, b}},
        {"Shift removes a selected node only",
         {{a, false}, {b, true}, {a, true}},
         {Event::selected(a), Event::selected(b), Event::deselected(a)},
         {b}},
        {"a joint is a node like any other", {{j, false}, {b, true}, {j, true}}, {Event::selected(j), Event::selected(b), Event::deselected(j)}, {b}},
        {"a link and a geometry of one index are two nodes",
         {{SceneTreeItem::link(3), false}, {b, true}},
         {Event::selected(SceneTreeItem::link(3)), Event::selected(b)},
         {SceneTreeItem::link(3), b}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SceneTreeViewState state;
        for (const Click& click : c.clicks) {
            // The shift state is set before each click because handle_selection_click reads it to
            // choose between toggling and replacing.
            state.multi_select = click.shift;
            state.handle_selection_click(click.item);
        }
        EXPECT_EQ(state.pending_events, c.events);
        // Equal size and every expected item present together mean an equal set, whatever order
        // the selection keeps.
        EXPECT_EQ(state.selection.size(), c.selected.size());
        for (const SceneTreeItem& item : c.selected) EXPECT_TRUE(state.selection.contains(item)) << fmt::format("{}", item);
    }
    // A plain click after a Shift selection deselects every other node, each once.
    SceneTreeViewState state;
    state.multi_select = true;
    for (const SceneTreeItem& item : {a, b, j}) state.handle_selection_click(item);
    // Drops the three events that built the selection, so the count of 3 below covers the plain
    // click alone: two deselects and one select.
    state.pending_events.clear();
    state.multi_select = false;
    state.handle_selection_click(b);
    ASSERT_EQ(state.pending_events.size(), 3u);
    // Only the place of the select is fixed, at the end. The two deselects may come in either
    // order, so they are counted and not compared by position.
    EXPECT_EQ(state.pending_events.back(), Event::selected(b));
    EXPECT_EQ(std::count(state.pending_events.begin(), state.pending_events.end(), Event::deselected(a)), 1);
    EXPECT_EQ(std::count(state.pending_events.begin(), state.pending_events.end(), Event::deselected(j)), 1);
    EXPECT_EQ(state.selection.size(), 1u);
}

// The click test prints these texts on a failure; the kind in front keeps a link and a geometry of
// one index apart.
TEST(SceneTreeItems, PrintTheirCaseAndIndex) {
    EXPECT_EQ(fmt::format("{}", SceneTreeItem::link(3)), "Link(3)");
    EXPECT_EQ(fmt::format("{}", SceneTreeItem::joint(0)), "Joint(0)");
    EXPECT_EQ(fmt::format("{}", SceneTreeItem::geom(12)), "Geom(12)");
}

}  // namespace
}  // namespace zirivirid::testing::panels
