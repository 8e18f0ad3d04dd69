// The editor GUI group: its members and what they register, and the two
// workspace layouts it offers.

#include "test_support/simulator/app_fixture.hpp"

#include <zirivirid/ui/gui_plugins.hpp>
#include <zirivirid/ui/scene_tree.hpp>
#include <zirivirid/ui/scenes.hpp>
#include <zirivirid/ui/selection_info.hpp>
#include <zirivirid/ui/viewer_layout.hpp>

#include <tarquen_editor/add_panel.hpp>
#include <tarquen_editor/editor_plugin.hpp>
#include <tarquen_editor/editor_toolbar.hpp>
#include <tarquen_editor/files/file_explorer_plugin.hpp>
#include <tarquen_editor/log/log_panel.hpp>
#include <tarquen_editor/view/registry.hpp>
#include <tarquen_editor/viewport_toolbar.hpp>

#include <render_platform/app/app.hpp>
#include <render_toolkit/ui/profiler/profiler_plugin.hpp>

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <variant>
#include <vector>

namespace zirivirid::testing {
namespace {

namespace editor = tarquen_editor;
using editor::layout::ViewerLayout;
using editor::layout::ViewerLayoutKind;

/// The tree as text: H[..], V[..], T[..] and leaves by title.
std::string shape(const ViewerLayout& layout) {
    return std::visit(
        [](const auto& node) -> std::string {
            using Node = std::decay_t<decltype(node)>;
            // The branch is chosen at compile time because a View has no children, and the loop
            // below would not compile for it.
            if constexpr (std::is_same_v<Node, ViewerLayoutKind::View>) {
                return node.declaration.title;
            } else {
                // The last case stands for the one container kind left, the vertical one.
                std::string out = std::is_same_v<Node, ViewerLayoutKind::Tabs>         ? "T["
                                  : std::is_same_v<Node, ViewerLayoutKind::Horizontal> ? "H["
                                                                                      : "V[";
                // Recurses into each child and puts a comma before all but the first. A row
                // holding one column with the viewport above a log tab reads
                // H[V[Viewport,T[Log]]].
                for (std::size_t i = 0; i < node.children.size(); ++i) out += (i ? "," : "") + shape(node.children[i]);
                return out + "]";
            }
        },
        layout.root->node);
}

/// Every node's options below the root, and the leaves' declarations in
/// tree order.
void walk(const ViewerLayout& layout, std::vector<const editor::layout::ViewDeclaration*>& leaves,
          std::vector<bool>& inner_flags) {
    // declaration() is null for containers, so a leaf ends the recursion here. Leaves are
    // collected depth first, from the first child to the last.
    if (const editor::layout::ViewDeclaration* leaf = layout.root->declaration()) {
        leaves.push_back(leaf);
        return;
    }
    std::visit(
        [&](const auto& node) {
            // Views were handled above, but the visitor is still instantiated for them and needs
            // this guard to compile.
            if constexpr (!std::is_same_v<std::decay_t<decltype(node)>, ViewerLayoutKind::View>) {
                for (const ViewerLayout& child : node.children) {
                    // Records the flag of each child, leaves included, before going down into it.
                    // The flag of the layout first passed in is never recorded, so tests check the
                    // root on their own.
                    inner_flags.push_back(child.options.arrange_camera_viewports);
                    walk(child, leaves, inner_flags);
                }
            }
        },
        layout.root->node);
}

// identities and ids run in parallel, one entry for each leaf in tree order. inner_flags also
// counts the containers below the root, so its indices do not match the other two.
struct Leaves {
    std::vector<std::string> identities;
    std::vector<editor::view::ViewId> ids;
    std::vector<bool> inner_flags;
};

Leaves leaves_of(const ViewerLayout& layout) {
    // These pointers look into the layout. The result takes copies of what they show, so it can
    // outlive the layout, as it does when a temporary is passed.
    std::vector<const editor::layout::ViewDeclaration*> leaves;
    Leaves out;
    walk(layout, leaves, out.inner_flags);
    for (const editor::layout::ViewDeclaration* leaf : leaves) {
        out.identities.emplace_back(leaf->identity.text());
        out.ids.push_back(leaf->id);
        // The viewport's own builder gives it its components.
        if (leaf->identity.text() != "builtin::viewport") {
            EXPECT_TRUE(leaf->components.empty()) << leaf->title;
        }
    }
    return out;
}

/// The leaves' ids ascend in `made` order (identities), the viewport last.
void expect_ids_in_order(const Leaves& leaves, const std::vector<std::string>& made) {
    // The extra one is the viewport, which made does not list. A failed assertion returns from
    // this helper only; the calling test goes on.
    ASSERT_EQ(leaves.identities.size(), made.size() + 1);
    std::vector<editor::view::ViewId> by_making;
    // Looks up the id of each identity in the expected making order. A missing identity makes the
    // list too short and a repeated one too long.
    for (const std::string& identity : made) {
        for (std::size_t i = 0; i < leaves.identities.size(); ++i) {
            if (leaves.identities[i] == identity) by_making.push_back(leaves.ids[i]);
        }
    }
    for (std::size_t i = 0; i < leaves.identities.size(); ++i) {
        if (leaves.identities[i] == "builtin::viewport") by_making.push_back(leaves.ids[i]);
    }
    ASSERT_EQ(by_making.size(), made.size() + 1) << "each identity once, and one viewport";
    // Comparing neighbours is enough to prove that the whole list ascends. The message names the
    // earlier view of the failing pair.
    for (std::size_t i = 1; i < by_making.size(); ++i) EXPECT_LT(by_making[i - 1], by_making[i]) << made[i - 1];
}

TEST(ViewerLayouts, TheSkeletonLeavesOutWhatItIsNotGiven) {
    // Each call makes a new view with an id of its own, so one panel type can fill several places.
    const auto leaf = [] { return editor::layout::new_view<editor::log::LogPanel>(); };
    struct Case {
        std::vector<ViewerLayout> bottom, right;
        std::string shape;
    };
    std::vector<Case> cases;
    cases.push_back({{}, {}, "H[V[Viewport]]"});
    cases.push_back({{leaf()}, {}, "H[V[Viewport,T[Log]]]"});
    cases.push_back({{}, {leaf(), leaf()}, "H[V[Viewport],V[Log,Log]]"});
    cases.push_back({{leaf(), leaf()}, {leaf()}, "H[V[Viewport,T[Log,Log]],V[Log]]"});
    // Not const, because the view lists are moved out of the case. Its shape string is untouched
    // and stays usable afterwards.
    for (Case& c : cases) {
        SCOPED_TRACE(c.shape);
        // Bottom views become tabs under the viewport and right views a second column. An empty
        // list leaves out its container too: without bottom views there is no T[], and without
        // right views no second V[].
        const ViewerLayout layout = ui::build_viewer_layout(std::move(c.bottom), std::move(c.right));
        EXPECT_EQ(shape(layout), c.shape);
        EXPECT_FALSE(layout.options.arrange_camera_viewports) << "callers set the flag";
        const Leaves leaves = leaves_of(layout);
        // Here ids[0] is the viewport's, since it is the first leaf in the tree. All others must
        // have smaller ids, as they were made before it.
        for (std::size_t i = 0; i < leaves.ids.size(); ++i) {
            if (leaves.identities[i] == "builtin::viewport") continue;
            EXPECT_LT(leaves.ids[i], leaves.ids[0]) << "the viewport is made last";
        }
    }
}

TEST(ViewerLayouts, BuiltInDefaultAndInteractiveTrees) {
    struct Case {
        ViewerLayout layout;
        std::string shape;
        std::vector<std::string> made;
    };
    // Each list of identities is the tree read from left to right without the viewport. Moving a
    // panel in a layout therefore changes both the shape and this list.
    const Case cases[] = {
        {ui::default_viewer_layout(), "H[V[Viewport,T[Log]],V[T[Joint,Sensors],Actuator,T[Dof,Metrics]]]",
         {"builtin::log", "vorrik::joint", "vorrik::sensors", "vorrik::actuator", "vorrik::dof", "vorrik::metrics"}},
        {ui::interactive_viewer_layout(),
         "H[V[Viewport,T[Log,Files]],V[T[Joint,Selection,Scene Hierarchy,Dof,Sensors,Contacts],"
         "T[Actuator,Scenes,Gizmos,Simulation Flags,Statistics,Metrics]]]",
         {"builtin::log", "vorrik::files", "vorrik::joint", "vorrik::selection", "vorrik::scene_tree", "vorrik::dof",
          "vorrik::sensors", "vorrik::contacts", "vorrik::actuator", "vorrik::scenes", "vorrik::gizmos",
          "vorrik::simulation_flags", "vorrik::statistics", "vorrik::metrics"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shape);
        EXPECT_EQ(shape(c.layout), c.shape);
        // The skeleton leaves this flag off; the two finished layouts turn it on at the root and
        // nowhere below.
        EXPECT_TRUE(c.layout.options.arrange_camera_viewports);
        const Leaves leaves = leaves_of(c.layout);
        for (const bool flag : leaves.inner_flags) EXPECT_FALSE(flag) << "inner nodes keep the flag off";
        expect_ids_in_order(leaves, c.made);
    }
    // The 14 listed views plus the viewport.
    EXPECT_EQ(leaves_of(ui::interactive_viewer_layout()).ids.size(), 15u);
}

/// Which of the group's eight members are in `app`, in their order.
std::vector<bool> gui_members_added(const rp::App& app) {
    // The slots are positions the group test depends on: 0 is the editor shell, 5 the log, 6 the
    // profiler and 7 the file explorer. Changing the order here means changing every expected list
    // there.
    return {app.is_plugin_added<editor::TarquenEditorPlugin>(),
            app.is_plugin_added<ui::selection_info::SelectionInfoPlugin>(),
            app.is_plugin_added<ui::EditorRegisterPlugin>(),
            app.is_plugin_added<ui::SceneGuiPlugin>(),
            app.is_plugin_added<ui::scene_tree::SceneTreePlugin>(),
            app.is_plugin_added<editor::log::CustomLogPlugin>(),
            app.is_plugin_added<render_toolkit::ui::profiler::UiProfilerPlugin>(),
            app.is_plugin_added<editor::files::FileExplorerPlugin>()};
}

// A different N makes a different type, so several probes can stand in one plugin group.
template <int N>
using MemberProbe = BuildProbe<N, gui_members_added>;

// Puts a probe behind each member. While the group is built, each probe notes which members the
// app has so far, and the growing lists reveal the order.
TEST(MultibodyGuiPlugins, SevenOrEightMembersInTheirOrder) {
    for (const bool profiler : {false, true}) {
        SCOPED_TRACE(profiler);
        ui::MultibodyGuiPlugins group;
        group.profiler = profiler;
        rp::PluginGroupBuilder builder = group.build();
        // Counted before anything is disabled or added, so this is the size of the group as
        // delivered.
        EXPECT_EQ(builder.size(), profiler ? 8u : 7u);
        EXPECT_EQ(builder.contains<render_toolkit::ui::profiler::UiProfilerPlugin>(), profiler);
        // The shell and the profiler need a window: their places are checked
        // by what the probes beside them see.
        builder.disable<editor::TarquenEditorPlugin>();
        if (profiler) builder.disable<render_toolkit::ui::profiler::UiProfilerPlugin>();
        std::vector<bool> after_editor, after_selection, after_register, after_scene, after_tree, after_log, after_profiler,
            after_files;
        builder.add_after<editor::TarquenEditorPlugin>(MemberProbe<0>(&after_editor));
        builder.add_after<ui::selection_info::SelectionInfoPlugin>(MemberProbe<1>(&after_selection));
        builder.add_after<ui::EditorRegisterPlugin>(MemberProbe<2>(&after_register));
        builder.add_after<ui::SceneGuiPlugin>(MemberProbe<3>(&after_scene));
        builder.add_after<ui::scene_tree::SceneTreePlugin>(MemberProbe<4>(&after_tree));
        builder.add_after<editor::log::CustomLogPlugin>(MemberProbe<5>(&after_log));
        // The number only keeps the probe types apart and says nothing about position: this probe
        // has 7 but runs before the one with 6.
        if (profiler) builder.add_after<render_toolkit::ui::profiler::UiProfilerPlugin>(MemberProbe<7>(&after_profiler));
        builder.add_after<editor::files::FileExplorerPlugin>(MemberProbe<6>(&after_files));
        rp::App app;
        // Builds the plugins in group order, which fills the vectors; they are empty until then.
        builder.finish(app);
        // Nothing is present yet: the shell is disabled, and no later member may have been built.
        // From here each list gains exactly one member.
        EXPECT_EQ(after_editor, (std::vector<bool>{false, false, false, false, false, false, false, false}));
        EXPECT_EQ(after_selection, (std::vector<bool>{false, true, false, false, false, false, false, false}));
        EXPECT_EQ(after_register, (std::vector<bool>{false, true, true, false, false, false, false, false}));
        EXPECT_EQ(after_scene, (std::vector<bool>{false, true, true, true, false, false, false, false}));
        EXPECT_EQ(after_tree, (std::vector<bool>{false, true, true, true, true, false, false, false}));
        EXPECT_EQ(after_log, (std::vector<bool>{false, true, true, true, true, true, false, false}));
        if (profiler) {
            // The disabled profiler adds nothing, so its probe must see the same as the one after
            // the log. The file explorer's slot is still false, which puts the profiler before it.
            EXPECT_EQ(after_profiler, after_log) << "between the log and the files";
        }
        // The profiler's slot is false in both runs, once because it is not in the group and once
        // because it is disabled.
        EXPECT_EQ(after_files, (std::vector<bool>{false, true, true, true, true, true, false, true}));
    }
}

// Only the shell is disabled here, so what the registries hold comes from the other members and
// needs no window.
TEST(MultibodyGuiPlugins, MembersRegisterThePanelsToolbarItemsAndKeyframes) {
    ui::MultibodyGuiPlugins group;
    rp::PluginGroupBuilder builder = group.build();
    builder.disable<editor::TarquenEditorPlugin>();
    rp::App app;
    builder.finish(app);
    const rp::World& world = app.world();
    std::vector<std::string> labels;
    for (const auto& entry : world.resource<editor::add_panel::AddPanelRegistry>().items) labels.push_back(entry.label);
    // Compared as a vector, so the order of the entries is fixed as well as their names. A new
    // panel has to be added here at its place.
    EXPECT_EQ(labels, (std::vector<std::string>{"Selection", "Scenes", "Joint", "Actuator", "Sensors", "Dof", "Gizmos",
                                                "Simulation Flags", "Statistics", "Metrics", "Contacts", "Files",
                                                "Scene Hierarchy", "Log"}));
    const auto& views = world.resource<editor::view::ViewRegistry>();
    // Only presence is checked for the views, so further ones or another order would pass.
    for (const char* identity : {"vorrik::selection", "vorrik::scenes", "vorrik::joint", "vorrik::actuator", "vorrik::sensors",
                                 "vorrik::dof", "vorrik::gizmos", "vorrik::simulation_flags", "vorrik::statistics",
                                 "vorrik::metrics", "vorrik::contacts", "vorrik::files", "vorrik::scene_tree", "builtin::log"}) {
        EXPECT_TRUE(views.contains(identity)) << identity;
    }
    std::vector<std::string> items;
    for (const auto& item : world.resource<editor::viewport::ViewportToolbarRegistry>().items) items.emplace_back(item->id());
    // Order counts here too, as in the panel list.
    EXPECT_EQ(items, (std::vector<std::string>{"camera.select", "display.mode", "image.scale", "window.scale"}));
    const auto& toolbar = world.resource<editor::toolbar::EditorToolbarRegistry>();
    EXPECT_TRUE(toolbar.contains("scene_controls"));
    EXPECT_TRUE(world.contains_resource<ui::scenes::KeyframeConfig>());
}

}  // namespace
}  // namespace zirivirid::testing
