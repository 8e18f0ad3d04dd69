// The selection inspector's texts for links, geometries and picked meshes,
// and the asset names it shows.

#include "gui_frame.hpp"
#include "panel_fixture.hpp"
#include "visual_fixture.hpp"

#include <zirivirid/ui/selection.hpp>
#include <zirivirid/ui/selection_info.hpp>

#include <rararerud_hl/model/apparent.hpp>
#include <render_platform/render/material.hpp>
#include <render_platform/render/mesh.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zirivirid::testing::panels {
namespace {

namespace app = render_platform::app;
namespace rr = render_platform::render;
using ui::selection_info::AssetsHandleKeyEvent;
using ui::selection_info::AssetsInfoMap;

/// A world sphere without a link, beside the panel model's links.
rararerud_core::model::Model loose_sphere() {
    // Starts from a world with no links, so the sphere pushed next is the one geometry, at index
    // 0, and has no link to be shown with.
    auto world = scene::world_of({});
    world.hierarchy.geoms.push_back(named(ShapeType::Sphere, {0.3f, 0, 0}, "loose"));
    return io::render::testing::compile(std::move(world));
}

// Draws the inspector into an ImGui frame and returns its text. GoogleTest builds a new fixture
// for each test, so a test may edit or replace the model in the world without affecting the next
// one.
class SelectionInspector : public ::testing::Test {
protected:
    SelectionInspector() {
        rig.application.add_plugins(ui::selection_info::SelectionInfoPlugin());
        rig.world().insert_resource(simulation_of(panel_model()));
    }

    /// The panel with `items`; `open_renderable` opens every item's "Renderable Info" first.
    std::string draw(std::vector<SelectionItem> items, bool open_renderable = true) {
        rig.world().resource_mut<SelectionState>()->items = std::move(items);
        // Counted from the resource because the parameter has just been moved from.
        const std::size_t count = rig.world().resource<SelectionState>().items.size();
        return gui.run([&] {
            ImGui::SetNextWindowSize(ImVec2(500.0f, 580.0f));
            ImGui::Begin("selection");
            // ImGui keeps a header's open state in the window's storage under its ID. Pushing the
            // item's index must give the same ID as the panel uses, or the header stays closed and
            // the details are missing from the text. Nothing here sets the state back to 0, so a
            // check of the closed header belongs before the first draw that opens it.
            for (std::size_t i = 0; open_renderable && i < count; ++i) {
                ImGui::PushID(static_cast<int>(i));
                ImGui::GetStateStorage()->SetInt(ImGui::GetID("Renderable Info"), 1);
                ImGui::PopID();
            }
            ui::selection_info::draw_selection_info(rig.world());
            ImGui::End();
        });
    }

    visual::testing::VisualRig rig;
    GuiFrame gui;
};

TEST_F(SelectionInspector, ALinkShowsItsIndexNameParentAndMassProperties) {
    // The texts must follow one another in this order, but others may lie between them; later
    // checks here start at "Name" and skip the index. The nine inertia values are the 3 by 3
    // matrix row by row, with 0.5, 0.4 and 0.3 on its diagonal.
    const std::string text = draw({LinkItem{1}});
    EXPECT_TRUE(in_order(text, {"Selected (1)", "type: Link", "Link", "Index", "1", "Name", "ball_link", "Parent", "0", "Mass", "2.000",
                                "CoM", "[0.000, 0.000, 0.000]", "Inertia", "0.500000", "0.000000", "0.000000", "0.000000",
                                "0.400000", "0.000000", "0.000000", "0.000000", "0.300000"}));
    // The centre of mass the inertia record holds, in three decimals.
    EXPECT_TRUE(in_order(draw({LinkItem{3}}), {"Name", "tip", "Parent", "2", "Mass", "1.000", "CoM", "[0.100, -0.200, 0.300]"}));
    // No name and no parent.
    EXPECT_TRUE(in_order(draw({LinkItem{4}}), {"Index", "4", "Name", "None", "Parent", "None", "Mass"}));
}

TEST_F(SelectionInspector, InertiaEntriesHaveSixDecimalsRightAlignedInEightCharacters) {
    const struct {
        float value;
        const char* shown;
    } cases[] = {{0.5f, "0.500000"}, {0.0f, "0.000000"}, {-0.25f, "-0.250000"}, {12.5f, "12.500000"}};
    for (const auto& c : cases) {
        // Edits the model in place between draws, so the panel has to read the inertia anew at
        // each draw and not keep a text from an earlier one.
        auto& inertias = rig.world()
                             .resource_mut<rararerud::rararerud::RarareRud>()
                             .bypass_change_detection()
                             .model_mut()
                             ->components_mut()
                             .get_mut<rararerud_hl::model::link::ApparentLinkInertias>();
        // Six numbers stand for the symmetric matrix: the first row, then the rest of the second,
        // then the last entry. The fourth, 1, is therefore shown fifth, after the mirrored 0 that
        // opens the second row.
        inertias.inertias.at(1).rotational.values = {c.value, 0, 0, 1, 0, 1};
        const std::string text = draw({LinkItem{1}});
        EXPECT_TRUE(in_order(text, {"Inertia", c.shown, "0.000000", "0.000000", "0.000000", "1.000000"})) << c.value;
    }
}

TEST_F(SelectionInspector, AGeometryShowsItsShapeMaskAndColliders) {
    const auto& model = *rig.world().resource<rararerud::rararerud::RarareRud>().model();
    const auto& apparent = model.components().get<rararerud_hl::model::apparent::ApparentModel>();
    const auto& low = model.components().get<rararerud_core::model::scene::LowPhyScene>();
    // Colliders are numbered apart from geometries, so the expected index is looked up in the
    // model rather than assumed to be 2.
    const std::uint64_t collider = apparent.geom_low_maps.at(2).first_collider;
    const std::string text = draw({GeomItem{2}});
    EXPECT_TRUE(in_order(text, {"Selected (1)", "type: Geom", "Geometry", "Index", "2", "Name", "upper", "Shape", "Capsule",
                                "CollisionMask", "group: 00000000000000000000000000000001", "collide_with: 00000000000000000000000000000001",
                                "Colliders", "Index", fmt::format("{}", collider), "Shape", low.colliders.at(collider).shape.debug_text()}));
    EXPECT_EQ(text.find("Empty"), std::string::npos);
    EXPECT_EQ(text.find("type: Link"), std::string::npos);

    // A geometry that produced no collider.
    rig.world()
        .resource_mut<rararerud::rararerud::RarareRud>()
        .bypass_change_detection()
        .model_mut()
        ->components_mut()
        .get_mut<rararerud_hl::model::apparent::ApparentModel>()
        .geom_low_maps.at(1)
        .collider_count = 0;
    // Just the count was set to 0 while the first collider's index was left in place, so the panel
    // has to go by the count to show "Empty".
    EXPECT_TRUE(in_order(draw({GeomItem{1}}), {"Geometry", "Index", "1", "Name", "None", "Shape", "Sphere", "Colliders", "Empty"}));
}

TEST_F(SelectionInspector, APickedMeshWithoutALinkShowsItsAssetsGeometryAndCollidersOnly) {
    // Replaces the panel model that the fixture's constructor inserted. The item's geometry index
    // 0 is looked up in this simulation while the mesh entity comes from the scene spawned below,
    // so both must be built from the same model.
    rig.world().insert_resource(simulation_of(loose_sphere()));
    const auto model = loose_sphere();
    // The list gives the number of meshes for each geometry, here one for the sphere, and the last
    // argument the number of scenes.
    const auto scenes = rig.spawn(model, rig.assets_with({1}), 1);
    const app::Entity mesh = rig.children(rig.visualization(scenes[0]).geometries[0]).front();
    const auto* material = rig.world().get<rr::MeshMaterial3d<rr::StandardMaterial>>(mesh);
    // Stops the test here, because the pointer is dereferenced below to get the material's ID.
    ASSERT_NE(material, nullptr);

    // The renderable details start closed.
    std::string text = draw({MeshItem{0, mesh}}, false);
    EXPECT_TRUE(in_order(text, {"type: Mesh", "Renderable Info", "Geometry"}));
    EXPECT_EQ(text.find("Entity:"), std::string::npos);

    // Before any names arrive, both lines show their placeholder.
    text = draw({MeshItem{0, mesh}});
    EXPECT_TRUE(in_order(text, {"type: Mesh", "Renderable Info", fmt::format("Entity: {}", mesh), "Material: {}", "Mesh: {}", "Geometry",
                                "loose", "Colliders"}));

    AssetsHandleKeyEvent names;
    // Names are keyed by the untyped asset ID, so the key must come from the very handle the mesh
    // entity carries.
    names.materials.emplace(material->material.id().untyped(), "brass");
    names.meshes.emplace(rig.world().get<rr::Mesh3d>(mesh)->mesh.id().untyped(), "7");
    // Takes effect at once: the next draw shows the names without an application update in
    // between.
    rig.world().trigger(std::move(names));
    text = draw({MeshItem{0, mesh}});
    EXPECT_TRUE(in_order(text, {"Renderable Info", "Material: \"brass\"", "Mesh: \"7\"", "Geometry", "Colliders"}));
    // The sphere belongs to no link, so not even a heading for one may appear.
    EXPECT_EQ(text.find("Link"), std::string::npos) << text;

    // Each spawn replaces the names.
    rig.world().trigger(AssetsHandleKeyEvent{});
    // An event with empty maps has to clear the earlier names. If it were merged into them,
    // "brass" would still be shown.
    EXPECT_TRUE(rig.world().resource<AssetsInfoMap>().material_names.empty());
    EXPECT_NE(draw({MeshItem{0, mesh}}).find("Material: {}"), std::string::npos);
}

TEST_F(SelectionInspector, APickedMeshOfALinkShowsTheLinkAfterTheGeometry) {
    const auto model = panel_model();
    const auto scenes = rig.spawn(model, rig.assets_with({1, 1, 1, 1, 1, 1}), 1);
    // Geometry 4 is the box "tip/box" on link 3, "tip". The item carries just the geometry's index
    // and the mesh, so the panel has to find the link through the model.
    const app::Entity mesh = rig.children(rig.visualization(scenes[0]).geometries[4]).front();
    EXPECT_TRUE(in_order(draw({MeshItem{4, mesh}}), {"type: Mesh", "Renderable Info", "Geometry", "tip/box", "Colliders", "Link", "Name", "tip"}));
}

TEST_F(SelectionInspector, AnEmptySelectionShowsTheCountOnly) {
    // With no items the loop in draw() opens nothing, and the count line is still expected.
    const std::string text = draw({});
    EXPECT_NE(text.find("Selected (0)"), std::string::npos);
    EXPECT_EQ(text.find("type:"), std::string::npos);
    // Several items each get their sections, in list order.
    EXPECT_TRUE(in_order(draw({GeomItem{0}, LinkItem{3}}), {"Selected (2)", "type: Geom", "frame/box", "type: Link", "tip"}));
}

TEST_F(SelectionInspector, WithoutAModelOnlyTheTypeLabelsAndTheRenderableInfoAreShown) {
    // Puts a simulation without a model in place of the fixture's, so indices 1 and 2 have nothing
    // to be looked up in.
    rig.world().insert_resource(rararerud::rararerud::RarareRud{});
    // The newly spawned entity has neither material nor mesh, so both lines fall back to their
    // placeholder.
    const std::string text = draw({LinkItem{1}, GeomItem{2}, MeshItem{2, rig.world().spawn()}});
    EXPECT_TRUE(in_order(text, {"Selected (3)", "type: Link", "type: Geom", "type: Mesh", "Renderable Info", "Material: {}", "Mesh: {}"}));
    // "Link" cannot be in this list, since the label "type: Link" contains it; "type: Geom" does
    // not contain "Geometry".
    for (const char* absent : {"Index", "Geometry", "Colliders"}) EXPECT_EQ(text.find(absent), std::string::npos) << absent;
}

}  // namespace
}  // namespace zirivirid::testing::panels
