// Joints, sites and colliders, drawn from the tag entities below each
// link's visual entity.

#include "systems.hpp"

#include <phys_collision/shapes/container.hpp>
#include <phys_collision/shapes/convex_hull/convex_hull.hpp>
#include <rararerud_collision/low/model.hpp>
#include <rararerud_core/model/scene.hpp>
#include <rararerud_hl/asset.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <numbers>
#include <variant>

namespace zirivirid::gizmos::detail {

namespace {

using tarquen_scene_descriptor::multibody::geom::ShapeType;

constexpr std::uint32_t kRoundSegments = 32;
constexpr std::uint32_t kTubeResolution = 5;
// Cuts a slide joint's drawn range, so very wide limits do not give an endless arrow.
constexpr float kSlideClamp = 10.0f;

// Built on the first call and kept for the whole program, so the returned reference stays valid.
const Eigen::Quaternionf& quarter_turn_x() {
    static const Eigen::Quaternionf turn(Eigen::AngleAxisf(std::numbers::pi_v<float> / 2.0f, Eigen::Vector3f::UnitX()));
    return turn;
}

const Eigen::Quaternionf& quarter_turn_y() {
    static const Eigen::Quaternionf turn(Eigen::AngleAxisf(std::numbers::pi_v<float> / 2.0f, Eigen::Vector3f::UnitY()));
    return turn;
}

/// The arrow of a joint tag in its link's frame, none for ball and translation joints.
std::optional<std::pair<float, float>> joint_span(const visual::JointGizmosTag& tag, float joint_size) {
    constexpr std::uint8_t kHinge = 0, kSlide = 1;
    // Must come before the next test, which accepts slides too. Limits of -0.2 and 50 give the
    // span -0.2 to 10; a slide without limits falls through to the plain arrow from 0 to
    // joint_size.
    if (tag.kind == kSlide && tag.limited)
        return std::pair{std::max(tag.lower, -kSlideClamp), std::min(tag.upper, kSlideClamp)};
    if (tag.kind == kHinge || tag.kind == kSlide) return std::pair{0.0f, joint_size};
    return std::nullopt;
}

/// The source's transform and the geometry's scale, combined.
struct MeshPlacement {
    // The defaults change nothing, so a part that the source leaves out has no effect.
    Eigen::Quaternionf rotation = Eigen::Quaternionf::Identity();
    Eigen::Vector3f translation = Eigen::Vector3f::Zero();
    Eigen::Vector3f scale = Eigen::Vector3f::Ones();
};

MeshPlacement mesh_placement(const tarquen_scene_descriptor::assets::MeshTransform& source,
                             const std::optional<Eigen::Vector3f>& geometry_scale) {
    MeshPlacement out;
    if (source.rotation) out.rotation = *source.rotation;
    if (source.position) out.translation = *source.position;
    // Two scales multiply axis by axis: (2, 2, 2) with (1, 0.5, 1) gives (2, 1, 2). A single one
    // is used as it stands, and with none the scale stays at ones.
    if (source.scale && geometry_scale) {
        out.scale = source.scale->cwiseProduct(*geometry_scale);
    } else if (source.scale || geometry_scale) {
        out.scale = source.scale ? *source.scale : *geometry_scale;
    }
    return out;
}

// Returns the cached corners, filling the entry on first use. The reference points into the map:
// later insertions leave it valid, but clearing the map ends it.
const std::vector<Eigen::Vector3f>& mesh_corners(MeshOutlines& outlines, std::size_t index,
                                                 const rararerud_mesh_cooking::toolkit::CanonicalMesh& mesh) {
    auto found = outlines.corners.find(index);
    if (found != outlines.corners.end()) return found->second;
    // Thrown before anything is stored, so an empty mesh is not cached and throws again at each
    // drawing; FaultLog keeps that to one log line.
    if (mesh.triangles.empty()) throw BrokenModel(Fault::mesh_without_triangles, "canonical mesh must have explicit triangles");
    std::vector<Eigen::Vector3f> corners;
    corners.reserve(3 * mesh.triangles.size());
    for (std::size_t t = 0; t < mesh.triangles.size(); ++t)
        for (const Eigen::Vector3f& corner : mesh.triangle(t)) corners.push_back(corner);
    return outlines.corners.emplace(index, std::move(corners)).first->second;
}

// Borrowed views of the simulation's model, gathered anew in each run of collider_gizmos and not
// to be kept beyond it.
struct ModelParts {
    const rararerud_core::model::scene::LowPhyScene& scene;
    const rararerud_hl::asset::MeshModelSet& meshes;
    const rararerud_collision::low::model::ComplexLowCollisionShapes& shapes;
};

void draw_hulls(rr::GizmoGroup& group, const ModelParts& model, const visual::ColliderGizmosTag& tag, const Isometry& placed,
                const MeshPlacement& source, const Eigen::Vector4f& color, std::vector<Eigen::Vector3f>& points) {
    namespace hull = phys_collision::shapes::convex_hull;
    // The second bound stops at the end of the scene's list: first 10 and count 4 with 12
    // colliders visits 10 and 11.
    for (std::uint64_t c = tag.first_collider; c < tag.first_collider + tag.collider_count && c < model.scene.colliders.size(); ++c) {
        const auto* shape = std::get_if<rararerud_core::model::collider::Shape::ConvexHull>(&model.scene.colliders[c].shape.value);
        // The range may hold other shapes, which are passed over without a fault.
        if (shape == nullptr) continue;
        // The shape holds the hull's low-level index; the shape store knows it by its runtime id.
        const auto& runtime_ids = model.shapes.runtime_convex_hull_ids;
        // The index is checked before it is used. An index out of range and an id the store does
        // not know both end as a null pointer and share the throw below.
        const auto* runtime = shape->id < runtime_ids.size()
                                  ? model.shapes.shapes.get<hull::ConvexHull>(phys_collision::shapes::CONVEX_HULL_KIND, runtime_ids[shape->id])
                                  : nullptr;
        if (runtime == nullptr) throw BrokenModel(Fault::missing_hull, fmt::format("invalid runtime convex hull id: {}", shape->id));
        // The buffer belongs to the caller and serves one hull after another; clearing it keeps
        // its capacity.
        points.clear();
        hull::ConvexHullTriangleIter triangles(*runtime);
        // Hull corners take the source's rotation and translation, then the link's pose. The scale
        // in MeshPlacement is applied on the canonical mesh path, not here.
        while (const auto corners = triangles.next())
            for (const Eigen::Vector3f& corner : *corners) points.push_back(placed * (source.rotation * corner + source.translation));
        group.polyline(points, color);
    }
}

void draw_mesh(rr::GizmoGroup& group, const ModelParts& model, const visual::ColliderGizmosTag& tag, const Isometry& placed,
               bool from_hulls, const Eigen::Vector4f& color, MeshOutlines& outlines) {
    if (!tag.geometry.mesh) throw BrokenModel(Fault::mesh_without_name, "mesh path is not specified");
    const auto* source = model.meshes.find_source(*tag.geometry.mesh);
    // A name without a source in the set draws nothing and is not reported, unlike a tag with no
    // name at all, which throws.
    if (source == nullptr) return;
    const MeshPlacement at = mesh_placement(source->transform, tag.geometry.mesh_scale);
    if (from_hulls) {
        draw_hulls(group, model, tag, placed, at, color, outlines.placed);
        return;
    }
    // One source can stand for several canonical meshes; each is placed and drawn by itself, with
    // outlines.placed refilled in between.
    for (const std::size_t index : source->canonical_ids) {
        const std::vector<Eigen::Vector3f>& corners = mesh_corners(outlines, index, model.meshes.meshes.meshes.at(index));
        outlines.placed.clear();
        // The order matters: scale in the mesh's own axes, then the source's rotation and
        // translation, then the link's pose. Corner (1, 0, 0) with scale (2, 1, 1), a quarter turn
        // about z and translation (0, 0, 1) lands at (0, 2, 1) in the link's frame. Scaling after
        // the turn would stretch the wrong axis.
        for (const Eigen::Vector3f& corner : corners)
            outlines.placed.push_back(placed * (at.rotation * corner.cwiseProduct(at.scale) + at.translation));
        group.polyline(outlines.placed, color);
    }
}

void draw_collider(rr::GizmoGroup& group, const ModelParts& model, const visual::ColliderGizmosTag& tag, const Isometry& placed,
                   bool from_hulls, const Eigen::Vector4f& color, MeshOutlines& outlines) {
    const std::array<float, 3>& size = tag.geometry.size;
    switch (tag.geometry.shape) {
        // Both plane kinds get the same finite grid, whatever their size. The conjugate is a turn
        // of -90 degrees about x, which takes the grid's normal (0, 0, 1) to (0, 1, 0).
        case ShapeType::Plane:
        case ShapeType::InfinitePlane:
            // The grid lies in its rotation's x-y plane; the outline's normal is local +y.
            group.grid(placed.translation, placed.rotation * quarter_turn_x().conjugate(), 3, 3, 1.0f, color);
            break;
        case ShapeType::Sphere:
            group.sphere(placed.translation, placed.rotation, size[0], color, kRoundSegments);
            break;
        case ShapeType::Capsule:
            group.capsule(placed.translation, placed.rotation, size[0], size[1], color, kTubeResolution);
            break;
        case ShapeType::Cylinder:
            group.cylinder(placed.translation, placed.rotation, size[0], size[1], color, kTubeResolution);
            break;
        case ShapeType::Box:
            group.cuboid(placed.translation, placed.rotation, Eigen::Vector3f(size[0], size[1], size[2]), color);
            break;
        case ShapeType::Ellipsoid:
            // Three ellipses, one in each principal plane. The first spans local x and y. The turn
            // about x carries y onto z, so the second pairs size[0] with size[2]; the turn about y
            // carries x onto the z line, so the third pairs size[2] with size[1].
            group.ellipse(placed.translation, placed.rotation, size[0], size[1], color, kRoundSegments);
            group.ellipse(placed.translation, placed.rotation * quarter_turn_x(), size[0], size[2], color, kRoundSegments);
            group.ellipse(placed.translation, placed.rotation * quarter_turn_y(), size[2], size[1], color, kRoundSegments);
            break;
        case ShapeType::Mesh:
            draw_mesh(group, model, tag, placed, from_hulls, color, outlines);
            break;
        // Listed so that the switch covers them, but neither has an outline.
        case ShapeType::HField:
        case ShapeType::Sdf:
            break;
    }
}

}  // namespace

void joint_gizmos(rp::ResMut<rr::Gizmos> gizmos, rp::Res<GizmosSettings> settings,
                  rp::Query<const rp::GlobalTransform, const visual::JointGizmosTag> joints) {
    if (!settings->draw_joint) return;
    rr::GizmoGroup group = gizmos->group();
    const Eigen::Vector4f color = linear(settings->joint_color);
    for (auto [transform, tag] : joints) {
        const auto span = joint_span(tag, settings->joint_size);
        // Ball and translation joints have no span and so no arrow.
        if (!span) continue;
        const Isometry placed = isometry_of(transform);
        // The span is measured along the joint axis in the link's frame. The isometry has no
        // scale, so a scaled visual entity does not lengthen the arrow.
        const Eigen::Vector3f start = placed * (tag.axis * span->first);
        const Eigen::Vector3f end = placed * (tag.axis * span->second);
        // The last argument follows the arrow's length: an arrow 0.5 long passes 0.05.
        group.arrow(start, end, color, 0.1f * (end - start).norm());
    }
}

void site_gizmos(rp::ResMut<rr::Gizmos> gizmos, rp::Res<GizmosSettings> settings,
                 rp::Query<const rp::GlobalTransform, const visual::SiteGizmosTag> sites) {
    if (!settings->draw_site) return;
    rr::GizmoGroup group = gizmos->group();
    for (auto [transform, tag] : sites) {
        const Isometry placed = isometry_of(transform);
        // Sites bring their own colour with alpha, while joints and colliders take theirs from the
        // settings.
        const Eigen::Vector4f color = linear(tag.rgba);
        const std::array<float, 3>& p = tag.size;
        // The shape code decides how much of the size is read: one value for a sphere, two for a
        // capsule or cylinder, three for a box. Any other code draws nothing.
        switch (tag.shape) {
            case 0: group.sphere(placed.translation, placed.rotation, p[0], color, kRoundSegments); break;
            case 1: group.capsule(placed.translation, placed.rotation, p[0], p[1], color, kTubeResolution); break;
            case 2: group.cylinder(placed.translation, placed.rotation, p[0], p[1], color, kTubeResolution); break;
            case 3: group.cuboid(placed.translation, placed.rotation, Eigen::Vector3f(p[0], p[1], p[2]), color); break;
            default: break;
        }
    }
}

void collider_gizmos(rp::ResMut<rr::Gizmos> gizmos, rp::Res<GizmosSettings> settings, rp::Res<Sim> sim,
                     rp::Query<const rp::GlobalTransform, const visual::ColliderGizmosTag> colliders,
                     rp::Local<MeshOutlines> outlines) {
    // The model is tested here because everything below dereferences it; without one there is
    // nothing to look up.
    if (!(settings->draw_collider || settings->draw_static_collider) || !sim->model()) return;
    const auto& components = sim->model()->components();
    const ModelParts model{components.get<rararerud_core::model::scene::LowPhyScene>(),
                           components.get<rararerud_hl::asset::MeshModelSet>(),
                           components.get<rararerud_collision::low::model::ComplexLowCollisionShapes>()};
    // Must run before the loop, or a mesh index of the new model could find the corners of the old
    // one.
    if (outlines->model_version != sim->model_version()) {
        outlines->corners.clear();
        outlines->model_version = sim->model_version();
    }
    rr::GizmoGroup group = gizmos->group();
    const Eigen::Vector4f dynamic_color = linear(settings->collider_color);
    const Eigen::Vector4f static_color = linear(settings->static_collider_color);
    for (auto [transform, tag] : colliders) {
        const bool dynamic = tag.owner == visual::ColliderOwnerKind::link;
        // Link colliders and the rest have separate switches. With draw_collider off and
        // draw_static_collider on, a link's collider is skipped and the others are drawn.
        if (dynamic ? !settings->draw_collider : !settings->draw_static_collider) continue;
        // The try sits inside the loop, so a broken collider ends its own drawing and the next one
        // still gets its turn. Exceptions of other types leave the system.
        try {
            draw_collider(group, model, tag, isometry_of(transform), settings->draw_convex_collider,
                          dynamic ? dynamic_color : static_color, *outlines);
        } catch (const BrokenModel& broken) {
            outlines->faults.report(broken);
        }
    }
}

}  // namespace zirivirid::gizmos::detail
