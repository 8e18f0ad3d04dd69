/*
 * Tests turning a view declaration into an entity. `materialize_view` needs the identity to be in
 * the world's view registry and each declared component to be usable through the type registry; it
 * then spawns the entity and records it under the declaration's id. The tests follow that path to
 * success and to its refusals, which must leave the world and the map unchanged. `Fixture`
 * supplies an application with or without type registrations, and `joint` makes the declarations.
 */
#include "test_support/editor/test_views.hpp"

#include <tarquen_editor/layout.hpp>
#include <tarquen_editor/view/components.hpp>
#include <tarquen_editor/view/materialize.hpp>
#include <tarquen_editor/view/registry.hpp>
#include <tarquen_editor/viewport.hpp>

#include <render_platform/app/app.hpp>
#include <render_platform/app/type_registry.hpp>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <functional>
#include <optional>
#include <string>

namespace tarquen_editor {
namespace {

namespace rp = render_platform::app;
using layout::ViewDeclaration;
using view::MaterializeViewError;
using view::ViewEntities;
using view::ViewVisibility;
using viewport::ViewportCameraBinding;
using viewport::ViewportImageScale;
using viewport::ViewportState;

using Joint = testing::TableView<4>;

/// A reflected component that no registry knows.
struct Unregistered {
    bool flag = false;
};

}  // namespace
}  // namespace tarquen_editor

// A specialization has to stand in a namespace that encloses its template, so the test's
// namespaces are closed before this one and reopened after it.
template <>
struct render_platform::app::Reflect<tarquen_editor::Unregistered>
    : BoolRecordReflect<tarquen_editor::Unregistered> {
    static constexpr std::string_view kDoc = "Not registered anywhere.";
    static constexpr std::array<BoolField<tarquen_editor::Unregistered>, 1> kFields{
        {{"flag", &tarquen_editor::Unregistered::flag}}};
};

namespace tarquen_editor {
namespace {

/// An application with the joint view registered and, unless told
/// otherwise, a type registry knowing the view and viewport components;
/// `ViewportImageScale` is registered without the component capability.
struct Fixture {
    explicit Fixture(bool with_types = true) {
        view::register_view<Joint>(app);
        // Leaves the world with no type registry at all, which is a different state from a
        // registry that lacks one type. The view itself is registered by then, so a refusal in
        // such a fixture is down to the components, not the identity.
        if (!with_types) return;
        rp::TypeRegistry types;
        view::register_view_components(types);
        types.write().register_component<ViewportState>();
        types.write().register_component<ViewportCameraBinding>();
        types.write().register_type<ViewportImageScale>();
        app.insert_resource(types);
    }
    rp::World& world() { return app.world(); }
    std::size_t alive() { return world().entities().alive_count(); }

    rp::App app;
    ViewEntities entities;
};

// Each call takes its id from `ViewId::next()`, so a test that wants the same id twice has to
// reuse one declaration.
ViewDeclaration joint(view::ViewComponents components = {}) {
    return ViewDeclaration{"Joint", view::ViewIdentity(Joint::kIdentity), view::ViewId::next(), std::move(components)};
}

template <class... Cs>
view::ViewComponents components(const Cs&... values) {
    view::ViewComponents out;
    (out.insert(values), ...);
    return out;
}

TEST(MaterializeView, RefusalsLeaveTheWorldAndTheMapAsTheyWere) {
    struct Case {
        std::string name;
        bool with_types;
        ViewDeclaration declaration;
        MaterializeViewError::Case expected;
        std::function<std::string(const ViewDeclaration&)> text;
    };
    // Has two faults at once, an unregistered identity and an unregistered component. The expected
    // error names the identity, which fixes the order of the checks.
    const auto unknown = [] {
        ViewDeclaration declaration = joint(components(Unregistered{}));
        declaration.identity = view::ViewIdentity("vorrik::nobody");
        return declaration;
    };
    // Asked of `type_name` rather than written out, because the spelling of a type in an unnamed
    // namespace can differ between compilers.
    const std::string unregistered_path(vorrik_utils::type_name<Unregistered>());
    // The second case puts the bad component between two valid ones, so the valid ones must not
    // leave a half-built entity behind.
    Case cases[] = {
        {"unknown identity with bad components", true, unknown(), MaterializeViewError::Case::UnknownIdentity,
         [](const ViewDeclaration&) { return std::string("View identity `vorrik::nobody` is not registered"); }},
        {"unregistered component beside valid ones", true,
         joint(components(ViewportState{}, Unregistered{}, ViewVisibility{false})),
         MaterializeViewError::Case::MissingTypeRegistration,
         [&](const ViewDeclaration&) { return "View Component `" + unregistered_path + "` is not registered"; }},
        {"type without the component capability", true, joint(components(ViewportImageScale{})),
         MaterializeViewError::Case::MissingComponentReflection,
         [](const ViewDeclaration&) {
             return std::string(
                 "View Component `tarquen_editor::viewport::ViewportImageScale` does not provide ReflectComponent");
         }},
        {"no type registry in the world", false, joint(components(ViewportState{})),
         MaterializeViewError::Case::MissingTypeRegistration,
         [](const ViewDeclaration&) {
             return std::string("View Component `tarquen_editor::viewport::ViewportState` is not registered");
         }},
    };
    for (const Case& c : cases) {
        Fixture fixture(c.with_types);
        // Taken after the fixture is set up, so entities the world may already hold do not disturb
        // the comparison.
        const std::size_t before = fixture.alive();
        try {
            view::materialize_view(fixture.world(), c.declaration, fixture.entities);
            ADD_FAILURE() << c.name << ": materialized";
        } catch (const MaterializeViewError& error) {
            EXPECT_EQ(error.which(), c.expected) << c.name;
            EXPECT_EQ(error.what(), c.text(c.declaration)) << c.name;
            if (c.expected == MaterializeViewError::Case::MissingTypeRegistration ||
                c.expected == MaterializeViewError::Case::MissingComponentReflection) {
                // `rfind` with position 0 is a prefix test: the component must be reported by its
                // qualified path, starting at the namespace.
                EXPECT_EQ(error.component().rfind("tarquen_editor::", 0), 0U) << c.name;
                EXPECT_NE(std::string(error.what()).find("`" + error.component() + "`"), std::string::npos) << c.name;
            }
        }
        EXPECT_EQ(fixture.alive(), before) << c.name << ": nothing spawned";
        EXPECT_TRUE(fixture.entities.empty()) << c.name;
    }
}

TEST(MaterializeView, AViewRegistryIsNeededForEveryIdentity) {
    rp::App app;
    ViewEntities entities;
    try {
        // `Fixture` would have registered this identity. Here the world has had no view
        // registered, so even an ordinary identity is refused, and the error carries it.
        view::materialize_view(app.world(), joint(), entities);
        ADD_FAILURE() << "materialized";
    } catch (const MaterializeViewError& error) {
        ASSERT_TRUE(error.identity().has_value());
        EXPECT_EQ(error.identity()->text(), "vorrik::joint");
    }
}

TEST(MaterializeView, TheEntityCarriesTheDeclaredComponentsAndVisibilityOnlyWhenNotDeclared) {
    struct Case {
        std::string name;
        bool with_types;
        view::ViewComponents components;
        bool visible;
    };
    // The two numbers differ, so the later check for camera index 5 cannot be met by reading the
    // other member.
    const ViewportCameraBinding indexed{viewport::Indexed{2, 5, std::nullopt}};
    // The first case succeeds without a type registry because it declares nothing that has to be
    // looked up; the visibility added by default does not need one either. A declared visibility
    // must win over that default, as the third case shows.
    Case cases[] = {
        {"no components, no registry", false, {}, true},
        {"no components", true, {}, true},
        {"declared invisible", true, components(ViewVisibility{false}), false},
        {"viewport components", true, components(ViewportState{}, indexed), true},
    };
    for (Case& c : cases) {
        Fixture fixture(c.with_types);
        const ViewDeclaration declaration = joint(std::move(c.components));
        const rp::Entity entity = view::materialize_view(fixture.world(), declaration, fixture.entities);
        ASSERT_TRUE(fixture.world().is_alive(entity)) << c.name;
        ASSERT_NE(fixture.world().get<ViewVisibility>(entity), nullptr) << c.name;
        EXPECT_EQ(fixture.world().get<ViewVisibility>(entity)->visible, c.visible) << c.name;
        // The expectation is derived from the declaration, so one loop covers the cases with and
        // without viewport components.
        const bool viewport = declaration.components.get<ViewportState>().has_value();
        EXPECT_EQ(fixture.world().has<ViewportState>(entity), viewport) << c.name;
        if (viewport) {
            const auto* binding = fixture.world().get<ViewportCameraBinding>(entity);
            ASSERT_NE(binding, nullptr);
            ASSERT_TRUE(std::holds_alternative<viewport::Indexed>(binding->binding));
            EXPECT_EQ(std::get<viewport::Indexed>(binding->binding).camera_index, 5U);
        }
        EXPECT_EQ(fixture.entities.at(declaration.id), entity) << c.name;
    }
}

TEST(MaterializeView, ASecondMaterializationIsRefusedUntilTheFirstEntityIsGone) {
    Fixture fixture;
    const ViewDeclaration declaration = joint();
    const rp::Entity first = view::materialize_view(fixture.world(), declaration, fixture.entities);
    try {
        view::materialize_view(fixture.world(), declaration, fixture.entities);
        ADD_FAILURE() << "materialized twice";
    } catch (const MaterializeViewError& error) {
        EXPECT_EQ(error.which(), MaterializeViewError::Case::AlreadyMaterialized);
        EXPECT_EQ(error.entity(), first);
        EXPECT_EQ(error.id(), declaration.id);
        EXPECT_EQ(error.what(), fmt::format("ViewId `{}` is already bound to {}", declaration.id.value(), first));
    }
    // The refused attempt must not have replaced the first binding.
    EXPECT_EQ(fixture.entities.at(declaration.id), first);

    // The map is held outside the world and is not told of the despawn, so its entry for this id
    // still names the dead entity. The next call must notice that and bind the id anew instead of
    // refusing.
    fixture.world().despawn(first);
    const rp::Entity again = view::materialize_view(fixture.world(), declaration, fixture.entities);
    EXPECT_NE(again, first);
    EXPECT_EQ(fixture.entities.at(declaration.id), again);
}

}  // namespace
}  // namespace tarquen_editor
