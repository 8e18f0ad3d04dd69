/*
 * Checks when camera code may use the pointer and the keyboard, and which camera receives them, in
 * the editor and in a plain window. Each table row describes a world (panes with markers and
 * bindings, GUI claims, a cursor); one parameterised test builds that world, puts the gate over it
 * and compares five answers. In the editor the camera comes from the hovered pane or from the pane
 * that owns input. Two further tests cover the lookup by component, without and with the editor.
 */
#include <test_support/render_toolkit/camera_rig.hpp>

#include <render_toolkit/driver/camera_input.hpp>

#include <tarquen_editor/editor.hpp>
#include <tarquen_editor/view/components.hpp>
#include <tarquen_editor/viewport.hpp>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace render_toolkit::driver::camera_input {
namespace {

using namespace driver::testing;
namespace view = tarquen_editor::view;
namespace vp = tarquen_editor::viewport;

/// One viewport pane: its markers and what its binding stands for.
struct Pane {
    bool hovered = false;
    bool owner = false;
    bool active = true;
    enum class Bound { camera_a, camera_b, despawned, not_window_camera, unbound } bound = Bound::camera_a;
};

// Rows fill these fields by position, so a field added in the middle shifts the values after it.
// Rows without an editor stop after `keyboard`: their two expected cameras stay empty, although
// the world holds cameras A and B.
struct GateCase {
    std::string name;
    bool editor = true;
    std::optional<rw::GuiInputClaims> gui = rw::GuiInputClaims{};
    std::vector<Pane> panes;
    std::optional<std::array<double, 2>> cursor = std::array<double, 2>{400.0, 300.0};
    // Expected answers.
    bool pointer_hover = false;
    bool pointer_press = false;
    bool keyboard = false;
    std::optional<int> hovered_camera;  // 0: camera A, 1: camera B
    std::optional<int> owner_camera;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// GateCase; a failing row is then printed by its name.
void PrintTo(const GateCase& c, std::ostream* os) { *os << c.name; }

rw::GuiInputClaims claims(bool wants_pointer, bool using_pointer, bool over_area, bool wants_keyboard) {
    rw::GuiInputClaims c;
    c.wants_pointer = wants_pointer;
    c.using_pointer = using_pointer;
    c.pointer_over_area = over_area;
    c.wants_keyboard = wants_keyboard;
    return c;
}

using B = Pane::Bound;
// Hovered and owning input; the omitted members keep their defaults, so the pane is active and
// bound to camera A.
const Pane kBoth{true, true};

// The rows pin down which claim blocks what. `wants_pointer` blocks hover input but not a press,
// with and without the editor. A press is blocked by `using_pointer` in the editor and by
// `pointer_over_area` outside it: the editor row claiming (true, false, true, false) still allows
// the press. A missing GUI context refuses everything in the editor and nothing outside it. The
// cursor range is half open: x = 799 passes and x = 800 does not.
std::vector<GateCase> gate_cases() {
    return {
        {"EditorPaneHoveredAndOwning", true, rw::GuiInputClaims{}, {kBoth}, {{400, 300}}, true, true, true, 0, 0},
        {"EditorTwoHoveredPanesGiveNone", true, rw::GuiInputClaims{}, {{true, true}, {true, false, true, B::camera_b}}, {{400, 300}},
         false, false, true, std::nullopt, 0},
        {"EditorHoverOverPaneNotOwningInput", true, rw::GuiInputClaims{}, {{true, false}, {false, true, true, B::camera_b}},
         {{400, 300}}, true, false, true, 0, 1},
        {"EditorNoOwnerRefusesKeyboard", true, rw::GuiInputClaims{}, {{true, false}}, {{400, 300}}, true, false, false, 0,
         std::nullopt},
        {"EditorGuiWantsPointerBlocksHoverOnly", true, claims(true, false, true, false), {kBoth}, {{400, 300}}, false, true, true, 0,
         0},
        {"EditorGuiUsingPointerBlocksPress", true, claims(false, true, false, false), {kBoth}, {{400, 300}}, true, false, true, 0, 0},
        {"EditorGuiWantsKeyboard", true, claims(false, false, false, true), {kBoth}, {{400, 300}}, true, true, false, 0, 0},
        {"EditorNoGuiContextRefusesAll", true, std::nullopt, {kBoth}, {{400, 300}}, false, false, false, 0, 0},
        {"EditorInactiveHoveredPaneIgnored", true, rw::GuiInputClaims{}, {{true, true, false}}, {{400, 300}}, false, false, false,
         std::nullopt, std::nullopt},
        {"EditorDespawnedCamera", true, rw::GuiInputClaims{}, {{true, true, true, B::despawned}}, {{400, 300}}, false, false, false,
         std::nullopt, std::nullopt},
        {"EditorBoundEntityIsNoWindowCamera", true, rw::GuiInputClaims{}, {{true, true, true, B::not_window_camera}}, {{400, 300}},
         false, false, false, std::nullopt, std::nullopt},
        {"EditorUnboundPane", true, rw::GuiInputClaims{}, {{true, true, true, B::unbound}}, {{400, 300}}, false, false, false,
         std::nullopt, std::nullopt},
        {"CursorOnRightEdgeRefused", true, rw::GuiInputClaims{}, {kBoth}, {{800, 300}}, false, false, true, 0, 0},
        {"CursorOnBottomEdgeRefused", false, rw::GuiInputClaims{}, {}, {{10, 600}}, false, false, true},
        {"CursorJustInsideCorner", false, rw::GuiInputClaims{}, {}, {{799, 599}}, true, true, true},
        {"CursorOutside", false, rw::GuiInputClaims{}, {}, std::nullopt, false, false, true},
        {"NoEditorNoGuiContextAllowsAll", false, std::nullopt, {}, {{400, 300}}, true, true, true},
        {"NoEditorGuiWantsPointer", false, claims(true, false, false, false), {}, {{400, 300}}, false, true, true},
        {"NoEditorPointerOverGuiArea", false, claims(false, false, true, false), {}, {{400, 300}}, true, false, true},
        {"NoEditorGuiWantsKeyboard", false, claims(false, false, false, true), {}, {{400, 300}}, true, true, false},
    };
}

// The table's runs are listed under `Cases/Gate`, apart from the plain `Gate` tests below.
class Gate : public ::testing::TestWithParam<GateCase> {};

// Cameras A and B exist for every row, so a pane bound to neither must yield no camera instead of
// falling back on one of them.
TEST_P(Gate, AnswersAsTheMarkersAndClaimsSay) {
    const GateCase& c = GetParam();
    CameraRig rig;
    const app::Entity a = rig.spawn_camera(0, 0, 5);
    const app::Entity b = rig.spawn_camera(0, 0, 5);
    // Despawned at once, so that `gone` is a handle to an entity that is no longer alive.
    const app::Entity gone = rig.world.spawn(spawn::camera::WindowCamera{});
    rig.world.despawn(gone);
    // Has a Camera but no WindowCamera, so a pane bound to it gives no input camera.
    const app::Entity plain = rig.world.spawn(rr::Camera{});
    if (c.editor) rig.world.insert_resource(tarquen_editor::Editor{});
    // An empty `gui` inserts nothing, which is how a row stands for a missing GUI context.
    if (c.gui) rig.world.insert_resource(*c.gui);
    rig.world.get_mut<rw::WindowState>(rig.window)->physical_cursor = c.cursor;
    for (const Pane& pane : c.panes) {
        vp::ViewportCameraBinding binding;
        // The cases use different binding kinds, so Direct, Indexed and Free are resolved here as
        // well as Unbound.
        switch (pane.bound) {
            case B::camera_a: binding.binding = vp::Direct{a}; break;
            case B::camera_b: binding.binding = vp::Indexed{0, 1, b}; break;
            case B::despawned: binding.binding = vp::Direct{gone}; break;
            case B::not_window_camera: binding.binding = vp::Free{plain}; break;
            case B::unbound: binding.binding = vp::Unbound{}; break;
        }
        const app::Entity e = rig.world.spawn(vp::ViewportState{}, binding);
        // The markers are independent of each other: in EditorHoverOverPaneNotOwningInput one pane
        // is hovered and another owns input, so hovering resolves to A and ownership to B.
        if (pane.hovered) rig.world.insert(e, view::ViewHovered{});
        if (pane.owner) rig.world.insert(e, view::ViewInputOwner{});
        if (pane.active) rig.world.insert(e, view::ViewActive{});
    }
    const CameraInputGateParam gate(rig.world);
    // The argument picks the rule: true asks about hover input, false about a press.
    EXPECT_EQ(gate.allows_pointer(true), c.pointer_hover);
    EXPECT_EQ(gate.allows_pointer(false), c.pointer_press);
    EXPECT_EQ(gate.allows_keyboard(), c.keyboard);
    // The table is built before any entity exists, so it names cameras by index; 0 becomes A and 1
    // becomes B.
    const auto camera = [&](std::optional<int> i) { return i ? std::optional<app::Entity>(*i == 0 ? a : b) : std::nullopt; };
    EXPECT_EQ(gate.resolve_input_camera(true), camera(c.hovered_camera));
    EXPECT_EQ(gate.resolve_input_camera(false), camera(c.owner_camera));
}

INSTANTIATE_TEST_SUITE_P(Cases, Gate, ::testing::ValuesIn(gate_cases()), [](const auto& info) { return info.param.name; });

TEST(Gate, WithoutEditorTheInputCameraIsTheOnlyOne) {
    CameraRig rig;
    const app::Entity a = rig.spawn_camera(0, 0, 5);
    const CameraInputGateParam gate(rig.world);
    EXPECT_EQ(gate.get_input_camera<pan_orbit::OrbitCamera>(true), a);
    EXPECT_EQ(gate.get_input_camera<pan_orbit::OrbitCamera>(false), a);
    // The gate built above notices this camera too, so it must look at the world on each call. Two
    // candidates give no camera, not the first one.
    rig.spawn_camera(0, 0, 5);
    EXPECT_EQ(gate.get_input_camera<pan_orbit::OrbitCamera>(true), std::nullopt);
}

TEST(Gate, InTheEditorTheInputCameraMustMatchTheCallersComponents) {
    CameraRig rig;
    rig.world.insert_resource(tarquen_editor::Editor{});
    // Spawned without an OrbitCamera: the pane's camera is found when only rr::Camera is asked
    // for, and refused once OrbitCamera is required too.
    const app::Entity a = rig.world.spawn(rr::Camera{}, spawn::camera::WindowCamera{});
    rig.world.spawn(vp::ViewportState{}, vp::ViewportCameraBinding{vp::Direct{a}}, view::ViewActive{}, view::ViewHovered{});
    const CameraInputGateParam gate(rig.world);
    EXPECT_EQ(gate.get_input_camera<rr::Camera>(true), a);
    // The extra parentheses keep the comma between the template arguments from splitting the
    // macro's arguments.
    EXPECT_EQ((gate.get_input_camera<rr::Camera, pan_orbit::OrbitCamera>(true)), std::nullopt);
    // The pane is hovered but has no ViewInputOwner, so no camera is given for a press.
    EXPECT_EQ(gate.get_input_camera<rr::Camera>(false), std::nullopt);
}

}  // namespace
}  // namespace render_toolkit::driver::camera_input
