#pragma once

// Materialization: the entity of a declared view instance, with the
// declared components inserted by reflection.

#include <tarquen_editor/layout.hpp>
#include <tarquen_editor/view/identity.hpp>

#include <render_platform/app/entity.hpp>
#include <render_platform/app/world.hpp>

#include <vorrik_utils/error.hpp>

#include <optional>
#include <string>
#include <unordered_map>

namespace tarquen_editor::view {

/// The entity of each materialized instance (the workspace's map).
using ViewEntities = std::unordered_map<ViewId, std::optional<render_platform::app::Entity>, ViewIdHash>;

/// Why a declaration could not be materialized; the world is as it was.
class MaterializeViewError : public vorrik_utils::Error {
public:
    enum class Case { UnknownIdentity, AlreadyMaterialized, MissingTypeRegistration, MissingComponentReflection };

    /// "View identity `{}` is not registered".
    static MaterializeViewError unknown_identity(const ViewIdentity& identity);
    /// "ViewId `{}` is already bound to {}".
    static MaterializeViewError already_materialized(ViewId id, render_platform::app::Entity entity);
    /// "View Component `{}` is not registered".
    static MaterializeViewError missing_type_registration(std::string component);
    /// "View Component `{}` does not provide ReflectComponent".
    static MaterializeViewError missing_component_reflection(std::string component);

    Case which() const noexcept { return case_; }
    /// The identity of `UnknownIdentity`.
    const std::optional<ViewIdentity>& identity() const noexcept { return identity_; }
    /// The id and entity of `AlreadyMaterialized`.
    std::optional<ViewId> id() const noexcept { return id_; }
    std::optional<render_platform::app::Entity> entity() const noexcept { return entity_; }
    /// The component's full type path of the two component cases.
    const std::string& component() const noexcept { return component_; }

private:
    MaterializeViewError(Case which, std::string message);

    Case case_;
    std::optional<ViewIdentity> identity_;
    std::optional<ViewId> id_;
    std::optional<render_platform::app::Entity> entity_;
    std::string component_;
};

/// Spawns the entity of `declaration` with its components (and
/// `ViewVisibility` holding true when it declares none) and maps the id to
/// it in `entities`. Checks, in order: the identity is registered in the
/// `ViewRegistry`; the id has no live entity; every component type is
/// registered in the `TypeRegistry` (an empty one when the world has none)
/// with the component capability. Throws `MaterializeViewError` with the
/// world and the map unchanged.
render_platform::app::Entity materialize_view(render_platform::app::World& world,
                                              const layout::ViewDeclaration& declaration, ViewEntities& entities);

}  // namespace tarquen_editor::view
