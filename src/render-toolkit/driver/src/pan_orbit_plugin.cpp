/*
 * Connects mouse and keyboard to the orbit camera. A press of the left or right button starts a
 * drag by storing the cursor position and the button in CameraMouseState; while a position is
 * stored, camera_controls turns each frame's cursor movement into an orbit (left) or a pan
 * (right), and the button's release clears the state. The systems must run in the order clear,
 * init, controls. Apart from that, the speeds in NavigateSettings are copied to the camera
 * whenever pending_apply is set, which a newly added camera also does.
 */
#include <render_toolkit/driver/camera_input.hpp>
#include <render_toolkit/driver/camera_panel.hpp>
#include <render_toolkit/driver/camera_view.hpp>
#include <render_toolkit/driver/orbit_controller.hpp>
#include <render_toolkit/driver/pan_orbit.hpp>

#include <render_platform/app/app.hpp>
#include <render_platform/app/app_exts.hpp>
#include <render_platform/render/camera.hpp>

#include <vorrik_log/log.hpp>

namespace render_toolkit::driver::pan_orbit {
namespace {

namespace app = render_platform::app;
namespace rr = render_platform::render;
namespace rw = render_platform::window;
using camera_input::CameraInputGateParam;

constexpr std::string_view kLogTarget = "render_toolkit::driver::pan_orbit";

const rw::MouseButton kLeft = rw::MouseButton::of(rw::MouseButton::Kind::Left);
const rw::MouseButton kRight = rw::MouseButton::of(rw::MouseButton::Kind::Right);

/// The one window; with none or several the step is skipped, warned about once.
std::optional<rw::WindowState> only_window(app::World& world, bool& warned) {
    auto window = world.query<const rw::WindowState>().single();
    if (window) return *window;
    // The flag belongs to the calling system, so init_cursor_pos and camera_controls each warn
    // once.
    if (!warned) vorrik_log::warn(kLogTarget, "Only support one window now");
    warned = true;
    return std::nullopt;
}

/// The camera that drags drive, when it is active and its controller enabled.
std::optional<app::Entity> drag_camera(app::World& world) {
    const std::optional<app::Entity> camera = CameraInputGateParam(world).get_input_camera<OrbitCamera, rr::Camera>(false);
    if (!camera || !world.get<rr::Camera>(*camera)->is_active || !world.get<OrbitCamera>(*camera)->enabled) return std::nullopt;
    return camera;
}

void set_camera_options(app::World& world) {
    // Clearing pending_apply is bookkeeping, so change detection is bypassed and the settings do
    // not count as changed.
    NavigateSettings& settings = world.resource_mut<NavigateSettings>().bypass_change_detection();
    auto single = world.query<OrbitCamera>().single();
    if (!single) return;  // still pending: tried again next frame
    app::Mut<OrbitCamera> orbit = *single;
    orbit->orbit_sensitivity = settings.orbit_speed;
    orbit->pan_sensitivity = settings.pan_speed;
    // Reached only when there is a single orbit camera; until then the flag stays set and the run
    // condition lets the system try again.
    settings.pending_apply = false;
}

void init_cursor_pos(app::World& world, bool& warned) {
    CameraMouseState& state = world.resource_mut<CameraMouseState>().bypass_change_detection();
    // A drag under way keeps its button: pressing the other one meanwhile does not take over.
    if (state.last_cursor_pos) return;
    if (!CameraInputGateParam(world).allows_pointer(false) || !drag_camera(world)) return;
    // Control blocks only the start of a drag; pressing it later does not end one.
    if (rw::either_held(world.resource<rw::KeyboardInput>(), rw::Key::ControlLeft, rw::Key::ControlRight)) return;
    const rw::MouseInput& buttons = world.resource<rw::MouseInput>();
    std::optional<rw::MouseButton> button;
    // Left comes first, so it wins when both go down in the same frame.
    for (const rw::MouseButton& candidate : {kLeft, kRight}) {
        // A click pressed and released within one frame is in just_pressed but no longer in
        // pressed, and starts no drag.
        if (buttons.just_pressed().contains(candidate) && buttons.pressed().contains(candidate)) {
            button = candidate;
            break;
        }
    }
    if (!button) return;
    const std::optional<rw::WindowState> window = only_window(world, warned);
    if (!window) return;
    if (const std::optional<Eigen::Vector2f> cursor = window->cursor_inside()) {
        // Stored in logical pixels, as camera_controls compares it: 300 physical pixels at a scale
        // factor of 1.5 are 200.
        state.last_cursor_pos = *cursor / window->scale_factor();
        state.button = button;
    } else {
        state.last_cursor_pos.reset();
        state.button.reset();
    }
}

void clear_camera_mouse_state(app::World& world) {
    CameraMouseState& state = world.resource_mut<CameraMouseState>().bypass_change_detection();
    // Only the button that started the drag ends it; releasing the other leaves the state alone.
    if (state.button && world.resource<rw::MouseInput>().just_released().contains(*state.button)) {
        state.last_cursor_pos.reset();
        state.button.reset();
    }
}

// Needs last_cursor_pos to be set, which the run condition in build ensures; it is dereferenced
// without a test.
void camera_controls(app::World& world, bool& warned) {
    const bool keyboard_ok = CameraInputGateParam(world).allows_keyboard();
    const std::optional<app::Entity> camera = drag_camera(world);
    if (!camera) return;
    const std::optional<rw::WindowState> window = only_window(world, warned);
    if (!window) return;
    CameraMouseState& state = world.resource_mut<CameraMouseState>().bypass_change_detection();
    const std::optional<Eigen::Vector2f> cursor = window->cursor_inside();
    // Leaving the window ends the drag. Coming back with the button still down does not resume it,
    // since init_cursor_pos waits for a new press.
    if (!cursor) {
        state.last_cursor_pos.reset();
        state.button.reset();
        return;
    }
    const Eigen::Vector2f pos = *cursor / window->scale_factor();
    const Eigen::Vector2f delta = pos - *state.last_cursor_pos;
    // Stored before the early returns below, so that the next delta covers just the movement since
    // this run and the view does not jump.
    state.last_cursor_pos = pos;
    if (!state.button || !world.resource<rw::MouseInput>().pressed().contains(*state.button)) return;
    const rw::MouseButton button = *state.button;
    if (button != kLeft && button != kRight) return;
    std::optional<camera_view::ViewRect> view = camera_view::view_rect(world, *world.get<rr::Camera>(*camera));
    // A copy, so no reference into the resource is held while the camera's components are borrowed
    // for writing.
    const NavigateSettings settings = world.resource<NavigateSettings>();
    app::Mut<OrbitCamera> orbit_camera = world.get_mut<OrbitCamera>(*camera);
    app::Mut<app::Transform> transform = world.get_mut<app::Transform>(*camera);
    app::Mut<rr::Projection> projection = world.get_mut<rr::Projection>(*camera);
    // Pan is called even for a zero delta, because the motion keys move the camera while the right
    // button is held still.
    if (button == kRight) {
        std::optional<Eigen::Vector2f> view_size;
        // Brought to logical pixels to match delta. Without a view rectangle the size stays empty
        // and pan can move by keys only.
        if (view) view_size = view->size / view->scale_factor;
        app::Mut<rr::Gizmos> gizmos = world.get_resource_mut<rr::Gizmos>();
        // A refused keyboard turns off just the motion keys; the drag itself still pans.
        pan(*orbit_camera, *transform, *projection, view_size, world.resource<rw::KeyboardInput>(), settings, delta, !keyboard_ok,
            gizmos ? &*gizmos : nullptr);
    } else if (!delta.isZero()) {
        // A button held still turns nothing: the orbit sets the pose from
        // its own angles, which a pose set since would lose.
        orbit(*window, *orbit_camera, *transform, *projection, settings.mode == NavigateMode::Fly, delta);
    }
}

bool button_edge(const rw::MouseInput::Set& set) { return set.contains(kLeft) || set.contains(kRight); }

}  // namespace

void OrbitCameraWrapperPlugin::build(app::App& app) {
    app::add_plugin_if_not<orbit_controller::OrbitCameraPlugin>(app);
    app::World& world = app.world();
    // Each resource is created only when absent, so values the application inserted before this
    // plugin are kept.
    if (!world.contains_resource<CameraMouseState>()) world.init_resource<CameraMouseState>();
    if (!world.contains_resource<CameraPanel>()) world.init_resource<CameraPanel>();
    if (!world.contains_resource<NavigateSettings>()) world.init_resource<NavigateSettings>();
    if (!world.contains_resource<SceneCameraSettings>()) world.init_resource<SceneCameraSettings>();
    if (!world.contains_resource<rw::KeyboardInput>()) world.init_resource<rw::KeyboardInput>();
    if (!world.contains_resource<rw::MouseInput>()) world.init_resource<rw::MouseInput>();
    const std::string set(camera_input::CameraInputSystemSet);
    // A new orbit controller takes the speeds too.
    app.add_systems(app::Update{},
                    app::chain(app::system("render_toolkit::driver::pan_orbit::apply_on_new_orbit_camera",
                                           [](app::Query<app::Entity, app::Added<OrbitCamera>> added, app::ResMut<NavigateSettings> settings) {
                                               // Being chained before set_camera_options, this lets
                                               // a new camera get its speeds in the same frame. The
                                               // flag is written only when a camera was added.
                                               if (!added.is_empty()) settings->pending_apply = true;
                                           }),
                               app::system("render_toolkit::driver::pan_orbit::set_camera_options", set_camera_options)
                                   .run_if([](app::Res<NavigateSettings> settings) { return settings->pending_apply; })),
                    app::system("render_toolkit::driver::pan_orbit::pop_setting_panel", pop_setting_panel)
                        .run_if([](app::Res<CameraPanel> panel) { return panel->open; }));
    // Clearing comes before init_cursor_pos for a button released and pressed again within one
    // frame: the other way round, init would find the old position and return, and the clear would
    // then drop the new drag. The order is given by system name, so the strings must match the
    // names exactly.
    app.add_systems(
        app::PostUpdate{},
        app::system("render_toolkit::driver::pan_orbit::clear_camera_mouse_state", clear_camera_mouse_state)
            .before("render_toolkit::driver::pan_orbit::init_cursor_pos")
            .in_set(set)
            .run_if([](app::Res<rw::MouseInput> buttons) { return button_edge(buttons->just_released()); }),
        app::system("render_toolkit::driver::pan_orbit::init_cursor_pos",
                    [warned = false](app::World& world) mutable { init_cursor_pos(world, warned); })
            .in_set(set)
            .run_if([](app::Res<rw::MouseInput> buttons) { return button_edge(buttons->just_pressed()); }),
        app::system("render_toolkit::driver::pan_orbit::camera_controls",
                    [warned = false](app::World& world) mutable { camera_controls(world, warned); })
            .in_set(set)
            .after("render_toolkit::driver::pan_orbit::init_cursor_pos")
            .run_if([](app::Res<CameraMouseState> state) { return state->last_cursor_pos.has_value(); }));
}

}  // namespace render_toolkit::driver::pan_orbit
