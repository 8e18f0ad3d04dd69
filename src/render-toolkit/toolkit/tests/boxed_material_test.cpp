/*
 * Tests materials held behind the `CommonMaterial` interface, whose concrete type is known only at
 * run time. A material is boxed, optionally edited or cloned through the common interface, then
 * given to the asset server, which yields a type-erased handle that can be attached to entities.
 * The tests follow that path for a plain `StandardMaterial` and for the extended `PbrMaterial`,
 * and check that each ends up in the store and component of its own type. Stores are inspected
 * after an application update.
 */
#include <render_toolkit/shader/boxed_material.hpp>
#include <render_toolkit/shader/pbr.hpp>

#include <render_platform/app/app.hpp>
#include <render_platform/app/asset_plugin.hpp>

#include <gtest/gtest.h>

#include <memory>

namespace render_toolkit::shader {
namespace {

using render_platform::app::App;
using render_platform::app::AssetServer;
using render_platform::app::Assets;
using render_platform::app::Entity;
using render_platform::render::MeshMaterial3d;
using render_platform::render::StandardMaterial;

/// An application with the stores of both material types.
struct MaterialRig {
    // The plugins are added first; the `StandardMaterial` store is then set up explicitly, since
    // the tests look up both kinds.
    MaterialRig() {
        app.add_plugins(render_platform::app::AssetPlugin(), PbrShaderPlugin());
        render_platform::app::init_asset<StandardMaterial>(app);
    }
    const AssetServer& server() { return app.world().resource<AssetServer>(); }
    template <class M>
    const M* stored(const BoxedMaterialHandle& handle) {
        // The handle carries an id without a static type. Its type key is compared with `M` before
        // the raw value is rebuilt as a typed id, because the raw value alone does not say which
        // store it belongs to.
        const auto& id = handle.id();
        // `EXPECT_EQ` is used in a function that returns a value, where the `ASSERT` forms do not
        // compile, so the lookup still runs after a mismatch.
        EXPECT_EQ(id.type, vorrik_utils::type_key<M>());
        const auto typed = std::visit([](const auto& raw) { return render_platform::app::AssetId<M>(raw); }, id.value);
        return app.world().resource<Assets<M>>().get(typed);
    }
    template <class M>
    const M* material_of(Entity entity) {
        // A null result can mean either that the entity has no component for `M` or that the store
        // has no such asset.
        const auto* component = app.world().get<MeshMaterial3d<M>>(entity);
        return component == nullptr ? nullptr : app.world().resource<Assets<M>>().get(component->material);
    }
    App app;
};

// Sets values in both the base and the extension, so a copy that loses either half is noticed.
// Roughness is left at its default, which the cloning test relies on.
PbrMaterial detailed() {
    PbrMaterial material;
    material.base.base_color = Eigen::Vector4f(0.1f, 0.2f, 0.3f, 1.0f);
    material.extension.detail = Eigen::Vector4f(4.0f, 4.0f, 0.5f, 1.0f);
    return material;
}

TEST(BoxedMaterial, BothKindsLandInTheirOwnStores) {
    MaterialRig rig;
    std::vector<std::unique_ptr<CommonMaterial>> boxes;
    boxes.push_back(box_common_material(detailed()));
    boxes.push_back(box_common_material(StandardMaterial{}));
    std::vector<std::unique_ptr<BoxedMaterialHandle>> handles;
    // Adding consumes the box, so `boxes` holds only null pointers after this loop; the handles
    // keep the same order as the materials.
    for (auto& box : boxes) handles.push_back(add_boxed_material(rig.server(), std::move(box)));
    rig.app.update();
    EXPECT_NE(handles[0]->id().type, handles[1]->id().type);
    ASSERT_NE(rig.stored<PbrMaterial>(*handles[0]), nullptr);
    ASSERT_NE(rig.stored<StandardMaterial>(*handles[1]), nullptr);
    // One asset in each store shows that the extended material was not also added as a standard
    // one through its base.
    EXPECT_EQ(rig.app.world().resource<Assets<PbrMaterial>>().len(), 1u);
    EXPECT_EQ(rig.app.world().resource<Assets<StandardMaterial>>().len(), 1u);
    // Until the extension is drawn, the renderer draws the extended material's base.
    ASSERT_NE(rig.app.world().get_resource<render_platform::render::BaseMaterialDraws>(), nullptr);
    EXPECT_EQ(rig.app.world().resource<render_platform::render::BaseMaterialDraws>().gatherers.size(), 1u);
}

TEST(BoxedMaterial, CommonFieldsOfTheExtendedMaterialAreItsBase) {
    std::unique_ptr<CommonMaterial> box = box_common_material(detailed());
    // The setters return references, so these writes go straight into the boxed material and are
    // read back below through the concrete type.
    box->color_mut() = Eigen::Vector4f(1.0f, 0.0f, 0.0f, 0.5f);
    box->roughness_mut() = 0.9f;
    box->alpha_mode_mut() = render_platform::render::AlphaBlend{};
    // Row 0, column 2 of the transform is the translation along u.
    box->uv_transform_mut()(0, 2) = 0.25f;
    const PbrMaterial* material = box->downcast<PbrMaterial>();
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->base.base_color, Eigen::Vector4f(1.0f, 0.0f, 0.0f, 0.5f));
    EXPECT_FLOAT_EQ(material->base.perceptual_roughness, 0.9f);
    EXPECT_TRUE(std::holds_alternative<render_platform::render::AlphaBlend>(material->base.alpha_mode));
    EXPECT_FLOAT_EQ(material->base.uv_transform(0, 2), 0.25f);
    // Edits through the common interface must leave the extension as `detailed` set it.
    EXPECT_EQ(material->extension.detail, Eigen::Vector4f(4.0f, 4.0f, 0.5f, 1.0f));
    // A downcast matches the exact boxed type: a `PbrMaterial` contains a standard base but is not
    // itself a `StandardMaterial`.
    EXPECT_EQ(box->downcast<StandardMaterial>(), nullptr);
}

TEST(BoxedMaterial, ClonedMaterialsAreTwoEqualAssets) {
    MaterialRig rig;
    std::unique_ptr<CommonMaterial> box = box_common_material(detailed());
    std::unique_ptr<CommonMaterial> copy = box->clone_common();
    // A copy is deep: editing it leaves the original.
    box->clone_common()->roughness_mut() = 0.125f;
    // 0.5 is the default roughness. The edited clone was a temporary, already destroyed at the end
    // of the previous statement.
    EXPECT_FLOAT_EQ(box->roughness_mut(), 0.5f);
    const auto first = add_boxed_material(rig.server(), std::move(box));
    const auto second = add_boxed_material(rig.server(), std::move(copy));
    rig.app.update();
    // Equal content does not merge assets: each added box gets its own id, even though the fields
    // compared below are the same.
    EXPECT_FALSE(first->id() == second->id());
    const PbrMaterial* a = rig.stored<PbrMaterial>(*first);
    const PbrMaterial* b = rig.stored<PbrMaterial>(*second);
    ASSERT_TRUE(a != nullptr && b != nullptr);
    EXPECT_EQ(a->base.base_color, b->base.base_color);
    EXPECT_EQ(a->base.perceptual_roughness, b->base.perceptual_roughness);
    EXPECT_EQ(a->extension.detail, b->extension.detail);
}

TEST(BoxedMaterial, ClonedHandlesShareOneAsset) {
    MaterialRig rig;
    // The handle stays with the test and only clones are handed to the entities, so its id is
    // still available for the comparison at the end.
    const auto handle = add_boxed_material(rig.server(), box_common_material(StandardMaterial{}));
    const Entity a = rig.app.world().spawn(render_platform::app::Transform{});
    const Entity b = rig.app.world().spawn(render_platform::app::Transform{});
    {
        auto commands = rig.app.world().commands();
        auto on_a = commands.entity(a);
        insert_boxed_material_handle(on_a, handle->clone_box());
        auto on_b = commands.entity(b);
        insert_boxed_material_handle(on_b, handle->clone_box());
    }
    rig.app.world().flush();
    rig.app.update();
    const auto* ma = rig.app.world().get<MeshMaterial3d<StandardMaterial>>(a);
    const auto* mb = rig.app.world().get<MeshMaterial3d<StandardMaterial>>(b);
    ASSERT_TRUE(ma != nullptr && mb != nullptr);
    EXPECT_EQ(ma->material.id(), mb->material.id());
    // The component holds a typed id, which is converted to the untyped form to compare it with
    // the boxed handle.
    EXPECT_TRUE(ma->material.id().untyped() == handle->id());
    // Cloning a handle must not clone the material, so the store still has one entry for two
    // entities.
    EXPECT_EQ(rig.app.world().resource<Assets<StandardMaterial>>().len(), 1u);
}

TEST(BoxedMaterial, InsertingReplacesOnlyTheSameMaterialType) {
    MaterialRig rig;
    StandardMaterial red;
    red.base_color = Eigen::Vector4f(1.0f, 0.0f, 0.0f, 1.0f);
    const auto old_standard = add_boxed_material(rig.server(), box_common_material(StandardMaterial{}));
    const auto extended = add_boxed_material(rig.server(), box_common_material(detailed()));
    const auto new_standard = add_boxed_material(rig.server(), box_common_material(red));
    const Entity e = rig.app.world().spawn(render_platform::app::Transform{});
    // Flushing inside the helper applies each insertion before the next begins, so the outcome
    // follows the order of the calls.
    const auto insert = [&](const BoxedMaterialHandle& handle) {
        auto commands = rig.app.world().commands();
        auto entity = commands.entity(e);
        insert_boxed_material_handle(entity, handle.clone_box());
        rig.app.world().flush();
    };
    // The component type depends on the material type. The third insertion overwrites the
    // component written by the first, while the extended one from the second stays beside it.
    insert(*old_standard);
    insert(*extended);
    insert(*new_standard);
    rig.app.update();
    const StandardMaterial* standard = rig.material_of<StandardMaterial>(e);
    const PbrMaterial* pbr = rig.material_of<PbrMaterial>(e);
    ASSERT_TRUE(standard != nullptr && pbr != nullptr);
    EXPECT_EQ(standard->base_color, red.base_color);
    EXPECT_EQ(pbr->extension.detail, detailed().extension.detail);
}

}  // namespace
}  // namespace render_toolkit::shader
