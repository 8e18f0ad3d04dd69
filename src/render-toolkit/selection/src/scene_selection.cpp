/*
 * Turns primary pointer presses and clicks into Select and Deselect events, and those events into
 * the in_selection flags of ScenePickSelection. Within one PreUpdate the shift state is first
 * copied onto the pointers, then one step decides what to send from the presses, clicks and
 * current flags, and a chained step writes the flags. Deciding and writing stay apart so that no
 * decision sees a half-updated selection. Select and Deselect events sent by other code take
 * effect through the same writing step.
 */
#include <render_toolkit/scene_selection/scene_selection.hpp>

#include <render_platform/app/app.hpp>
#include <render_platform/app/type_registry.hpp>
#include <render_platform/window/input_state.hpp>

#include <algorithm>
#include <vector>

namespace render_toolkit::scene_selection {
namespace {

namespace app = render_platform::app;
namespace rw = render_platform::window;
using picking::PointerButton;
using picking::PointerEvent;
using picking::PointerId;

// The keyboard belongs to no single pointer, so each flagged pointer gets the same value. While
// the run condition in build is false the flags keep their last value, which leaves them free for
// another system to set.
void multiselect_events(app::Res<rw::KeyboardInput> keys, app::Query<PointerMultiselect> pointers) {
    const bool held = rw::either_held(*keys, rw::Key::ShiftLeft, rw::Key::ShiftRight);
    for (app::Mut<PointerMultiselect> pointer : pointers) pointer->multiselect_held = held;
}

/// The multiselect flag of the first pointer entity with `id`.
bool multiselect(app::World& world, const PointerId& id) {
    for (auto [pointer, flag] : world.query<const PointerId, const PointerMultiselect>()) {
        if (pointer == id) return flag.multiselect_held;
    }
    // An id without a flagged entity counts as not held, so its press or click follows the
    // single-selection rules.
    return false;
}

// Lives in the system's closure between runs. The two counters are event cursors and have to
// persist, or old events would be read again; the vectors are scratch lists kept for reuse.
struct SelectionReaders {
    std::uint64_t presses = 0;
    std::uint64_t clicks = 0;
    std::vector<PointerId> pressed;
    std::vector<PointerEvent<Deselect>> deselects;
    std::vector<PointerEvent<Select>> selects;
};

void send_selection_events(app::World& world, SelectionReaders& readers) {
    // Returning before the cursors move leaves this frame's events unread, so a later run can
    // still pick them up while the queue holds them. An absent resource counts as no claim on the
    // pointer.
    if (const auto* gui = world.get_resource<rw::GuiInputClaims>(); gui != nullptr && gui->wants_pointer) return;
    // The lists outlive the call; without clearing them, the previous run's events would be sent
    // again.
    readers.pressed.clear();
    readers.deselects.clear();
    readers.selects.clear();
    // Every decision reads the flags as they were when the step began.
    const auto selected_other_than = [&](app::Entity target, auto&& emit) {
        // The target is spared because a press on a selected entity must not drop it; its click
        // decides what happens to it. The callback runs while the query is being iterated, so
        // callers just append to a list and leave the world alone.
        for (auto [entity, selection] : world.query<app::Entity, const ScenePickSelection>()) {
            if (selection.in_selection && entity != target) emit(entity);
        }
    };
    const auto& presses = world.resource<app::Events<PointerEvent<picking::Press>>>();
    for (const PointerEvent<picking::Press>& press : app::EventReader(presses, readers.presses).read()) {
        if (press.event.button != PointerButton::Primary) continue;
        // Recorded before the checks below, so a press on a NoDeselect entity or with multiselect
        // held still counts as a hit and does not trigger the empty-press rule.
        readers.pressed.push_back(press.pointer_id);
        if (world.has<NoDeselect>(press.target) || multiselect(world, press.pointer_id)) continue;
        selected_other_than(press.target, [&](app::Entity entity) {
            readers.deselects.push_back({press.pointer_id, press.pointer_location, entity, Deselect{}});
        });
    }
    const auto& settings = world.resource<SceneSelectionPluginSettings>();
    // Mouse input is optional here: without the resource the empty-press rule never fires.
    const auto* buttons = world.get_resource<rw::MouseInput>();
    const bool left_down = buttons != nullptr && buttons->just_pressed().contains(rw::MouseButton::of(rw::MouseButton::Kind::Left));
    // No press event is sent for empty space, so it is inferred: the left button went down in this
    // frame, yet no primary press was read.
    if (settings.deselect_on_empty_press && left_down && readers.pressed.empty()) {
        bool any_multiselect = false;
        // The mouse button carries no pointer id, so multiselect held on one pointer is enough to
        // keep the selection.
        for (const PointerMultiselect& flag : world.query<const PointerMultiselect>()) any_multiselect |= flag.multiselect_held;
        if (!any_multiselect) {
            for (auto [id, location] : world.query<const PointerId, const picking::PointerLocation>()) {
                // A first pointer without a location ends the loop with nothing deselected.
                // Otherwise the placeholder target spares no entity: with two entities selected,
                // two Deselect events are queued.
                if (location.location) {
                    selected_other_than(app::Entity::PLACEHOLDER, [&](app::Entity entity) {
                        readers.deselects.push_back({id, *location.location, entity, Deselect{}});
                    });
                }
                break;  // the first pointer only
            }
        }
    }
    const auto& clicks = world.resource<app::Events<PointerEvent<picking::Click>>>();
    for (const PointerEvent<picking::Click>& click : app::EventReader(clicks, readers.clicks).read()) {
        // Null for a target that is not selectable. Pressing such an entity still clears the
        // selection above, but clicking it selects nothing.
        const ScenePickSelection* selection = world.get<ScenePickSelection>(click.target);
        if (click.event.button != PointerButton::Primary || selection == nullptr) continue;
        // With multiselect held a click toggles its target and leaves the others as they are.
        if (multiselect(world, click.pointer_id)) {
            if (selection->in_selection) {
                readers.deselects.push_back({click.pointer_id, click.pointer_location, click.target, Deselect{}});
            } else {
                readers.selects.push_back({click.pointer_id, click.pointer_location, click.target, Select{}});
            }
        } else if (!selection->in_selection) {
            // The other entities were already dealt with by the press. With A selected, a press
            // and click on B queue one Deselect for A and one Select for B; a plain click on a
            // selected entity queues nothing.
            readers.selects.push_back({click.pointer_id, click.pointer_location, click.target, Select{}});
        }
    }
    auto deselect_out = world.resource_mut<app::Events<PointerEvent<Deselect>>>();
    for (PointerEvent<Deselect>& event : readers.deselects) deselect_out->send(event);
    auto select_out = world.resource_mut<app::Events<PointerEvent<Select>>>();
    for (PointerEvent<Select>& event : readers.selects) select_out->send(event);
}

// Selects are applied before deselects, so an entity named in both queues ends up deselected,
// whichever event was sent first. Targets without a ScenePickSelection are skipped.
void update_state_from_events(app::EventReader<PointerEvent<Select>> selects, app::EventReader<PointerEvent<Deselect>> deselects,
                              app::Query<ScenePickSelection> selections) {
    for (const PointerEvent<Select>& event : selects.read()) {
        if (auto found = selections.get(event.target)) (*found)->in_selection = true;
    }
    for (const PointerEvent<Deselect>& event : deselects.read()) {
        if (auto found = selections.get(event.target)) (*found)->in_selection = false;
    }
}

}  // namespace

void SceneSelectionPlugin::build(app::App& app) {
    app::World& world = app.world();
    // Settings and keyboard input inserted before the plugin is built are kept.
    if (!world.contains_resource<SceneSelectionPluginSettings>()) world.init_resource<SceneSelectionPluginSettings>();
    if (!world.contains_resource<rw::KeyboardInput>()) world.init_resource<rw::KeyboardInput>();
    app.add_event<PointerEvent<Select>>();
    app.add_event<PointerEvent<Deselect>>();
    // send_selection_events reads the press and click queues unconditionally, so they are
    // registered here as well and the plugin does not depend on PickingPlugin for them.
    app.add_event<PointerEvent<picking::Press>>();
    app.add_event<PointerEvent<picking::Click>>();
    picking::configure_pick_sets(app);
    if (!world.contains_resource<app::TypeRegistry>()) world.init_resource<app::TypeRegistry>();
    {
        // The block ends the write access before the systems are added. Bypassing change detection
        // keeps the registration from marking the registry as changed.
        app::TypeRegistry::Write types = world.resource_mut<app::TypeRegistry>().bypass_change_detection().write();
        types.register_type<Select>();
        types.register_type<Deselect>();
        types.register_component<NoDeselect>();
    }
    const auto should_run = [](app::Res<SceneSelectionPluginSettings> settings) { return settings->enabled; };
    // The chain lets flags follow their events within the same update. Both of its steps stop when
    // the plugin is disabled; the shift step also needs default_multiselect_keys.
    app.add_systems(
        app::PreUpdate{},
        app::system("render_toolkit::scene_selection::multiselect_events", multiselect_events)
            .in_set(std::string(picking::PickSet::ProcessInput))
            .run_if([](app::Res<SceneSelectionPluginSettings> settings) { return settings->enabled && settings->default_multiselect_keys; }),
        app::chain(app::system("render_toolkit::scene_selection::send_selection_events",
                               [readers = SelectionReaders{}](app::World& world) mutable { send_selection_events(world, readers); }),
                   app::system("render_toolkit::scene_selection::update_state_from_events", update_state_from_events))
            .in_set(std::string(picking::PickSet::PostHover))
            .run_if(should_run));
    // Every pointer gets its multiselect flag.
    app.add_systems(app::PreUpdate{},
                    app::system("render_toolkit::scene_selection::add_pointer_multiselect",
                                [](app::Query<app::Entity, app::With<PointerId>, app::Without<PointerMultiselect>> fresh, app::Commands commands) {
                                    // The Without filter keeps a held flag from being reset each
                                    // frame. This system has no run condition, so new pointers get
                                    // their flag even while selection is disabled.
                                    for (app::Entity e : fresh) commands.entity(e).insert(PointerMultiselect{});
                                })
                        .before(std::string(picking::PickSet::ProcessInput)));
}

}  // namespace render_toolkit::scene_selection
