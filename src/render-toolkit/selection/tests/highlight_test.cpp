/*
 * Checks which material handle a highlightable box carries as it is hovered, selected and
 * deselected, driven by simulated cursor and button input. The typed suite runs the same steps for
 * the standard material and the extended PbrMaterial. Both plugins are installed, so a click
 * passes through picking and selection before the highlight swaps the handle.
 */
#include <test_support/render_toolkit/camera_rig.hpp>

#include <render_toolkit/scene_selection/scene_selection.hpp>
#include <render_toolkit/selection_highlight/selection_highlight.hpp>
#include <render_toolkit/shader/pbr.hpp>

#include <render_platform/render/material.hpp>
#include <render_platform/render/mesh.hpp>

#include <gtest/gtest.h>

namespace render_toolkit::selection_highlight {
namespace {

using namespace driver::testing;
using scene_selection::ScenePickSelection;

// A window camera at the origin and one box four units in front of it, both selectable and
// highlightable, with a known starting material of type T.
template <class T>
struct HighlightRig : CameraRig {
    HighlightRig() {
        app.add_plugins(DefaultSelectionHighlightPlugin{}, scene_selection::SceneSelectionPlugin{});
        world.init_resource<app::Assets<rr::Mesh>>();
        world.spawn(rr::Camera{}, perspective(), app::Transform{}, spawn::camera::WindowCamera{});
        T material;
        if constexpr (std::is_same_v<T, rr::StandardMaterial>) {
            material.base_color = Eigen::Vector4f(0.5f, 0.5f, 0.5f, 1);
        } else {
            material.base.base_color = Eigen::Vector4f(0.5f, 0.5f, 0.5f, 1);
            // A non-zero detail lets the test see whether the highlight replaces the extension or
            // merely the base colour.
            material.extension.detail = Eigen::Vector4f(2, 2, 1, 1);
        }
        initial = world.resource_mut<app::Assets<T>>()->add(material);
        box = world.spawn(rr::Mesh3d{world.resource_mut<app::Assets<rr::Mesh>>()->add(rr::Mesh::cuboid(1, 1, 1))},
                          app::Transform::from_xyz(0, 0, -4), rr::MeshMaterial3d<T>{initial}, Highlightable{}, ScenePickSelection{});
        // One frame lets the plugins take in the new box; the first test expects its
        // InitialHighlight right after construction.
        frame();
    }
    const app::Handle<T>& shown() const { return world.get<rr::MeshMaterial3d<T>>(box)->material; }
    // The cursor move, the press and the release each get their own frame, so the box is hovered
    // before the button goes down and the click follows a completed press.
    void click_at(double x, double y) {
        cursor(x, y);
        frame();
        press(kLeft);
        frame();
        release(kLeft);
        frame();
    }
    app::Handle<T> initial;
    app::Entity box;
};

template <class T>
class Highlight : public ::testing::Test {};
using Materials = ::testing::Types<rr::StandardMaterial, shader::PbrMaterial>;
TYPED_TEST_SUITE(Highlight, Materials);

TYPED_TEST(Highlight, SelectedTurnsGreenHoverLeavesItDeselectRestores) {
    HighlightRig<TypeParam> rig;
    ASSERT_NE(rig.world.template get<InitialHighlight<TypeParam>>(rig.box), nullptr);
    // Hovering with the default record changes nothing.
    rig.cursor(400, 300);
    rig.frames(2);
    EXPECT_EQ(rig.shown(), rig.initial);
    rig.click_at(400, 300);
    ASSERT_TRUE(rig.world.template get<ScenePickSelection>(rig.box)->in_selection);
    // The handle is resolved to the stored material, since a changed handle alone would not show
    // which colour it leads to.
    const TypeParam* shown = rig.world.template resource<app::Assets<TypeParam>>().get(rig.shown());
    ASSERT_NE(shown, nullptr);
    if constexpr (std::is_same_v<TypeParam, rr::StandardMaterial>) {
        EXPECT_EQ(shown->base_color, kSelectedColor);
    } else {
        EXPECT_EQ(shown->base.base_color, kSelectedColor);
        // The box started with a detail of (2, 2, 1, 1); zero here means that the whole material
        // was swapped.
        EXPECT_EQ(shown->extension.detail, Eigen::Vector4f::Zero());
        EXPECT_FALSE(shown->extension.detail_normal_map_texture.has_value());
    }
    // Has to be a copy: shown() returns a reference into the component, which would follow later
    // swaps and compare equal to itself.
    const app::Handle<TypeParam> green = rig.shown();
    // Leaving and hovering again keeps the selection's material.
    rig.cursor(10, 10);
    rig.frames(2);
    rig.cursor(400, 300);
    rig.frames(2);
    EXPECT_EQ(rig.shown(), green);
    // A press on empty space deselects; away from the box, the initial material is back.
    rig.cursor(10, 10);
    rig.frame();
    rig.press(kLeft);
    // No release follows, because the press alone deselects. The frame before it moved the hover
    // off the box, so the press meets empty space.
    rig.frame();
    EXPECT_FALSE(rig.world.template get<ScenePickSelection>(rig.box)->in_selection);
    EXPECT_EQ(rig.shown(), rig.initial);
}

TYPED_TEST(Highlight, OwnSelectedMaterialWinsOverTheGlobalOne) {
    HighlightRig<TypeParam> rig;
    const app::Handle<TypeParam> own = rig.world.template resource_mut<app::Assets<TypeParam>>()->add(TypeParam{});
    // Just the third entry is given, the material for the selected state; the other two stay
    // empty.
    rig.world.insert(rig.box, SelectionHighlight<TypeParam>{std::nullopt, std::nullopt, own});
    rig.click_at(400, 300);
    EXPECT_EQ(rig.shown(), own);
}

TEST(Highlight, AGlobalRecordWithoutSelectedLeavesTheInitialMaterial) {
    HighlightRig<rr::StandardMaterial> rig;
    // Clears the global selected material while selection itself goes on working: the flag is set,
    // but the box has nothing to switch to and keeps its handle.
    rig.world.resource_mut<GlobalSelectionHighlight<rr::StandardMaterial>>()->selected.reset();
    rig.click_at(400, 300);
    EXPECT_TRUE(rig.world.get<ScenePickSelection>(rig.box)->in_selection);
    EXPECT_EQ(rig.shown(), rig.initial);
}

}  // namespace
}  // namespace render_toolkit::selection_highlight
