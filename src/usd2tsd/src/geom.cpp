/*
 * Converts USD shapes into descriptor geometries and files each under the link that carries it, or
 * under the world. For each shape, build_geoms finds the nearest rigid ancestor, settles which
 * collision settings apply, and takes the pose relative to that ancestor. Meshes go to a separate
 * builder, while the other kinds are sized here, with the world scale worked into their
 * dimensions. Bodies and materials must already be in the graph, as collision settings, friction
 * and visual keys are looked up there.
 */
#include "usd2tsd/geom.hpp"

#include "usd2tsd/error.hpp"

#include <algorithm>
#include <cmath>
#include <variant>

namespace usd2tsd::geom {

namespace tus = tarquen_usd_scene;
using tsd::multibody::geom::Geometry;
using tsd::multibody::geom::ShapeType;

namespace {

// One authored property is enough, even if its value is zero, because the test is whether the
// optional is set.
bool mass_authored(const tus::UsdPhysicsMass& mass) {
    return mass.mass || mass.density || mass.center_of_mass || mass.diagonal_inertia || mass.principal_axes;
}

Eigen::Vector3f axis_vector(tus::UsdGeomAxis axis) {
    switch (axis) {
    case tus::UsdGeomAxis::X:
        return Eigen::Vector3f::UnitX();
    case tus::UsdGeomAxis::Y:
        return Eigen::Vector3f::UnitY();
    default:
        return Eigen::Vector3f::UnitZ();
    }
}

/// Radius across the two axes other than `axis`, half length along it.
std::array<float, 3> round_size(double radius, double height, tus::UsdGeomAxis axis, const Eigen::Vector3f& scale) {
    // Absolute values keep sizes positive when a prim is mirrored by a negative scale.
    const Eigen::Vector3f s = scale.cwiseAbs();
    // Uses the axis as an index, so X, Y and Z must have the values 0, 1 and 2; the modulo then
    // picks the two remaining axes.
    const int c = static_cast<int>(axis);
    // The round cross section has a single radius, so uneven scales are averaged. Radius 0.5 and
    // height 2 along Z with scale (1, 3, 2) give across = 2, hence a radius of 1 and a half length
    // of 2.
    const float across = (s[(c + 1) % 3] + s[(c + 2) % 3]) / 2.0f;
    return {static_cast<float>(radius) * across, static_cast<float>(height) / 2.0f * s[c], 0.0f};
}

Collision collision_of(const std::optional<tus::UsdPhysicsCollision>& block) {
    Collision out;
    if (!block) return out;
    out.colliding = block->collision_enabled.value_or(true);
    out.approximation = block->approximation;
    // The contact offset becomes a margin only for a shape that collides; on a disabled collider
    // it is dropped.
    if (out.colliding && block->contact_offset) out.margin = static_cast<float>(*block->contact_offset);
    return out;
}

std::vector<Geometry> primitive_geoms(const tus::UsdGeometry& geometry, const Collision& collision,
                                      const graph::SceneGraph& graph, const util::Transform& pose) {
    const Eigen::Vector3f s = pose.scale.cwiseAbs();
    // Wraps a single geometry in a vector, so that each branch has the same return type as the
    // empty fallback.
    const auto one = [&](ShapeType shape, std::array<float, 3> size, const Eigen::Quaternionf& q) {
        return std::vector<Geometry>{build_primitive_geom(geometry, collision, graph, pose, shape, size, q)};
    };
    const Eigen::Quaternionf identity = Eigen::Quaternionf::Identity();
    return std::visit(
        [&](const auto& kind) -> std::vector<Geometry> {
            using K = std::decay_t<decltype(kind)>;
            namespace gk = tus::geometry_kind;
            if constexpr (std::is_same_v<K, gk::Sphere>) {
                // A sphere cannot be stretched, so it takes the mean of the three scales: radius 1
                // with scale (1, 2, 3) becomes radius 2.
                return one(ShapeType::Sphere, {static_cast<float>(kind.radius) * (s.x() + s.y() + s.z()) / 3.0f, 0, 0},
                           identity);
            } else if constexpr (std::is_same_v<K, gk::Cube>) {
                // Box sizes are half extents. A cube of size 2 with scale (1, 2, 3) gives {1, 2,
                // 3}.
                const float half = static_cast<float>(kind.size) / 2.0f;
                return one(ShapeType::Box, {half * s.x(), half * s.y(), half * s.z()}, identity);
            } else if constexpr (std::is_same_v<K, gk::Capsule>) {
                return one(ShapeType::Capsule, round_size(kind.radius, kind.height, kind.axis, pose.scale),
                           axis_rotation(axis_vector(kind.axis)));
            } else if constexpr (std::is_same_v<K, gk::Cylinder>) {
                return one(ShapeType::Cylinder, round_size(kind.radius, kind.height, kind.axis, pose.scale),
                           axis_rotation(axis_vector(kind.axis)));
            } else if constexpr (std::is_same_v<K, gk::Plane>) {
                const float w = static_cast<float>(kind.width) / 2.0f, l = static_cast<float>(kind.length) / 2.0f;
                // The scale factors follow the axes in which the plane lies: for a plane facing X,
                // width runs along Z and length along Y, so the X scale has no part in its size.
                switch (kind.axis) {
                case tus::UsdGeomAxis::X:
                    return one(ShapeType::Plane, {w * s.z(), l * s.y(), 0}, axis_rotation(Eigen::Vector3f::UnitX()));
                case tus::UsdGeomAxis::Y:
                    return one(ShapeType::Plane, {w * s.x(), l * s.z(), 0}, axis_rotation(Eigen::Vector3f::UnitY()));
                default:
                    return one(ShapeType::Plane, {w * s.x(), l * s.y(), 0}, identity);
                }
            } else {
                // Kinds without a branch above produce no geometry; build_geoms sends meshes
                // elsewhere before this is reached.
                return {};
            }
        },
        geometry.kind);
}

}  // namespace

// Gives the rotation that takes Z, the axis along which round shapes and planes are sized, onto
// the given axis. For X, the cross product is Y and the dot product 0, so the result is 90 degrees
// about Y.
Eigen::Quaternionf axis_rotation(const Eigen::Vector3f& axis) {
    const Eigen::Vector3f u = Eigen::Vector3f::UnitZ();
    const Eigen::Vector3f v = axis.normalized();
    const Eigen::Vector3f cross = u.cross(v);
    const float dot = u.dot(v);
    // With a parallel axis the cross product vanishes and there is no direction to normalize, so
    // this has to return before the line below divides by its length.
    if (cross.squaredNorm() <= 1.4210855e-14f || dot >= 1.0f) return Eigen::Quaternionf::Identity();
    // Clamping guards acos against a dot product that rounding has pushed just outside -1 to 1,
    // which would give NaN.
    return Eigen::Quaternionf(Eigen::AngleAxisf(std::acos(std::clamp(dot, -1.0f, 1.0f)), cross.normalized()));
}

// Decides whose collision settings count: the shape's own if it states an enabled flag, otherwise,
// for meshes only, those of the rigid body above it. An empty result means no settings apply. The
// shape's own flag wins even when it is false, so a mesh can opt out of its body's collision.
std::optional<tus::UsdPhysicsCollision> effective_collision(const tus::UsdGeometry& geometry,
                                                            const std::optional<std::string>& ancestor,
                                                            const graph::SceneGraph& graph) {
    // A present `collision_enabled` is what `PhysicsCollisionAPI` leaves.
    if (geometry.collision && geometry.collision->collision_enabled) return geometry.collision;
    if (!std::holds_alternative<tus::geometry_kind::Mesh>(geometry.kind)) return std::nullopt;
    // A mesh that is itself the rigid body has nothing above it to inherit from.
    if (!ancestor || *ancestor == geometry.path) return std::nullopt;
    const auto body = graph.body_records.find(*ancestor);
    if (body == graph.body_records.end() || !body->second.collision) return std::nullopt;
    const tus::UsdPhysicsCollision& inherited = *body->second.collision;
    // Inheriting takes both an explicit true and an authored approximation on the body; either one
    // alone leaves the mesh without settings.
    if (!inherited.collision_enabled || !*inherited.collision_enabled || !inherited.approximation) return std::nullopt;
    return inherited;
}

// Starts from the default material and overrides only what is authored, so an unbound or unknown
// physics material yields the defaults.
tsd::multibody::geom::PhysicsMaterial physics_material(const graph::SceneGraph& graph, const tus::UsdGeometry& geometry,
                                                       bool colliding) {
    using tsd::force::ConstraintForceModel;
    tsd::multibody::geom::PhysicsMaterial out;
    // A shape that does not collide gets zero density, and its bound physics material is not
    // consulted.
    if (!colliding) {
        out.density = 0.0f;
        return out;
    }
    if (!geometry.material_binding || !geometry.material_binding->physics_material_path) return out;
    const auto found = graph.physics_materials.find(*geometry.material_binding->physics_material_path);
    if (found == graph.physics_materials.end()) return out;
    const auto& physics = found->second.physics;
    const auto& physx = found->second.physx;
    // Static friction takes precedence and dynamic friction is the fallback. A value of 0.5 yields
    // {0.5, 0.0025, 0.00005}, the last two terms being fixed fractions of the first.
    if (const auto f = physics.static_friction ? physics.static_friction : physics.dynamic_friction) {
        const float friction = static_cast<float>(*f);
        out.friction = {friction, friction * 0.005f, friction * 0.0001f};
    }
    if (physics.density) out.density = static_cast<float>(*physics.density);
    // The check is made after narrowing to float, so a stiffness too small for a float counts as
    // zero and falls through to restitution.
    if (physx.compliant_contact_stiffness && static_cast<float>(*physx.compliant_contact_stiffness) > 0.0f) {
        const tsd::force::StiffnessDamping spring{static_cast<float>(*physx.compliant_contact_stiffness),
                                                  static_cast<float>(physx.compliant_contact_damping.value_or(0.0))};
        if (physx.compliant_contact_acceleration_spring.value_or(false))
            out.contact_model = ConstraintForceModel{ConstraintForceModel::AccelerationSpring{spring}};
        else
            out.contact_model = ConstraintForceModel{ConstraintForceModel::ForceSpring{spring}};
        // Returning here lets compliant contact take precedence, so restitution authored on the
        // same material is not used.
        return out;
    }
    if (physics.restitution)
        out.contact_model = ConstraintForceModel{ConstraintForceModel::Hard{static_cast<float>(*physics.restitution), 0.0f}};
    return out;
}

std::optional<std::string> visual_material_key(const graph::SceneGraph& graph,
                                               const std::optional<std::string>& material_path) {
    if (!material_path) return std::nullopt;
    const auto found = graph.material_keys.find(*material_path);
    if (found == graph.material_keys.end()) return std::nullopt;
    return found->second;
}

Geometry build_primitive_geom(const tus::UsdGeometry& geometry, const Collision& collision,
                              const graph::SceneGraph& graph, const util::Transform& pose, ShapeType shape,
                              const std::array<float, 3>& size, const Eigen::Quaternionf& axis_rotation) {
    Geometry out;
    out.name = geometry.path;
    out.shape = shape;
    out.size = size;
    out.position = pose.translation;
    // The axis rotation is applied first, within the shape's own frame, and the prim's pose after
    // it; swapping the factors would turn the shape about the wrong axes.
    out.orientation = pose.rotation * axis_rotation;
    out.visual.material =
        visual_material_key(graph, geometry.material_binding ? geometry.material_binding->material_path : std::nullopt);
    out.visual.group = geometry.visible ? 0 : 3;
    // All 32 bits set or none: a zero mask on both sides switches collision off while the geometry
    // itself stays for display.
    const std::uint32_t mask = collision.colliding ? 0xFFFFFFFFu : 0u;
    out.collision_mask = {mask, mask};
    out.physics_material = physics_material(graph, geometry, collision.colliding);
    out.margin = collision.margin;
    return out;
}

void build_geoms(const UsdSceneSource& stage, std::string_view path, std::vector<tus::UsdGeometry> geometries,
                 graph::SceneGraph& graph, diagnostic::ConverterDiagnostics& diagnostics) {
    // Sorting by path fixes the order of shapes within each link regardless of traversal order.
    std::stable_sort(geometries.begin(), geometries.end(),
                     [](const auto& a, const auto& b) { return a.path < b.path; });
    for (const tus::UsdGeometry& geometry : geometries) {
        const std::optional<std::string> ancestor = util::nearest_rigid_ancestor(geometry.path, graph);
        if (geometry.collision) {
            // Mass authored on a collider below its body is only reported. When the collider is
            // the body prim itself, nothing is reported at this point.
            if (ancestor && *ancestor != geometry.path && geometry.collision->mass &&
                mass_authored(*geometry.collision->mass))
                diagnostics.record_unsupported_path(path, geometry.path, "PhysicsMassAPI on collider",
                                                    "collider mass-property aggregation is unsupported");
            if (geometry.collision->filtered_pairs)
                diagnostics.record_unsupported_path(
                    path, geometry.path, "PhysicsFilteredPairsAPI.filteredPairs",
                    "collision-level filtered pairs cannot be represented by TSD link pairs");
        }
        const Collision collision = collision_of(effective_collision(geometry, ancestor, graph));
        std::vector<Geometry> built;
        if (std::holds_alternative<tus::geometry_kind::Mesh>(geometry.kind))
            build_mesh_geoms(stage, geometry, ancestor, collision, graph, built);
        else
            built = primitive_geoms(geometry, collision, graph, util::relative_transform(stage, geometry.path, ancestor));
        // The target matches the frame of the pose: poses relative to a link go into that link's
        // list, poses relative to the world into the world's.
        auto& target = ancestor ? graph.link_geoms[*ancestor] : graph.world_geoms;
        for (auto& one : built) target.push_back(std::move(one));
    }
}

}  // namespace usd2tsd::geom
