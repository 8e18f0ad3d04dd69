/*
 * Converts the model's colliders, their local bounds and its runtime convex hulls into plain
 * records, and registers those record types with Python. Shape variants are flattened to three
 * sizes and an asset id, and for a convex-hull collider that id is a position in the exported hull
 * list. Hulls are therefore exported densely and in id order, and a hull that cannot be found
 * stops the export instead of being skipped. The registration functions attach the Python docs to
 * the fields listed in the header.
 */
#include "rararerud_py/low/collider.hpp"

#include <phys_collision/shapes/container.hpp>
#include <phys_collision/shapes/convex_hull/convex_hull.hpp>
#include <rararerud_collision/low/model.hpp>
#include <rararerud_core/model/asset/convex.hpp>
#include <rararerud_core/model/scene.hpp>
#include <vorrik_utils/check.hpp>
#include <vorrik_utils/error.hpp>

#include <pybind11/stl.h>

#include <algorithm>
#include <type_traits>
#include <variant>

namespace py = pybind11;

namespace rararerud_py::low {

namespace {

using rararerud_core::model::collider::Shape;
using phys_collision::shapes::convex_hull::ConvexHull;

/// [s0, s1, s2] and the asset id of a shape: capsules and cylinders as
/// [half_height, radius, 0], shapes without sizes as zeros.
std::pair<std::array<float, 3>, std::uint64_t> size_and_asset(const Shape& shape) {
    // The branches test the alternative's type at compile time. The last branch takes whatever the
    // earlier ones do not name and reads its id, so a new shape without an id member needs its own
    // branch to compile. A capsule of half height 0.5 and radius 0.1 gives [0.5, 0.1, 0] with
    // asset id 0.
    return std::visit(
        [](const auto& s) -> std::pair<std::array<float, 3>, std::uint64_t> {
            using S = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<S, Shape::Sphere>) return {{s.radius, 0, 0}, 0};
            else if constexpr (std::is_same_v<S, Shape::Cylinder> || std::is_same_v<S, Shape::Capsule>)
                return {{s.half_height, s.radius, 0}, 0};
            else if constexpr (std::is_same_v<S, Shape::Cuboid> || std::is_same_v<S, Shape::Ellipsoid>)
                return {vec3(s.half_extents), 0};
            else if constexpr (std::is_same_v<S, Shape::InfinitePlane>) return {{0, 0, 0}, 0};
            else return {{0, 0, 0}, s.id};
        },
        shape.value);
}

// Flattens the per-face vertex runs into one index list with start offsets, and gathers the points
// up to the highest index a face uses.
PyConvexHull export_hull(const ConvexHull& hull) {
    PyConvexHull out;
    std::uint32_t last_vertex = 0;
    // A highest index of 0 can mean that only vertex 0 is used or that no face has vertices, so
    // this flag tells the two apart.
    bool any_vertex = false;
    for (std::size_t face = 0; face < hull.face_count(); ++face) {
        // The start is taken before the face's indices are appended. A triangle followed by a quad
        // gives starts [0, 3] and 7 indices. No end entry is stored, so the last face runs to the
        // end of face_vertex_indices.
        out.face_indices_start.push_back(static_cast<std::uint32_t>(out.face_vertex_indices.size()));
        for (const auto& at : hull.face_run(face)) {
            out.face_vertex_indices.push_back(at.index());
            last_vertex = std::max(last_vertex, at.index());
            any_vertex = true;
        }
        // The sign of w flips because the record uses normal · point + offset = 0: a plane stored
        // with w = 2 is exported with offset -2.
        const Eigen::Vector4f plane = hull.plane(face);
        // Stored as normal · point = offset.
        out.bounding_planes.push_back({{plane.x(), plane.y(), plane.z()}, -plane.w()});
    }
    if (any_vertex) {
        // Every vertex from 0 up to the highest used one is copied, including any that no face
        // refers to, so the face indices stay valid without renumbering. Faces using 0, 2 and 5
        // give six points.
        for (std::uint32_t v = 0; v <= last_vertex; ++v) out.points.push_back(vec3(hull.vertex(std::size_t{v})));
    }
    out.center = vec3(hull.center);
    out.volume = hull.volume;
    return out;
}

}  // namespace

// Merges two sources into one record: placement, shape, mask, margin and gap come from the
// collider, while friction, the contact force model, condim and force_mix come from the material.
// mesh_scale is not assigned and keeps its default of ones.
PyCollider PyCollider::from_collider_and_material(const rararerud_core::model::collider::Collider& collider,
                                                  const rararerud_core::model::collider::PhysMaterial& material) {
    using Kind = rararerud_core::model::collider::ColliderParent::Kind;
    PyCollider out;
    // The index belongs to the named kind, so mocap 3 and link 3 are different parents and the two
    // values must be read together.
    out.parent = {collider.parent.kind == Kind::Mocap ? "mocap" : "link", collider.parent.index};
    out.shape = collider.shape.tag();
    // Both fields come from one visit of the shape, so the sizes and the asset id describe the
    // same variant.
    std::tie(out.size, out.asset_index) = size_and_asset(collider.shape);
    out.translation = vec3(collider.translation);
    out.rotation = xyzw(collider.rotation);
    out.priority = collider.priority;
    out.contact_force = PyForceDesc::of(material.contact_model);
    out.friction = material.friction;
    out.mask = {collider.mask[0], collider.mask[1]};
    out.margin = collider.margin;
    out.gap = collider.gap;
    out.condim = material.condim;
    out.force_mix = material.force_mix;
    return out;
}

// The box is computed from the shape alone, without the collider's translation and rotation, so a
// caller must apply those to place it on the parent.
PyColliderBound collider_local_bound(const rararerud_core::model::Model& model, std::uint64_t index) {
    const auto& scene = model.components().get<rararerud_core::model::scene::LowPhyScene>();
    const auto box = vorrik_utils::check::at(scene.colliders, index).shape.local_box(model.components());
    // The plane flag follows from the missing box and not from a test of the shape type. The zero
    // corners are placeholders here, so check is_plane before using them.
    if (!box) return {{0, 0, 0}, {0, 0, 0}, index, true};
    return {vec3(box->min), vec3(box->max), index, false};
}

// The position of a hull in the result is its hull id, which is what a convex-hull collider's
// asset_index refers to.
std::vector<PyConvexHull> export_convex_hulls(const rararerud_core::model::Model& model) {
    const auto* index = model.components().find<rararerud_core::model::asset::convex::RuntimeConvexHullIndex>();
    // A model without a hull index has nothing to export and gives an empty list. An index without
    // the collision shapes is an inconsistent model and panics below.
    if (!index) return {};
    const auto* complex = model.components().find<rararerud_collision::low::model::ComplexLowCollisionShapes>();
    if (!complex) vorrik_utils::panic("runtime convex hulls require ComplexLowCollisionShapes for export");
    std::vector<PyConvexHull> hulls;
    hulls.reserve(index->bounds.size());
    for (std::uint64_t id = 0; id < index->bounds.size(); ++id) {
        // The id counts runtime hulls only, so it is first translated into the id under which the
        // shape container stores the hull.
        const ConvexHull* hull = complex->shapes.get<ConvexHull>(phys_collision::shapes::CONVEX_HULL_KIND,
                                                                 complex->runtime_convex_hull_id(id));
        // Skipping a missing hull would shift the later ones and break the match between list
        // position and hull id.
        if (!hull) vorrik_utils::panic("failed to get collision mesh");
        hulls.push_back(export_hull(*hull));
    }
    return hulls;
}

void register_collision_mask(py::module_& low) {
    // By the formula below one side is enough: with a as group 1, mask 2 and b as group 2, mask 0,
    // the second term is 2 & 2, so they collide.
    auto cls = record_class<PyCollisionMask>(low, "CollisionMask",
                                             "Collision mask for filtering collisions between groups.\n\n"
                                             "Two colliders collide when (a.group & b.collide_with) != 0 or "
                                             "(a.collide_with & b.group) != 0.");
    def_fields(cls, {
        {"group", "int: The collision group."},
        {"collide_with", "int: The collision mask for which groups to collide with."},
    });
}

void register_collider(py::module_& low) {
    auto cls = record_class<PyCollider>(low, "Collider", "Collider object representing a collision shape in the scene.");
    // These names repeat the VORRIK_FIELDS list of PyCollider, so a renamed or added field has to
    // be changed in both places.
    def_fields(cls, {
        {"parent", "Entity: the link or mocap body that carries the collider."},
        {"shape", "int: the runtime shape id, a ColliderShape value."},
        {"size",
         "List[float]: sphere [radius, 0, 0]; cylinder and capsule [half_height, radius, 0] (a capsule's half "
         "height is half the distance between its sphere centres); cuboid half extents; ellipsoid semi-axes; "
         "other shapes [0, 0, 0]."},
        {"translation", "List[float]: position relative to the parent."},
        {"rotation", "List[float]: orientation relative to the parent, quaternion [x, y, z, w]."},
        {"priority", "int: collision priority."},
        {"contact_force", "ForceDesc: the material's contact force model."},
        {"friction", "List[float]: the material's friction [slide, spin, roll]."},
        {"mask", "CollisionMask: the collider's group and collide-with mask."},
        {"asset_index",
         "int: the height-field, convex-hull (an index of LowSceneModel.convex_hulls) or SDF id of the shape; "
         "0 for primitive shapes."},
        {"mesh_scale", "List[float]: always [1.0, 1.0, 1.0]."},
        {"margin", "float: distance threshold for detecting contacts."},
        {"gap", "float: distance band that decides which contacts produce solver constraints."},
        {"condim", "int: contact dimensionality of the material."},
        {"force_mix", "float: the material's contact-force mixing factor."},
    });
}

void register_collider_bound(py::module_& low) {
    auto cls = record_class<PyColliderBound>(low, "ColliderBound", "A collider's bounding box in its own frame.");
    // min and max carry no meaning of their own for a plane, which is why the flag is documented
    // with them.
    def_fields(cls, {
        {"min", "List[float]: the lower corner."},
        {"max", "List[float]: the upper corner."},
        {"collider_index", "int: the collider."},
        {"is_plane", "bool: an infinite plane, which has no box (min and max are zero)."},
    });
}

void register_convex_hull(py::module_& low) {
    auto cls = record_class<PyConvexHull>(low, "ConvexHull", "A runtime convex hull of the model.");
    // Face i covers the indices from face_indices_start[i] up to the next start, or to the end of
    // the list for the last face.
    def_fields(cls, {
        {"points", "List[List[float]]: the vertices [x, y, z] its faces use."},
        {"bounding_planes", "List[HullPlane]: one plane per face."},
        {"face_vertex_indices", "List[int]: the vertex indices of every face, face after face."},
        {"face_indices_start", "List[int]: where each face starts in face_vertex_indices."},
        {"center", "List[float]: the centre the hull stores."},
        {"volume", "float: the volume."},
    });
}

void register_hull_plane(py::module_& low) {
    auto cls = record_class<PyHullPlane>(low, "HullPlane", "A face plane of a convex hull.");
    // The docs follow the sign used by the record, which is the opposite of the one the hull
    // stores.
    def_fields(cls, {
        {"normal", "List[float]: the outward normal."},
        {"offset", "float: normal · point + offset = 0 on the plane."},
    });
}

}  // namespace rararerud_py::low
