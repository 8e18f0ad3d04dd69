/*
 * Points the orbit camera at something by moving only its target focus and target radius, so the
 * orbit controller eases the view there. `CameraAutoFocus::apply` copies a given focus and radius,
 * while `handle_auto_focus` derives them from the current selection when F goes down. A
 * perspective camera frames the world box of the selected meshes; without such a box, or with
 * another projection, the spread of the selected origins decides. Yaw and pitch targets are not
 * touched, so the viewing direction is kept.
 */
#include <render_toolkit/driver/auto_focus.hpp>

#include <render_toolkit/driver/camera_input.hpp>
#include <render_toolkit/driver/orbit_camera.hpp>
#include <render_toolkit/driver/pan_orbit.hpp>
#include <render_toolkit/scene_selection/selection_records.hpp>

#include <render_platform/app/app.hpp>
#include <render_platform/app/assets.hpp>
#include <render_platform/app/transform.hpp>
#include <render_platform/render/camera.hpp>
#include <render_platform/render/mesh.hpp>
#include <render_platform/render/projection.hpp>
#include <render_platform/window/input_state.hpp>

#include <algorithm>
#include <optional>
#include <utility>
#include <variant>

namespace render_toolkit::driver::auto_focus {
namespace {

namespace app = render_platform::app;
namespace rr = render_platform::render;
namespace rw = render_platform::window;
using pan_orbit::OrbitCamera;

// The world box of the selected entities' meshes, when any is loaded.
std::optional<std::pair<Eigen::Vector3f, Eigen::Vector3f>> selected_mesh_box(app::World& world) {
    const auto* meshes = world.get_resource<app::Assets<rr::Mesh>>();
    if (meshes == nullptr) return std::nullopt;
    std::optional<std::pair<Eigen::Vector3f, Eigen::Vector3f>> box;
    for (auto [selection, global, shown] :
         world.query<const scene_selection::ScenePickSelection, const app::GlobalTransform, const rr::Mesh3d>()) {
        if (!selection.in_selection) continue;
        const rr::Mesh* mesh = meshes->get(shown.mesh);
        if (mesh == nullptr) continue;
        const Eigen::Matrix4f to_world = global.to_matrix();
        // Every vertex is taken to world space before it is compared, so the box fits a rotated or
        // scaled mesh. The first vertex seeds both corners, and without any vertex the box stays
        // empty.
        for (const Eigen::Vector3f& local : mesh->positions) {
            const Eigen::Vector3f p = (to_world * local.homogeneous()).head<3>();
            if (!box) box = std::pair{p, p};
            box->first = box->first.cwiseMin(p);
            box->second = box->second.cwiseMax(p);
        }
    }
    return box;
}

}  // namespace

// Moves the first orbit camera the query yields; with none, nothing happens.
void CameraAutoFocus::apply(app::World& world) {
    for (app::Mut<OrbitCamera> orbit : world.query<OrbitCamera>()) {
        orbit->target_focus = focus;
        orbit->target_radius = radius;
        return;
    }
}

void handle_auto_focus(app::World& world) {
    const camera_input::CameraInputGateParam gate(world);
    if (!gate.allows_keyboard()) return;
    const std::optional<app::Entity> camera = gate.get_input_camera<OrbitCamera, rr::Camera, rr::Projection>(false);
    // A switched-off controller would not ease to new targets, so its camera is left alone.
    if (!camera || !world.get<OrbitCamera>(*camera)->enabled || !world.get<rr::Camera>(*camera)->is_active) return;
    const auto* keys = world.get_resource<rw::KeyboardInput>();
    if (keys == nullptr || !keys->just_pressed().contains(rw::KeyCode::named(rw::Key::KeyF))) return;
    Eigen::Vector3f sum = Eigen::Vector3f::Zero();
    std::size_t count = 0;
    for (auto [selection, global] : world.query<const scene_selection::ScenePickSelection, const app::GlobalTransform>()) {
        if (!selection.in_selection) continue;
        sum += global.translation();
        ++count;
    }
    // An empty selection keeps the view, and the division by `count` below never sees zero.
    if (count == 0) return;
    // Selected meshes seen by a perspective camera are framed as the start
    // view frames the scene; other selections by their origins' spread.
    const auto* perspective = std::get_if<rr::PerspectiveProjection>(&world.get<rr::Projection>(*camera)->kind);
    if (const auto box = perspective != nullptr ? selected_mesh_box(world) : std::nullopt) {
        app::Mut<OrbitCamera> orbit = world.get_mut<OrbitCamera>(*camera);
        orbit->target_focus = (box->first + box->second) * 0.5f;
        // The ball around the box has half its diagonal as radius: a 2 x 2 x 1 box has a diagonal
        // of 3, hence 1.5. The floor of 0.05 keeps a point-like box from giving a distance of
        // zero.
        orbit->target_radius = pan_orbit::framing_distance(std::max((box->second - box->first).norm() * 0.5f, 0.05f), perspective->fov);
        return;
    }
    const Eigen::Vector3f centre = sum / static_cast<float>(count);
    float spread = 0.0f;
    for (auto [selection, global] : world.query<const scene_selection::ScenePickSelection, const app::GlobalTransform>()) {
        if (selection.in_selection) spread = std::max(spread, (global.translation() - centre).norm());
    }
    app::Mut<OrbitCamera> orbit = world.get_mut<OrbitCamera>(*camera);
    orbit->target_focus = centre;
    // Two origins 6 apart give a spread of 3 and a radius of 6; a single one has spread 0 and gets
    // the minimum of 1.
    orbit->target_radius = std::max(2.0f * spread, 1.0f);
}

void AutoFocusPlugin::build(app::App& app) {
    if (!app.world().contains_resource<rw::KeyboardInput>()) app.world().init_resource<rw::KeyboardInput>();
    // `CameraInputPlugin` orders this set before the orbit controller, so the controller sees the
    // new targets in the same update.
    app.add_systems(app::PostUpdate{}, app::system("render_toolkit::driver::auto_focus::handle_auto_focus", handle_auto_focus)
                                           .in_set(std::string(camera_input::CameraInputSystemSet)));
}

}  // namespace render_toolkit::driver::auto_focus
