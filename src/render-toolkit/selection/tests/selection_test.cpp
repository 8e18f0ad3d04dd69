/*
 * Tests the selection plugin without windows, cameras or ray casts: presses and clicks are put
 * straight into the event queues, and one app update runs the systems. A table covers the rules,
 * comparing the final flags of two entities and the number of events sent. Separate tests cover
 * event precedence, disabling, events held back by the GUI, and type registration.
 */
#include <render_toolkit/scene_selection/scene_selection.hpp>

#include <render_platform/app/app.hpp>
#include <render_platform/app/type_registry.hpp>
#include <render_platform/window/input_state.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace render_toolkit::scene_selection {
namespace {

namespace app = render_platform::app;
namespace rw = render_platform::window;
using picking::PointerButton;
using picking::PointerEvent;

/// The entities of a case: 0 and 1 selectable, 2 pickable only, 3 with `NoDeselect`.
enum Target { A, B, Plain, Keeper };

// One hand-made event. Press and click are separate entries, so a case can send either one without
// the other.
struct Pointer {
    bool press = false;  // a press event (else a click)
    Target target = A;
    PointerButton button = PointerButton::Primary;
};

// The table fills this by position, so a new or moved field shifts the values in each row. selects
// and deselects count the events sent during the tested update, not the entities whose flags
// changed.
struct SelectionCase {
    std::string name;
    std::vector<bool> selected_before;  // A, B
    std::vector<Pointer> events;
    // Independent of the events list. Set together with a press it stands for a hit on an entity;
    // set with an empty list it stands for a press on empty space.
    bool left_down = false;  // the left button went down this frame
    bool shift = false;
    bool deselect_on_empty_press = true;
    bool gui_wants_pointer = false;
    std::vector<bool> selected_after;
    std::size_t selects = 0;
    std::size_t deselects = 0;
};

// GoogleTest finds this by name lookup and prints the case name in place of the raw bytes.
void PrintTo(const SelectionCase& c, std::ostream* os) { *os << c.name; }

constexpr Pointer press(Target t, PointerButton b = PointerButton::Primary) { return Pointer{true, t, b}; }
constexpr Pointer click(Target t, PointerButton b = PointerButton::Primary) { return Pointer{false, t, b}; }

std::vector<SelectionCase> selection_cases() {
    // The four flags in each row are left_down, shift, deselect_on_empty_press and
    // gui_wants_pointer. In PressOnBDeselectsAThenClickSelectsB the press queues a Deselect for A
    // and the click a Select for B, giving {false, true} with one event of each kind. In
    // EmptyPressDeselectsAll no press is read although the button is down, so A and B each get a
    // Deselect.
    return {
        {"ClickSelects", {false, false}, {click(A)}, false, false, true, false, {true, false}, 1, 0},
        {"PressOnBDeselectsAThenClickSelectsB", {true, false}, {press(B), click(B)}, true, false, true, false, {false, true}, 1, 1},
        {"ShiftClickOnSelectedDeselects", {true, false}, {click(A)}, false, true, true, false, {false, false}, 0, 1},
        {"ShiftClickOnOtherAdds", {true, false}, {press(B), click(B)}, true, true, true, false, {true, true}, 1, 0},
        {"PressOnPickableOnlyDeselectsAll", {true, true}, {press(Plain)}, true, false, true, false, {false, false}, 0, 2},
        {"PressOnNoDeselectKeepsAll", {true, true}, {press(Keeper)}, true, false, true, false, {true, true}, 0, 0},
        {"EmptyPressDeselectsAll", {true, true}, {}, true, false, true, false, {false, false}, 0, 2},
        {"EmptyPressWithShiftKeepsAll", {true, true}, {}, true, true, true, false, {true, true}, 0, 0},
        {"EmptyPressRuleOff", {true, false}, {}, true, false, false, false, {true, false}, 0, 0},
        {"SecondaryClickDoesNothing", {false, false}, {press(A, PointerButton::Secondary), click(A, PointerButton::Secondary)}, false,
         false, true, false, {false, false}, 0, 0},
        {"GuiWantsPointerStopsAll", {true, false}, {press(B), click(B)}, true, false, true, true, {true, false}, 0, 0},
        {"ClickOnSelectedWithoutShiftKeepsIt", {true, false}, {click(A)}, false, false, true, false, {true, false}, 0, 0},
    };
}

// An app with the selection plugin, one pointer and the four target entities.
struct SelectionRig {
    SelectionRig() {
        app.add_plugins(SceneSelectionPlugin{});
        // The plugin creates keyboard input but not mouse input, and the empty-press cases need
        // the latter.
        world.init_resource<rw::MouseInput>();
        // The pointer needs a location, as the empty-press rule sends nothing without one.
        pointer = world.spawn(picking::PointerId{}, picking::PointerLocation{picking::Location{app::Entity::PLACEHOLDER, {10, 10}}});
        // The order has to match Target, whose values index this vector.
        entities = {world.spawn(ScenePickSelection{}), world.spawn(ScenePickSelection{}), world.spawn(), world.spawn(NoDeselect{})};
        // Gives the pointer its PointerMultiselect before a test starts; a shift click would
        // otherwise find no flag to read.
        app.update();
    }
    template <class E>
    void send(Target target, E payload) {
        // The default PointerId equals that of the spawned pointer, which is how the multiselect
        // lookup finds its flag.
        world.resource_mut<app::Events<PointerEvent<E>>>()->send(
            {picking::PointerId{}, picking::Location{app::Entity::PLACEHOLDER, {10, 10}}, entities[target], payload});
    }
    // Valid for A and B alone; the other two entities have no ScenePickSelection, so the pointer
    // would be null.
    bool selected(Target t) const { return world.get<ScenePickSelection>(entities[t])->in_selection; }

    app::App app;
    // A reference into app, so app has to be declared, and thus constructed, first.
    app::World& world = app.world();
    app::Entity pointer;
    std::vector<app::Entity> entities;
};

class Selection : public ::testing::TestWithParam<SelectionCase> {};

TEST_P(Selection, EventsAndFlagsFollowTheRules) {
    const SelectionCase& c = GetParam();
    SelectionRig rig;
    for (Target t : {A, B}) rig.world.get_mut<ScenePickSelection>(rig.entities[t])->in_selection = c.selected_before[t];
    rig.world.resource_mut<SceneSelectionPluginSettings>()->deselect_on_empty_press = c.deselect_on_empty_press;
    // Inserted just for the cases that need it, so the remaining ones also cover the absent
    // resource.
    if (c.gui_wants_pointer) rig.world.insert_resource(rw::GuiInputClaims{.wants_pointer = true});
    // The right key is used here and the left one in the disabled test, which covers both shift
    // keys.
    if (c.shift) rig.world.resource_mut<rw::KeyboardInput>()->press(rw::KeyCode::named(rw::Key::ShiftRight));
    if (c.left_down) rig.world.resource_mut<rw::MouseInput>()->press(rw::MouseButton::of(rw::MouseButton::Kind::Left));
    for (const Pointer& p : c.events) {
        if (p.press) {
            rig.send(p.target, picking::Press{p.button});
        } else {
            rig.send(p.target, picking::Click{p.button});
        }
    }
    // Starting the cursors at the next id leaves out earlier events, so the lengths below count
    // what this one update sent.
    std::uint64_t select_cursor = rig.world.resource<app::Events<PointerEvent<Select>>>().next_id();
    std::uint64_t deselect_cursor = rig.world.resource<app::Events<PointerEvent<Deselect>>>().next_id();
    rig.app.update();
    EXPECT_EQ(rig.selected(A), c.selected_after[0]);
    EXPECT_EQ(rig.selected(B), c.selected_after[1]);
    EXPECT_EQ(app::EventReader(rig.world.resource<app::Events<PointerEvent<Select>>>(), select_cursor).len(), c.selects);
    EXPECT_EQ(app::EventReader(rig.world.resource<app::Events<PointerEvent<Deselect>>>(), deselect_cursor).len(), c.deselects);
}

// The case names become part of the test names, so they must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Cases, Selection, ::testing::ValuesIn(selection_cases()), [](const auto& info) { return info.param.name; });

TEST(Selection, DeselectWinsOverSelectInOneFrame) {
    SelectionRig rig;
    // Sent directly, with no press or click behind them, so this exercises
    // update_state_from_events alone. B shows that a Select without a matching Deselect still
    // applies.
    rig.send(A, Select{});
    rig.send(A, Deselect{});
    rig.send(B, Select{});
    rig.app.update();
    EXPECT_FALSE(rig.selected(A));
    EXPECT_TRUE(rig.selected(B));
}

TEST(Selection, DisabledSendsNothingAndStopsTheMultiselectFlags) {
    SelectionRig rig;
    rig.world.resource_mut<SceneSelectionPluginSettings>()->enabled = false;
    rig.world.resource_mut<rw::KeyboardInput>()->press(rw::KeyCode::named(rw::Key::ShiftLeft));
    rig.send(A, picking::Click{});
    rig.app.update();
    EXPECT_FALSE(rig.selected(A));
    // The flag component exists from the rig's first update; it stays false because the key step
    // does not run while disabled.
    EXPECT_FALSE(rig.world.get<PointerMultiselect>(rig.pointer)->multiselect_held);
    rig.world.resource_mut<SceneSelectionPluginSettings>()->enabled = true;
    // Shift is still down from before, so the flag rises as soon as the step runs again, without a
    // new key press.
    rig.app.update();
    EXPECT_TRUE(rig.world.get<PointerMultiselect>(rig.pointer)->multiselect_held);
}

TEST(Selection, EventsLeftUnreadWhileTheGuiWantsThePointerAreReadLater) {
    SelectionRig rig;
    rig.world.insert_resource(rw::GuiInputClaims{.wants_pointer = true});
    // The click arrives during the frame, as the picking sends it.
    bool send = true;
    rig.app.add_systems(app::PreUpdate{}, app::system("test::click_a",
                                                      [&](app::World&) {
                                                          // The exchange makes this a single click although
                                                          // the system runs in both updates. A second one
                                                          // would hide whether the first was kept.
                                                          if (std::exchange(send, false)) rig.send(A, picking::Click{});
                                                      })
                                              .before(std::string(picking::PickSet::PostHover)));
    // The selection step returns before moving its click cursor, so the click stays unread.
    rig.app.update();
    EXPECT_FALSE(rig.selected(A));
    rig.world.resource_mut<rw::GuiInputClaims>()->wants_pointer = false;
    // Nothing new is sent here; A is selected by the click from the previous update.
    rig.app.update();
    EXPECT_TRUE(rig.selected(A));
}

TEST(Selection, RegistersItsRecordsUnderTheirTypePaths) {
    SelectionRig rig;
    const app::TypeRegistry::Read types = rig.world.resource<app::TypeRegistry>().read();
    for (const char* path : {"render_toolkit::scene_selection::Select", "render_toolkit::scene_selection::Deselect",
                             "render_toolkit::scene_selection::NoDeselect"}) {
        const app::TypeRegistration* found = types.get_with_type_path(path);
        ASSERT_NE(found, nullptr) << path;
        // The three types are plain markers without data, so their registrations list no fields.
        EXPECT_TRUE(found->info.fields.empty());
    }
    // NoDeselect sits on entities and is therefore registered as a component, unlike the two event
    // payloads.
    EXPECT_TRUE(types.get_with_type_path("render_toolkit::scene_selection::NoDeselect")->component.has_value());
}

}  // namespace
}  // namespace render_toolkit::scene_selection
