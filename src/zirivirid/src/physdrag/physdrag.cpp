/*
 * Lets the pointer pull a link of the first simulated world, while the editor is playing. A press
 * of the left button with Ctrl held casts a ray to find the grabbed point, and later cursor
 * positions are projected onto a plane through that point. Three chained systems pass the result
 * on: the first starts and ends the drag, the second sends the plane hit as a DragTargetEvent, and
 * the third writes it to the world's PickDrager and draws the markers. DesktopDragState keeps the
 * grab point and the camera pose of the press, while PhysDragger keeps the latest target.
 */
#include <zirivirid/physdrag/physdrag.hpp>

#include <rararerud/plugins/pickdrag.hpp>
#include <rararerud_core/data/kinematics.hpp>
#include <rararerud_raycast/raycast_low/context.hpp>
#include <render_platform/app/app.hpp>
#include <render_platform/app/schedule.hpp>
#include <render_toolkit/driver/camera_view.hpp>
#include <vorrik_log/log.hpp>
#include <vorrik_utils/format.hpp>
#include <vorrik_utils/type_key.hpp>

#include <cmath>

namespace zirivirid::physdrag {

namespace {

namespace rp = render_platform::app;
namespace rr = render_platform::render;
namespace rw = render_platform::window;
namespace camera_view = render_toolkit::driver::camera_view;
using rararerud::plugins::pickdrag::PickDrager;
using rararerud_core::data::kinematics::GlobalTransforms;
using Sim = rararerud::rararerud::RarareRud;

const rw::MouseButton kLeft = rw::MouseButton::of(rw::MouseButton::Kind::Left);
const Eigen::Vector4f kGreen(0, 1, 0, 1);
const Eigen::Vector4f kRed(1, 0, 0, 1);
constexpr float kGrabRadius = 0.02f;
constexpr float kTargetRadius = 0.015f;
constexpr std::uint32_t kSphereSegments = 32;
/// Below this the pointer's ray runs along the drag plane.
constexpr float kParallel = 1e-6f;

/// Where a window camera draws: its viewport, else the whole window.
camera_view::ViewRect window_rect(const rr::Camera& camera, const rw::WindowState& window) {
    return camera_view::view_rect(
        camera, Eigen::Vector2f(static_cast<float>(window.physical_width), static_cast<float>(window.physical_height)), window.scale_factor());
}

/// The view direction of a camera pose: its -Z axis.
Eigen::Vector3f viewing_direction(const rp::GlobalTransform& pose) { return -pose.matrix3().col(2).normalized(); }

/// Clears the drag and lets go of the first world's picked link.
void end_drag(PhysDragger& dragger, DesktopDragState& drag, Sim& sim) {
    drag.dragging = false;
    dragger.target.reset();
    // The two resources above are reset even when no world exists; only the component part needs
    // instance 0.
    if (sim.instances.items.empty()) return;
    if (PickDrager* picked = sim.instances.items[0].state.components.find_mut<PickDrager>()) {
        picked->release();
        picked->target = Eigen::Vector3f::Zero();
    }
}

/// True while the editor exists and its play button is on (paused or not).
bool editor_playing(std::optional<rp::Res<tarquen_editor::Editor>> editor) {
    // Without an editor resource this is false, so the systems gated by it do not run.
    return editor && (*editor)->play_state == tarquen_editor::PlayState::Playing;
}

}  // namespace

// Ctrl has to stay down for the whole drag: with the cursor inside the window, releasing either
// the button or the last held Ctrl key ends it.
void desktop_drag_input_system(rp::Res<rw::MouseInput> buttons, rp::Res<rw::KeyboardInput> keys, PrimaryWindows windows,
                               SystemCameras cameras, rp::ResMut<PhysDragger> dragger, rp::ResMut<DesktopDragState> drag,
                               rp::ResMut<Sim> sim) {
    auto window = windows.single();
    if (!window) return;
    const rw::WindowState& window_state = *window;
    const std::optional<Eigen::Vector2f> cursor = window_state.cursor_inside();
    if (!cursor) return;
    const bool ctrl = rw::either_held(*keys, rw::Key::ControlLeft, rw::Key::ControlRight);
    // Only the frame of the press casts a ray, so holding the button does not move the grab point.
    if (ctrl && buttons->just_pressed().contains(kLeft)) {
        auto camera = cameras.single();
        if (!camera) return;
        const auto& [lens, projection, pose] = *camera;
        const camera_view::Ray ray = camera_view::view_ray(window_rect(lens, window_state), pose, projection, *cursor);
        // Both checks must come before the block below, which dereferences the model and indexes
        // instance 0.
        if (sim.read().model() && !sim.read().instances.items.empty()) {
            const rararerud_raycast::raycast_low::RaycastInfo pick_ray{{ray.origin, ray.direction.normalized()},
                                                                       dragger.read().pick_distance, false};
            Sim& simulation = *sim;
            if (const std::optional<Eigen::Vector3f> hit =
                    PickDrager::pick(*simulation.model(), simulation.instances.items[0].state, pick_ray)) {
                drag->dragging = true;
                drag->grab_point = *hit;
                // The pose is frozen at the press, so the drag plane stays in place if the camera
                // moves during the drag.
                drag->drag_pose = pose;
            }
        }
    }
    // Tested after the press, so a press and release within one frame leave no drag behind.
    if (drag.read().dragging && (buttons->just_released().contains(kLeft) || !ctrl)) end_drag(*dragger, *drag, *sim);
}

// Intersects the cursor's ray with the plane that passes through the grab point and faces the
// camera pose of the press, so the target keeps its depth in that view. When no hit can be
// computed no event is sent, and the target stored earlier stays in force.
void desktop_drag_update_system(rp::Res<DesktopDragState> drag, PrimaryWindows windows, SystemCameras cameras,
                                rp::EventWriter<DragTargetEvent> targets) {
    if (!drag->dragging) return;
    auto window = windows.single();
    if (!window) return;
    const rw::WindowState& window_state = *window;
    const std::optional<Eigen::Vector2f> cursor = window_state.cursor_inside();
    if (!cursor) return;
    auto camera = cameras.single();
    if (!camera) return;
    const auto& [lens, projection, pose] = *camera;
    // The projection is the camera's own; the pose is the one of the press.
    const camera_view::Ray ray = camera_view::view_ray(window_rect(lens, window_state), drag->drag_pose, projection, *cursor);
    const Eigen::Vector3f normal = viewing_direction(drag->drag_pose);
    const float along = ray.direction.dot(normal);
    if (std::abs(along) < kParallel) return;
    // With origin (0,0,0), normal (0,0,-1), grab point (0,0,-2) and direction (0.5,0,-1), along is
    // 1 and distance is 2, giving the target (1,0,-2). The direction need not have unit length,
    // because its scale cancels between distance and direction.
    const float distance = (drag->grab_point - ray.origin).dot(normal) / along;
    // A negative distance puts the plane behind the ray's origin.
    if (distance < 0.0f) return;
    targets.send(DragTargetEvent{ray.origin + distance * ray.direction});
}

void phys_drag_system(rp::EventReader<DragTargetEvent> targets, rp::ResMut<PhysDragger> dragger, rp::ResMut<DesktopDragState> drag,
                      rp::ResMut<Sim> sim, std::optional<rp::ResMut<rr::Gizmos>> gizmos) {
    if (sim.read().instances.items.empty()) return;
    // When several events are waiting, the last one wins. The point is stored, so frames without
    // an event still apply it.
    for (const DragTargetEvent& event : targets.read()) dragger->target = event.point;
    const std::optional<Eigen::Vector3f> target = dragger.read().target;
    if (!target) return;
    auto& components = sim->instances.items[0].state.components;
    PickDrager* picked = components.find_mut<PickDrager>();
    if (picked == nullptr) return;
    // Written before the marker check, so hiding the markers does not stop the pull.
    picked->target = *target;
    if (!dragger.read().show_markers || !picked->link) return;
    const GlobalTransforms* transforms = components.find<GlobalTransforms>();
    if (transforms == nullptr) {
        // A state without its links' poses is broken; the drag ends rather than the application.
        vorrik_log::error(kLogTarget, "Data not found: {}", vorrik_utils::format::quoted(vorrik_utils::type_name<GlobalTransforms>()));
        end_drag(*dragger, *drag, *sim);
        return;
    }
    if (!gizmos) return;
    const auto& frame = transforms->transforms[*picked->link];
    const Eigen::Vector3f anchor = frame.rotation.transpose() * picked->local_anchor + frame.translation;
    rr::GizmoGroup group = (*gizmos)->group();
    group.sphere(anchor, Eigen::Quaternionf::Identity(), kGrabRadius, kGreen, kSphereSegments);
    group.line(anchor, *target, kRed);
    group.sphere(*target, Eigen::Quaternionf::Identity(), kTargetRadius, kRed, kSphereSegments);
}

void PhysDragPlugin::build(rp::App& app) {
    app.insert_resource(PhysDragger{});
    // A DesktopDragState inserted before this plugin is kept, while PhysDragger is set to its
    // defaults.
    if (!app.world().contains_resource<DesktopDragState>()) app.init_resource<DesktopDragState>();
    app.add_event<DragTargetEvent>();
    // The chain's order lets a press reach the picked link in the same frame: the drag starts, its
    // target is sent, then applied.
    app.add_systems(rp::Update{}, rp::chain(rp::system("zirivirid::physdrag::desktop_drag_input_system", &desktop_drag_input_system),
                                            rp::system("zirivirid::physdrag::desktop_drag_update_system", &desktop_drag_update_system),
                                            rp::system("zirivirid::physdrag::phys_drag_system", &phys_drag_system))
                                      .run_if(&editor_playing));
}

}  // namespace zirivirid::physdrag
