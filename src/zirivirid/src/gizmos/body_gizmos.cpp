// The drawings that read the simulation itself: axes, hierarchy, initial
// bound, contacts, velocities and the broad phase's boxes and grid. The
// reports they need are switched on here and stay on with the model.

#include "systems.hpp"

#include <rararerud_broadphase/impls/data.hpp>
#include <rararerud_broadphase/impls/model.hpp>
#include <rararerud_collision/low/data.hpp>
#include <rararerud_collision/low/model.hpp>
#include <rararerud_collision/low/report.hpp>
#include <rararerud_core/data/kinematics.hpp>
#include <rararerud_core/model/scene.hpp>
#include <rararerud_hl/compile/worldbound.hpp>
#include <rararerud_hl/model/link.hpp>
#include <rararerud_hl/model/viewer.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <variant>

namespace zirivirid::gizmos::detail {

namespace {

using rararerud_broadphase::impls::data::BroadPhasePairs;
using rararerud_broadphase::impls::data::BroadPhaseWorkspace;
using rararerud_broadphase::impls::model::BroadPhaseModel;
using rararerud_core::data::InstanceState;
using rararerud_hl::model::viewer::SceneTreeViewer;

// The components are written as input to `linear`, so change a shade such as 128/255 (about 0.502)
// in that form and not as the converted value.
const Eigen::Vector4f kRed = linear(std::array{1.0f, 0.0f, 0.0f, 1.0f});
const Eigen::Vector4f kYellow = linear(std::array{1.0f, 1.0f, 0.0f, 1.0f});
const Eigen::Vector4f kBlue = linear(std::array{0.0f, 0.0f, 1.0f, 1.0f});
const Eigen::Vector4f kGreen = linear(std::array{0.0f, 128.0f / 255.0f, 0.0f, 1.0f});
const Eigen::Vector4f kPurple = linear(std::array{128.0f / 255.0f, 0.0f, 128.0f / 255.0f, 1.0f});
const Eigen::Vector4f kOlive = linear(std::array{128.0f / 255.0f, 128.0f / 255.0f, 0.0f, 1.0f});

// Tree depth at which a box is drawn in pure green; being a float, it keeps the division by it
// fractional.
constexpr float kBvhFullGreenDepth = 5.0f;
constexpr float kAngularArrowScale = 0.1f;

/// An arrow whose tip is a tenth of its length.
void arrow(rr::GizmoGroup& group, const Eigen::Vector3f& start, const Eigen::Vector3f& end, const Eigen::Vector4f& color) {
    // An arrow of length 0.5 gets a tip of 0.05, so short and long arrows keep the same shape.
    group.arrow(start, end, color, 0.1f * (end - start).norm());
}

void aabb(rr::GizmoGroup& group, const phys_geom::aabb3::Aabb3& box, const Eigen::Vector4f& color) {
    // The cuboid is given by its centre and half sizes: a box from 0 to 2 along an axis has centre
    // 1 and half size 1.
    group.cuboid((box.min + box.max) / 2.0f, Eigen::Quaternionf::Identity(), (box.max - box.min) / 2.0f, color);
}

// Flags are only ever raised here. A report switched on in this call may not exist yet in the
// state drawn right after it, which is why the drawings look reports up with `find` and accept
// null.
void switch_reports(rararerud_core::model::Model& model, const GizmosSettings& settings) {
    auto& components = model.components_mut();
    if (settings.draw_contacts) components.get_mut<rararerud_collision::low::model::ContactModel>().report_contact_forces = true;
    auto& flags = components.get_mut<BroadPhaseModel>().report_flags;
    // The collider boxes are coloured by who touches whom, so they need the pairs as well; the
    // other three drawings read the workspace alone.
    if (settings.draw_collider_aabb) {
        flags.workspace = true;
        flags.pairs = true;
    } else if (settings.draw_bounding_volume || settings.draw_bvh || settings.draw_bp_grid) {
        flags.workspace = true;
    }
}

// Draws for each link an arrow from its joint origin to its centre of mass, and a line from the
// parent's centre of mass to that origin. Together they trace the tree from parent to child.
void draw_hierarchy(rr::GizmoGroup& group, const SceneTreeViewer& viewer, const InstanceState& state) {
    const auto& links = viewer.apparent().links;
    const auto& transforms = state.components.get<rararerud_core::data::kinematics::GlobalTransforms>().transforms;
    const auto com = [&](std::size_t link) { return viewer.link(link).get_com_pose(state).translation; };
    for (std::size_t i = 0; i < links.size(); ++i) {
        Eigen::Vector3f origin = Eigen::Vector3f::Zero();
        // A link without joints, or without a low-level link, keeps the world origin as its start.
        if (links[i].joints) {
            if (const auto low = viewer.link(i).last_low_link()) origin = transforms.at(*low).translation;
        }
        arrow(group, origin, com(i), kGreen);
        if (links[i].parent) group.line(com(*links[i].parent), origin, kGreen);
    }
}

void draw_contacts(rr::GizmoGroup& group, const InstanceState& state, const GizmosSettings& settings) {
    const auto* data = state.components.find<rararerud_collision::low::data::ContactData>();
    if (data == nullptr) return;
    const auto* report = state.components.find<rararerud_collision::low::report::ContactReport>();
    // Null when there is no report or it holds no forces. The contact normals are then drawn
    // instead, and `contact_scale` does not apply to them.
    const auto* forces = report != nullptr && report->forces ? &report->forces->forces : nullptr;
    const Eigen::Vector4f color = linear(settings.contact_color);
    const auto& set = data->set;
    for (std::size_t k = 0; k < set.active_contacts.size(); ++k) {
        // Two different indices are in play: the record is found through the entry's contact
        // number, the force through the entry's own position. Entry 0 naming contact 7 uses record
        // 7 and force 0.
        const std::uint64_t index = set.active_contacts[k].contact;
        // Checked before the record is read. The exception is caught in `draw_scene`, and arrows
        // added for earlier entries remain.
        if (index >= set.contacts.size())
            throw BrokenModel(Fault::missing_contact_record, fmt::format("contact entry {} names no contact record", k));
        const auto& record = set.contacts[index];
        if (forces != nullptr && k >= forces->size())
            throw BrokenModel(Fault::missing_contact_force, fmt::format("contact entry {} has no reported force", k));
        // A force of length 50 with a scale of 0.01 gives an arrow of length 0.5.
        const Eigen::Vector3f step = forces != nullptr ? Eigen::Vector3f((*forces)[k] * settings.contact_scale) : record.normal;
        arrow(group, record.point, record.point + step, color);
    }
}

void draw_velocities(rr::GizmoGroup& group, const SceneTreeViewer& viewer, const InstanceState& state) {
    // An instance with inertias of its own takes precedence over the values shared through the
    // model.
    const auto* own = state.components.find<rararerud_hl::model::link::ApparentLinkInertias>();
    const auto& inertias = own ? *own : viewer.model().components().get<rararerud_hl::model::link::ApparentLinkInertias>();
    for (std::size_t i = 0; i < viewer.apparent().links.size(); ++i) {
        const auto link = viewer.link(i);
        const auto [angular, linear_velocity] = link.get_vel(state);
        // The centre of mass offset is turned into world axes first, because the cross product
        // below needs it in the same frame as the angular velocity.
        const Eigen::Vector3f r = link.get_pose(state).rotation * inertias.inertias.at(i).center_of_mass();
        const Eigen::Vector3f p = link.get_com_pose(state).translation;
        // Velocity of the centre of mass: the link's linear velocity plus the share that its
        // rotation adds at offset `r`.
        const Eigen::Vector3f u = linear_velocity + angular.cross(r);
        // Multiplying by the norm makes the length grow with the square of the speed: speed 2
        // gives length 4, speed 0.5 gives 0.25.
        arrow(group, p, p + u * u.norm(), kPurple);
        // Also squared, then cut to a tenth: an angular speed of 3 gives 9 times 0.1, or 0.9.
        arrow(group, p, p + angular * angular.norm() * kAngularArrowScale, kOlive);
    }
}

void draw_collider_boxes(rr::GizmoGroup& group, const InstanceState& state, const BroadPhaseModel& broad,
                         const BroadPhaseWorkspace& workspace, DrawGizmosCache& cache) {
    // The cache is shared by all shown worlds, so without clearing, the contacts of one world
    // would colour the boxes of the next.
    cache.touching_any.clear();
    cache.touching_plane.clear();
    // Without a pair report both sets stay empty and every box comes out green.
    if (const auto* pairs = state.components.find<BroadPhasePairs>()) {
        const auto& planes = broad.infinite_colliders;
        const auto is_plane = [&](std::uint64_t c) { return std::find(planes.begin(), planes.end(), c) != planes.end(); };
        for (const auto& pair : pairs->pairs) {
            const std::uint64_t a = pair.first, b = pair.second;
            // Only the partner of an infinite collider is marked. For the pair (0, 4) with 0
            // infinite, 4 goes into `touching_plane`, and both go into `touching_any`.
            if (is_plane(a)) {
                cache.touching_plane.insert(b);
            } else if (is_plane(b)) {
                cache.touching_plane.insert(a);
            }
            cache.touching_any.insert(a);
            cache.touching_any.insert(b);
        }
    }
    const auto& bounds = workspace.world_bounds.collider_world_aabbs;
    for (std::uint64_t i = 0; i < bounds.size(); ++i) {
        // Bounds of another kind have no box to draw. The loop index is the collider's number, the
        // same number the two sets hold.
        const auto* box = std::get_if<phys_geom::aabb3::Aabb3>(&bounds[i]);
        if (box == nullptr) continue;
        // Touching a plane wins over touching anything else: collider 4 above is in both sets and
        // turns yellow. Other touching colliders are red, free ones green.
        const Eigen::Vector4f& color = cache.touching_plane.contains(i) ? kYellow : cache.touching_any.contains(i) ? kRed : kGreen;
        aabb(group, *box, color);
    }
}

/// The number of ancestors of low-level link `link`; 1 past the link list.
std::size_t low_link_depth(const rararerud_core::model::scene::LowPhyScene& scene, std::size_t link) {
    if (link >= scene.links.size()) return 1;
    std::size_t depth = 0;
    // Counts the steps up to the root: for link 3 under 1 under 0 the result is 2, and a root
    // gives 0. The parent links must not form a cycle, or the walk would not end.
    for (auto parent = scene.links[link].parent; parent; parent = scene.links[*parent].parent) ++depth;
    return depth;
}

void draw_bvh(rr::GizmoGroup& group, const rararerud_core::model::scene::LowPhyScene& scene, const BroadPhaseWorkspace& workspace) {
    const auto& nodes = workspace.acceleration.tree.nodes;
    // Node `i` is matched with low-level link `i`; a node past the link list takes depth 1.
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        if (!nodes[i].subtree_aabb) continue;
        // Blends from red to green with depth: depth 0 is pure red, depth 1 gives t = 0.2 and the
        // colour (0.8, 0.2, 0), and depth 5 or more is pure green.
        const float t = std::min(static_cast<float>(low_link_depth(scene, i)) / kBvhFullGreenDepth, 1.0f);
        aabb(group, *nodes[i].subtree_aabb, linear(std::array{1.0f - t, t, 0.0f, 1.0f}));
    }
}

void draw_root_grid(rr::GizmoGroup& group, const BroadPhaseModel& broad, const BroadPhaseWorkspace& workspace) {
    // A world with its own geometry sizes grids the root colliders by them.
    const auto& grid = workspace.overridden.generation ? workspace.overridden.root_collider_grid.grid : broad.root_collider_grid.grid;
    const std::uint64_t n_u = grid.cells_u(), n_v = grid.cells_v();
    // Returning early also keeps the cell counts from becoming zero divisors below.
    if (n_u == 0 || n_v == 0) return;
    const auto [u_axis, v_axis] = grid.kept_axes();
    const Eigen::Vector2f& lo = grid.origin();
    const Eigen::Vector2f& hi = grid.upper_corner();
    // Places a grid point in space: the two kept axes take `u` and `v`, and the remaining axis
    // stays at 0.
    const auto at = [&](float u, float v) {
        Eigen::Vector3f point = Eigen::Vector3f::Zero();
        point[u_axis] = u;
        point[v_axis] = v;
        return point;
    };
    // The bound is inclusive because n cells have n + 1 edges. From 0 to 10 with 4 cells the lines
    // fall at 0, 2.5, 5, 7.5 and 10.
    for (std::uint64_t i = 0; i <= n_u; ++i) {
        const float u = lo.x() + static_cast<float>(i) * (hi.x() - lo.x()) / static_cast<float>(n_u);
        group.line(at(u, lo.y()), at(u, hi.y()), kRed);
    }
    for (std::uint64_t j = 0; j <= n_v; ++j) {
        const float v = lo.y() + static_cast<float>(j) * (hi.y() - lo.y()) / static_cast<float>(n_v);
        group.line(at(lo.x(), v), at(hi.x(), v), kRed);
    }
}

void draw_scene(rr::GizmoGroup& group, const SceneTreeViewer& viewer, const InstanceState& state, const GizmosSettings& settings,
                DrawGizmosCache& cache, FaultLog& faults) {
    if (settings.draw_hierarchy) draw_hierarchy(group, viewer, state);
    if (settings.draw_init_bound) {
        const auto& bound = viewer.model().components().get<rararerud_hl::model::WorldBound>();
        // The radius is half the box's diagonal, so the sphere encloses the whole bound: a cube
        // with side 2 gives about 1.73.
        group.sphere((bound.min + bound.max) / 2.0f, Eigen::Quaternionf::Identity(), (bound.max - bound.min).norm() / 2.0f, kGreen, 32);
    }
    if (settings.draw_contacts) {
        // Broken contact data is reported and ends only the contact drawing; the rest of the scene
        // is still drawn.
        try {
            draw_contacts(group, state, settings);
        } catch (const BrokenModel& broken) {
            faults.report(broken);
        }
    }
    if (settings.draw_velocity) draw_velocities(group, viewer, state);
    // All drawings after this point read the workspace, so those that do without it must stay
    // above the early return.
    const auto* workspace = state.components.find<BroadPhaseWorkspace>();
    if (workspace == nullptr) return;
    const auto& broad = viewer.model().components().get<BroadPhaseModel>();
    if (settings.draw_collider_aabb) draw_collider_boxes(group, state, broad, *workspace, cache);
    if (settings.draw_bvh) draw_bvh(group, viewer.scene(), *workspace);
    if (settings.draw_bounding_volume) {
        const Eigen::Vector4f color = linear(settings.bounding_volume_color);
        // Uses each node's own box, whereas `draw_bvh` shows the box around its whole subtree.
        for (const auto& node : workspace->acceleration.tree.nodes)
            if (node.self_aabb) aabb(group, *node.self_aabb, color);
    }
    if (settings.draw_bp_grid) draw_root_grid(group, broad, *workspace);
}

}  // namespace

void on_body_gizmos(rp::ResMut<Sim> sim, rp::Query<const scene::SyncSceneVisualFromPhysics, rp::With<MultibodyGizmos>> scenes,
                    rp::ResMut<rr::Gizmos> gizmos, rp::Res<GizmosSettings> settings, rp::ResMut<DrawGizmosCache> cache,
                    rp::Local<FaultLog> faults) {
    // Raising report flags on every run should not mark the simulation as changed for systems that
    // react to changes, hence the bypass.
    rararerud_core::model::Model* model = sim.bypass_change_detection().model_mut();
    // Without a model nothing is drawn, not even the axes.
    if (model == nullptr) return;
    switch_reports(*model, *settings);
    rr::GizmoGroup group = gizmos->group();
    if (settings->draw_axes) {
        // Raises the axes slightly so they do not coincide with a surface lying exactly at z = 0.
        const Eigen::Vector3f lift(0.0f, 0.0f, 0.001f);
        group.arrow(lift, Eigen::Vector3f(1, 0, 0) + lift, kRed, 0.1f);
        group.arrow(lift, Eigen::Vector3f(0, 1, 0) + lift, kGreen, 0.1f);
        group.arrow(lift, Eigen::Vector3f(0, 0, 1) + lift, kBlue, 0.1f);
    }
    const auto& worlds = sim->instances.items;
    for (const scene::SyncSceneVisualFromPhysics& shown : scenes) {
        // A scene may name a world that is not in the list; it is skipped instead of read out of
        // range.
        if (shown.world >= worlds.size()) continue;
        // All shown worlds share this one model; only the state passed along differs.
        const SceneTreeViewer viewer(*model);
        draw_scene(group, viewer, worlds[shown.world].state, *settings, *cache, *faults);
    }
}

}  // namespace zirivirid::gizmos::detail
