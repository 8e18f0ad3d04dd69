#pragma once

// Showing selected, hovered and pressed objects by swapping their mesh's
// material handle: a selected highlightable mesh draws with the `selected`
// material, a hovered or pressed one with that state's material, and when
// the state ends it gets back the material it had when it became
// highlightable (`InitialHighlight<T>`). A state's material is the entity's
// own `SelectionHighlight<T>` field, else the global record's, else the
// initial one. Selection wins over hover and press.
//
// PreUpdate, in `PickSet::Last`, chained per material type:
// "render_toolkit::selection_highlight::get_initial_highlight_asset",
// "...::update_highlight_assets", "...::update_selection".

#include <render_toolkit/picking/picking.hpp>
#include <render_toolkit/scene_selection/selection_records.hpp>

#include <render_platform/app/app.hpp>
#include <render_platform/app/assets.hpp>
#include <render_platform/app/handle.hpp>
#include <render_platform/render/material.hpp>

#include <functional>
#include <optional>
#include <string>

namespace render_toolkit::selection_highlight {

template <class T>
struct InitialHighlight {
    render_platform::app::Handle<T> initial;
};

/// Per-entity materials of the states; an absent one falls through to the global record.
template <class T>
struct SelectionHighlight {
    std::optional<render_platform::app::Handle<T>> hovered;
    std::optional<render_platform::app::Handle<T>> pressed;
    std::optional<render_platform::app::Handle<T>> selected;
};

/// The materials of the states for every highlightable entity of material T (a resource).
template <class T>
struct GlobalSelectionHighlight {
    std::optional<render_platform::app::Handle<T>> hovered;
    std::optional<render_platform::app::Handle<T>> pressed;
    std::optional<render_platform::app::Handle<T>> selected;
};

struct SelectionHighlightPluginSettings {
    bool is_enabled = true;
};

/// Base colour of the default selected material, linear RGBA.
inline const Eigen::Vector4f kSelectedColor{0.2f, 0.9f, 0.3f, 1.0f};

namespace detail {

template <class T>
using Field = std::optional<render_platform::app::Handle<T>> GlobalSelectionHighlight<T>::*;
template <class T>
using OwnField = std::optional<render_platform::app::Handle<T>> SelectionHighlight<T>::*;

/// The handle of a state for one entity: its own, the global one, or the initial one.
template <class T>
render_platform::app::Handle<T> resolve(const SelectionHighlight<T>* own, OwnField<T> own_field, const GlobalSelectionHighlight<T>& global,
                                        Field<T> global_field, const InitialHighlight<T>& initial) {
    if (own != nullptr && own->*own_field) return *(own->*own_field);
    if (global.*global_field) return *(global.*global_field);
    return initial.initial;
}

}  // namespace detail

/// The highlight of one material type; `highlighting_default` builds the
/// global record from the material store at start-up.
template <class T>
class SelectionHighlightPlugin final : public render_platform::app::Plugin {
public:
    using Default = std::function<GlobalSelectionHighlight<T>(render_platform::app::Assets<T>&)>;

    explicit SelectionHighlightPlugin(Default highlighting_default) : highlighting_default_(std::move(highlighting_default)) {}

    void build(render_platform::app::App& app) override {
        namespace app_ns = render_platform::app;
        namespace rr = render_platform::render;
        using scene_selection::ScenePickSelection;
        using Material = rr::MeshMaterial3d<T>;
        if (!app.world().contains_resource<app_ns::Assets<T>>()) app.world().init_resource<app_ns::Assets<T>>();
        app.add_systems(app_ns::Startup{}, app_ns::system("render_toolkit::selection_highlight::insert_global_highlight",
                                                          [make = highlighting_default_](app_ns::World& world) {
                                                              auto record = make(*world.resource_mut<app_ns::Assets<T>>());
                                                              world.insert_resource(std::move(record));
                                                          }));
        const auto get_initial_highlight_asset =
            [](app_ns::Query<app_ns::Entity, const Material, app_ns::Opt<InitialHighlight<T>>, app_ns::Added<Highlightable>> added,
               app_ns::Commands commands) {
                for (auto [entity, material, initial] : added) {
                    if (initial) {
                        initial->initial = material.material;
                    } else {
                        commands.queue_fn("render_toolkit::selection_highlight::insert_initial_highlight",
                                          [entity, handle = material.material](app_ns::World& world) {
                                              if (world.is_alive(entity)) world.insert(entity, InitialHighlight<T>{handle});
                                          });
                    }
                }
            };
        const auto update_highlight_assets =
            [](app_ns::Query<Material, const picking::PickingInteraction, const InitialHighlight<T>, const ScenePickSelection,
                             app_ns::Opt<const SelectionHighlight<T>>, app_ns::Changed<picking::PickingInteraction>>
                   entities,
               app_ns::Res<GlobalSelectionHighlight<T>> global) {
                for (auto [material, interaction, initial, selection, own] : entities) {
                    if (selection.in_selection) continue;
                    switch (interaction.state) {
                        case picking::Interaction::Hovered:
                            material->material = detail::resolve<T>(own, &SelectionHighlight<T>::hovered, *global,
                                                                    &GlobalSelectionHighlight<T>::hovered, initial);
                            break;
                        case picking::Interaction::Pressed:
                            material->material = detail::resolve<T>(own, &SelectionHighlight<T>::pressed, *global,
                                                                    &GlobalSelectionHighlight<T>::pressed, initial);
                            break;
                        case picking::Interaction::None: material->material = initial.initial; break;
                    }
                }
            };
        // Selection or interaction changed: the two change flags are read from the items.
        const auto update_selection = [](app_ns::Query<Material, ScenePickSelection, const InitialHighlight<T>,
                                                       app_ns::Opt<picking::PickingInteraction>, app_ns::Opt<const SelectionHighlight<T>>>
                                             entities,
                                         app_ns::Res<GlobalSelectionHighlight<T>> global) {
            for (auto [material, selection, initial, interaction, own] : entities) {
                if (!selection.is_changed() && !(interaction && interaction.is_changed())) continue;
                if (selection.read().in_selection) {
                    material->material = detail::resolve<T>(own, &SelectionHighlight<T>::selected, *global,
                                                            &GlobalSelectionHighlight<T>::selected, initial);
                } else if (!interaction || interaction.read().state == picking::Interaction::None) {
                    material->material = initial.initial;
                }
            }
        };
        const std::string type(vorrik_utils::type_name<T>());
        app.add_systems(app_ns::PreUpdate{},
                        app_ns::chain(app_ns::system("render_toolkit::selection_highlight::get_initial_highlight_asset<" + type + ">",
                                                     get_initial_highlight_asset),
                                      app_ns::system("render_toolkit::selection_highlight::update_highlight_assets<" + type + ">",
                                                     update_highlight_assets),
                                      app_ns::system("render_toolkit::selection_highlight::update_selection<" + type + ">", update_selection))
                            .in_set(std::string(picking::PickSet::Last))
                            .run_if([](app_ns::Res<SelectionHighlightPluginSettings> settings) { return settings->is_enabled; }));
    }

private:
    Default highlighting_default_;
};

/// Picking, and the highlight of the standard material and of the extended
/// PBR material, each selected in opaque green.
class DefaultSelectionHighlightPlugin final : public render_platform::app::Plugin {
public:
    void build(render_platform::app::App& app) override;
};

}  // namespace render_toolkit::selection_highlight
