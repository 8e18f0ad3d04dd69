/*
 * Turns the cursor into a ray once per pre-update, finds the nearest mesh it hits and publishes
 * the result as pointer location, press and click events and per-mesh interaction state. Control
 * runs from `update_hover` through `aim`, which picks a camera, to `nearest_hit`, which tests the
 * meshes. `PickState` lives inside the system's closure and carries cached bounding spheres and
 * the entity each button went down on from one frame to the next. Events are sent before the
 * interaction states are written, and both use the same hit.
 */
#include <render_toolkit/picking/picking.hpp>

#include <render_toolkit/driver/camera_input.hpp>
#include <render_toolkit/driver/camera_view.hpp>
#include <render_toolkit/spawn/camera.hpp>

#include <tarquen_editor/editor.hpp>

#include <render_platform/app/app.hpp>
#include <render_platform/app/assets.hpp>
#include <render_platform/app/render_layers.hpp>
#include <render_platform/app/transform.hpp>
#include <render_platform/app/visibility.hpp>
#include <render_platform/render/camera.hpp>
#include <render_platform/render/mesh.hpp>
#include <render_platform/render/projection.hpp>
#include <render_platform/window/input_state.hpp>

#include <array>
#include <unordered_map>
#include <variant>
#include <vector>

namespace render_toolkit::picking {
namespace {

namespace app = render_platform::app;
namespace rr = render_platform::render;
namespace rw = render_platform::window;

/// The camera under the cursor, the cursor in its image (logical pixels) and the ray through it.
struct Aim {
    app::Entity camera;
    Eigen::Vector2f position;
    driver::camera_view::Ray ray;
};

// Gives none when the camera lacks a component, is inactive, has no view rectangle or does not
// hold the cursor.
std::optional<Aim> aim_at(app::World& world, app::Entity camera, const Eigen::Vector2f& cursor) {
    const rr::Camera* c = world.get<rr::Camera>(camera);
    const rr::Projection* projection = world.get<rr::Projection>(camera);
    const app::GlobalTransform* global = world.get<app::GlobalTransform>(camera);
    if (c == nullptr || projection == nullptr || global == nullptr || !c->is_active) return std::nullopt;
    const std::optional<driver::camera_view::ViewRect> rect = driver::camera_view::view_rect(world, *c);
    if (!rect) return std::nullopt;
    const Eigen::Vector2f pixel = cursor - rect->position;
    // The rectangle is half open: with a width of 100, x from 0 up to but not including 100
    // counts, so views that share an edge never both claim a cursor on it.
    if (pixel.x() < 0.0f || pixel.y() < 0.0f || pixel.x() >= rect->size.x() || pixel.y() >= rect->size.y()) return std::nullopt;
    // The position is relative to the image and divided by the scale, while the ray takes the
    // unshifted cursor. A cursor at (300, 200) in a rectangle at (100, 50) with scale 2 gives
    // position (100, 75).
    return Aim{camera, pixel / rect->scale_factor, driver::camera_view::view_ray(*rect, *global, *projection, cursor)};
}

/// In the editor the hovered viewport's camera; else the front-most active
/// window camera whose image holds the cursor.
std::optional<Aim> aim(app::World& world) {
    auto window = world.query<const rw::WindowState, app::With<rw::PrimaryWindowMarker>>().single();
    if (!window) return std::nullopt;
    const std::optional<Eigen::Vector2f> cursor = (*window).cursor_inside();
    if (!cursor) return std::nullopt;
    if (world.contains_resource<tarquen_editor::Editor>()) {
        // With an editor present there is no fallback to the window cameras: no resolved camera
        // means no aim.
        const std::optional<app::Entity> camera = driver::camera_input::CameraInputGateParam(world).resolve_input_camera(true);
        return camera ? aim_at(world, *camera, *cursor) : std::nullopt;
    }
    std::optional<Aim> best;
    std::int32_t best_order = 0;
    for (auto [entity, camera] : world.query<app::Entity, const rr::Camera>()) {
        // A lower order than the best so far is skipped before the costlier aim test. On equal
        // orders the camera visited later wins.
        if (!std::holds_alternative<rr::WindowTarget>(camera.target) || (best && camera.order < best_order)) continue;
        if (std::optional<Aim> found = aim_at(world, entity, *cursor)) {
            best = found;
            best_order = camera.order;
        }
    }
    return best;
}

struct PickState {
    // Spheres are in the mesh's own frame, so moving an entity leaves them valid and entities
    // sharing a mesh share one.
    std::unordered_map<app::AssetId<rr::Mesh>, Eigen::Vector4f, app::AssetIdHash> spheres;
    std::uint64_t mesh_events = 0;
    // Indexed like `kButtons`; none when that button is up or went down over nothing pickable.
    std::array<std::optional<app::Entity>, 3> pressed_on{};
    // A scratch list, kept here so that its storage is reused between frames.
    std::vector<app::Entity> fresh;
};

const std::array<std::pair<rw::MouseButton, PointerButton>, 3> kButtons{{
    {rw::MouseButton::of(rw::MouseButton::Kind::Left), PointerButton::Primary},
    {rw::MouseButton::of(rw::MouseButton::Kind::Right), PointerButton::Secondary},
    {rw::MouseButton::of(rw::MouseButton::Kind::Middle), PointerButton::Middle},
}};

/// Drops the bounding spheres of meshes that changed or went.
void forget_changed_meshes(app::World& world, PickState& state) {
    const auto* events = world.get_resource<app::Events<app::AssetEvent<rr::Mesh>>>();
    if (events == nullptr) return;
    for (const app::AssetEvent<rr::Mesh>& event : app::EventReader<app::AssetEvent<rr::Mesh>>(*events, state.mesh_events).read()) {
        // The next test of a dropped mesh computes its sphere again. Without this, a mesh edited
        // to grow could be rejected by its old, smaller sphere.
        if (!event.is<app::AssetEvent<rr::Mesh>::Added>()) state.spheres.erase(event.id());
    }
}

// Tests every eligible mesh, since the query has no depth order; on equal distances the one
// visited first stays.
std::optional<app::Entity> nearest_hit(app::World& world, PickState& state, const Aim& aim) {
    const auto* meshes = world.get_resource<app::Assets<rr::Mesh>>();
    if (meshes == nullptr) return std::nullopt;
    const app::RenderLayers* camera_layers = world.get<app::RenderLayers>(aim.camera);
    const app::RenderLayers default_layers;
    std::optional<app::Entity> hit;
    float nearest = std::numeric_limits<float>::infinity();
    for (auto [entity, mesh3d, global, visible, layers, pickable] :
         world.query<app::Entity, const rr::Mesh3d, const app::GlobalTransform, app::Opt<const app::InheritedVisibility>,
                     app::Opt<const app::RenderLayers>, app::Opt<const Pickable>>()) {
        // Both components are optional, and an entity without them stays pickable.
        if ((pickable != nullptr && !pickable->enabled) || (visible != nullptr && !visible->visible)) continue;
        // An entity or camera without layers counts as being on the default ones.
        if (!(layers != nullptr ? *layers : default_layers).intersects(camera_layers != nullptr ? *camera_layers : default_layers)) continue;
        const rr::Mesh* mesh = meshes->get(mesh3d.mesh);
        if (mesh == nullptr) continue;
        auto sphere = state.spheres.find(mesh3d.mesh.id());
        if (sphere == state.spheres.end()) sphere = state.spheres.emplace(mesh3d.mesh.id(), bounding_sphere(mesh->positions)).first;
        const std::optional<float> distance =
            ray_mesh_distance(aim.ray.origin, aim.ray.direction, global.to_matrix(), mesh->positions, mesh->indices, sphere->second);
        if (distance && *distance < nearest) {
            nearest = *distance;
            hit = entity;
        }
    }
    return hit;
}

void update_hover(app::World& world, PickState& state) {
    forget_changed_meshes(world, state);
    // Every pickable mesh carries its interaction state.
    state.fresh.clear();
    // Entities are collected first and changed afterwards, because inserting a component while the
    // query iterates would alter the set being walked.
    for (app::Entity e : world.query<app::Entity, app::With<rr::Mesh3d>, app::Without<PickingInteraction>>()) state.fresh.push_back(e);
    for (app::Entity e : state.fresh) world.insert(e, PickingInteraction{});

    const auto* gui = world.get_resource<rw::GuiInputClaims>();
    const bool blocked = gui != nullptr && gui->wants_pointer;
    // While the GUI wants the pointer there is no aim, hence no hit and no location: the hover
    // ends, and a button released then sends no click.
    const std::optional<Aim> aimed = blocked ? std::nullopt : aim(world);
    const std::optional<app::Entity> hit = aimed ? nearest_hit(world, state, *aimed) : std::nullopt;
    const std::optional<Location> location = aimed ? std::optional(Location{aimed->camera, aimed->position}) : std::nullopt;

    PointerId pointer;
    for (auto [id, pointer_location] : world.query<const PointerId, PointerLocation>()) {
        if (id.kind != PointerId::Kind::Mouse) continue;
        pointer = id;
        pointer_location->location = location;
    }
    const auto* buttons = world.get_resource<rw::MouseInput>();
    for (std::size_t i = 0; buttons != nullptr && i < kButtons.size(); ++i) {
        const auto& [mouse_button, button] = kButtons[i];
        if (buttons->just_pressed().contains(mouse_button)) {
            // A press over nothing stores none, so dragging onto an entity and releasing there is
            // no click.
            state.pressed_on[i] = hit;
            // A hit exists only when there was an aim, so `location` holds a value here and for
            // the click below.
            if (hit) world.resource_mut<app::Events<PointerEvent<Press>>>()->send({pointer, *location, *hit, Press{button}});
        }
        // Handled after the press, so a button that goes down and up within one frame over an
        // entity sends both events, press first.
        if (buttons->just_released().contains(mouse_button)) {
            if (hit && state.pressed_on[i] == hit) {
                world.resource_mut<app::Events<PointerEvent<Click>>>()->send({pointer, *location, *hit, Click{button}});
            }
            // Cleared even when no click was sent, so the entity stops showing as pressed from
            // this frame on.
            state.pressed_on[i].reset();
        }
    }
    for (auto [entity, interaction] : world.query<app::Entity, PickingInteraction>()) {
        Interaction next = Interaction::None;
        if (hit == entity) {
            next = Interaction::Hovered;
            for (const std::optional<app::Entity>& on : state.pressed_on) {
                // Any held button counts. Dragging off the pressed entity gives None, and coming
                // back before the release gives Pressed again.
                if (on == entity) next = Interaction::Pressed;
            }
        }
        // Writes only on a difference: the highlight systems filter on changes of this component
        // and would otherwise run for every mesh each frame.
        interaction.set_if_neq(PickingInteraction{next});
    }
}

}  // namespace

void configure_pick_sets(app::App& app) {
    // Each set after every earlier one: ordering does not pass through a set without members.
    const std::array<std::string, 4> order{std::string(PickSet::ProcessInput), std::string(PickSet::Hover),
                                           std::string(PickSet::PostHover), std::string(PickSet::Last)};
    for (std::size_t i = 0; i < order.size(); ++i) {
        app::SetConfig config = app::set(order[i]).after("render_platform::window::begin_gui");
        // `Last`, for example, is placed after `ProcessInput`, `Hover` and `PostHover`, so it
        // still follows `Hover` when `PostHover` is empty.
        for (std::size_t j = 0; j < i; ++j) (void)std::move(config).after(order[j]);
        app.configure_sets(app::PreUpdate{}, std::move(config));
    }
}

void PickingPlugin::build(app::App& app) {
    app.add_event<PointerEvent<Press>>();
    app.add_event<PointerEvent<Click>>();
    app.world().spawn(PointerId{PointerId::Kind::Mouse, 0}, PointerLocation{});
    configure_pick_sets(app);
    // The closure owns the state and is mutable, so the presses and spheres persist between runs.
    app.add_systems(app::PreUpdate{}, app::system("render_toolkit::picking::update_hover",
                                                  [state = PickState{}](app::World& world) mutable { update_hover(world, state); })
                                          .in_set(std::string(PickSet::Hover)));
}

}  // namespace render_toolkit::picking
