/*
 * Turns a view declaration into a live entity with its declared components and records which
 * entity the view id is bound to. All checks come first: the identity must be registered, the id
 * must not be bound to a living entity, and each component type must be registered with a way to
 * insert it. A failed check throws an error that carries the offending value, before anything is
 * spawned.
 */
#include <tarquen_editor/view/components.hpp>
#include <tarquen_editor/view/materialize.hpp>
#include <tarquen_editor/view/registry.hpp>

#include <render_platform/app/type_registry.hpp>

#include <fmt/format.h>

#include <utility>
#include <vector>

namespace tarquen_editor::view {

namespace rp = render_platform::app;

MaterializeViewError::MaterializeViewError(Case which, std::string message)
    : vorrik_utils::Error(std::move(message)), case_(which) {}

MaterializeViewError MaterializeViewError::unknown_identity(const ViewIdentity& identity) {
    MaterializeViewError error(Case::UnknownIdentity, fmt::format("View identity `{}` is not registered", identity));
    error.identity_ = identity;
    return error;
}

MaterializeViewError MaterializeViewError::already_materialized(ViewId id, rp::Entity entity) {
    MaterializeViewError error(Case::AlreadyMaterialized, fmt::format("ViewId `{}` is already bound to {}", id, entity));
    error.id_ = id;
    error.entity_ = entity;
    return error;
}

MaterializeViewError MaterializeViewError::missing_type_registration(std::string component) {
    MaterializeViewError error(Case::MissingTypeRegistration,
                               fmt::format("View Component `{}` is not registered", component));
    // Moved only after the message has been formatted from it.
    error.component_ = std::move(component);
    return error;
}

MaterializeViewError MaterializeViewError::missing_component_reflection(std::string component) {
    MaterializeViewError error(Case::MissingComponentReflection,
                               fmt::format("View Component `{}` does not provide ReflectComponent", component));
    error.component_ = std::move(component);
    return error;
}

rp::Entity materialize_view(rp::World& world, const layout::ViewDeclaration& declaration, ViewEntities& entities) {
    const ViewRegistry* views = world.get_resource<ViewRegistry>();
    // A world without a view registry is treated like one that does not know the identity.
    if (views == nullptr || !views->contains(declaration.identity.text())) {
        throw MaterializeViewError::unknown_identity(declaration.identity);
    }
    // Only a living entity blocks the id. An entry that is empty, or whose entity has since been
    // despawned, may be bound again.
    if (const auto bound = entities.find(declaration.id); bound != entities.end() && bound->second &&
                                                          world.is_alive(*bound->second)) {
        throw MaterializeViewError::already_materialized(declaration.id, *bound->second);
    }

    const rp::TypeRegistry* shared = world.get_resource<rp::TypeRegistry>();
    // Without a registry in the world an empty one is used, so the first declared component fails
    // as unregistered, while a declaration with no components still succeeds.
    const rp::TypeRegistry registry = shared != nullptr ? *shared : rp::TypeRegistry();
    const rp::TypeRegistry::Read types = registry.read();
    // Every component resolves before the world is touched.
    std::vector<rp::ReflectComponent> inserts;
    inserts.reserve(declaration.components.size());
    for (const ViewComponents::Entry& entry : declaration.components.entries()) {
        const rp::TypeRegistration* registration = types.get(entry.key.index);
        if (registration == nullptr) throw MaterializeViewError::missing_type_registration(std::string(entry.key.name));
        if (!registration->component) {
            throw MaterializeViewError::missing_component_reflection(std::string(entry.key.name));
        }
        inserts.push_back(*registration->component);
    }

    // The default visibility goes first, so that a declared one replaces it.
    const rp::Entity entity = world.spawn(ViewVisibility{true});
    // inserts was filled in the order of entries(), so the same index pairs each inserter with its
    // own value.
    for (std::size_t i = 0; i < inserts.size(); ++i) {
        inserts[i].insert(world, entity, declaration.components.entries()[i].value);
    }
    // Recorded only after all inserts have returned; assigning also replaces a binding to a dead
    // entity.
    entities.insert_or_assign(declaration.id, entity);
    return entity;
}

}  // namespace tarquen_editor::view
