/*
 * Gives access to joints, geometries and bodies of the apparent model, and writes per-state
 * changes without touching the shared model. Overrides go into a component owned by the state,
 * created from the model's values on first use. Geometry code also derives poses and local
 * bounding boxes from shape and size. Body code maps a body to its contiguous range of position or
 * velocity coordinates, checks incoming values against that range and then writes them. The views
 * keep pointers to the viewer and its tables, which must outlive them.
 */
#include "rararerud_hl/model/views.hpp"

#include "own_copy.hpp"
#include "rararerud_hl/asset.hpp"

#include <rararerud_core/data/kinematics.hpp>
#include <rararerud_core/model/constraint.hpp>
#include <rararerud_core/model/hfield.hpp>
#include <rararerud_core/model/joint.hpp>
#include <vorrik_utils/asset.hpp>
#include <vorrik_utils/check.hpp>
#include <vorrik_utils/format.hpp>

#include <fmt/format.h>

#include <cmath>
#include <limits>

namespace rararerud_hl::model::views {

namespace {

using rararerud_core::data::InstanceState;
using tarquen_scene_descriptor::multibody::JointType;
using tarquen_scene_descriptor::multibody::geom::ShapeType;

// The finite test rejects NaN and infinities; zero, including negative zero, is accepted.
bool finite_not_negative(float v) { return std::isfinite(v) && !(v < 0.0f); }
bool finite_positive(float v) { return std::isfinite(v) && v > 0.0f; }

// A ball joint stores a quaternion as its position but has three angular velocities, so position
// and velocity indices drift apart after one.
std::uint64_t pos_count(JointType type) { return type == JointType::Ball ? 4 : 1; }
std::uint64_t vel_count(JointType type) { return type == JointType::Ball ? 3 : 1; }

std::string float_list(std::span<const float> values) {
    return vorrik_utils::format::list(values, vorrik_utils::format::debug_f32);
}

void require(bool condition, std::string_view expression) { vorrik_utils::check::that(condition, expression); }

// The axis cylinders, capsules and planes run along: 2 z, 1 y, otherwise x.
int up_axis(const rararerud_core::model::scene::LowPhyScene& scene) {
    return scene.primitive_axis == 2 ? 2 : scene.primitive_axis == 1 ? 1 : 0;
}

phys_geom::aabb3::Aabb3 centred(const Eigen::Vector3f& half) { return {-half, half}; }

}  // namespace

// Needs at least four values. A NaN makes the comparison false and is therefore rejected.
bool is_unit_quaternion(std::span<const float> q) {
    const float norm = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    return std::abs(norm - 1.0f) < 1e-6f;
}

JointView::JointView(const SceneTreeViewer& viewer, std::size_t index)
    : viewer_(&viewer), joint_(&vorrik_utils::check::at(viewer.apparent().joints, index)) {}

// A negative or non-finite value is dropped silently and the old armature stays.
void JointView::set_armature_override(InstanceState& state, float value) const {
    if (!finite_not_negative(value)) return;
    // The table is copied into the state before the write, so other states using the model's table
    // keep their values.
    auto& table = own_copy<rararerud_core::model::joint::JointArmatures>(state, viewer_->model()).armatures;
    vorrik_utils::check::at(table, joint_->low_joint) = value;
}

// Follows the same pattern as the armature override: bad values are ignored, and the write lands
// in the state's own table at the low joint's index.
void JointView::set_frictionloss_override(InstanceState& state, float value) const {
    if (!finite_not_negative(value)) return;
    auto& table = own_copy<rararerud_core::model::constraint::JointFrictionLosses>(state, viewer_->model()).friction_losses;
    vorrik_utils::check::at(table, joint_->low_joint) = value;
}

GeometryView::GeometryView(const SceneTreeViewer& viewer, std::size_t index)
    : viewer_(&viewer), geometry_(&vorrik_utils::check::at(viewer.apparent().geometries, index)), index_(index) {}

}  // namespace rararerud_hl::model::views

namespace rararerud_hl::model::viewer {

// Throws LookupError for an unknown name, so a returned view refers to an index the name table
// holds.
views::GeometryView SceneTreeViewer::get_geom_by_name(std::string_view name) const {
    const auto& names = apparent_->geometry_names;
    const auto found = names.find(std::string(name));
    if (found == names.end()) throw LookupError(fmt::format("missing geom :{}", name));
    return views::GeometryView(*this, found->second);
}

}  // namespace rararerud_hl::model::viewer

namespace rararerud_hl::model::views {

Pose GeometryView::get_pose(const InstanceState& state) const {
    const Pose local{geometry_->orientation, geometry_->position};
    // Without a link the geometry is fixed in the world, and its local pose is already the answer.
    if (!geometry_->link) return local;
    return viewer_->link(*geometry_->link).get_pose(state).compose(local);
}

// Returns false, with nothing written, if the shape has no adjustable size or a component it uses
// is not finite and positive. Components a shape does not use are not checked: a sphere looks only
// at the first, capsules and cylinders at the first two.
bool GeometryView::set_size_override(InstanceState& state, const collider::SizeTriple& size) const {
    switch (geometry_->shape) {
        case ShapeType::Sphere:
            if (!finite_positive(size[0])) return false;
            break;
        case ShapeType::Capsule:
        case ShapeType::Cylinder:
            if (!finite_positive(size[0]) || !finite_positive(size[1])) return false;
            break;
        case ShapeType::Box:
        case ShapeType::Ellipsoid:
            if (!finite_positive(size[0]) || !finite_positive(size[1]) || !finite_positive(size[2])) return false;
            break;
        default:
            return false;
    }
    // The first override in a state fills the table with the model size of each geometry, so the
    // others keep their sizes when just one entry changes. The entries must follow geometry order,
    // because `index_` addresses them.
    auto* sizes = state.components.find_mut<collider::GeomSizes>();
    if (!sizes) {
        std::vector<collider::SizeTriple> triples;
        triples.reserve(viewer_->apparent().geometries.size());
        for (const auto& geometry : viewer_->apparent().geometries) triples.push_back(geometry.size);
        state.components.insert(collider::GeomSizes(std::move(triples)));
        // The local vector was moved away, so the pointer has to come from the stored component.
        sizes = &state.components.get_mut<collider::GeomSizes>();
    }
    sizes->set(index_, size);
    return true;
}

void GeometryView::set_friction_override(InstanceState& state, const std::array<float, 3>& friction) const {
    // All three coefficients are tested before anything is copied or written; one bad value leaves
    // the state as it was.
    for (const float f : friction) {
        if (!finite_not_negative(f)) return;
    }
    const auto& map = vorrik_utils::check::at(viewer_->apparent().geom_low_maps, index_);
    auto& materials = own_copy<rararerud_core::model::collider::PhysMaterials>(state, viewer_->model()).materials;
    // The slot comes from the geometry's material index, not from the geometry index itself.
    vorrik_utils::check::at(materials, map.material).friction = friction;
}

// Computes the box in the geometry's own frame for the given size rather than the stored one.
// Height fields and meshes take their bounds from assets and ignore the size. An infinite plane
// has no finite box and gives an empty result. Impossible sizes and missing assets stop with a
// check or panic instead of returning.
std::optional<phys_geom::aabb3::Aabb3> GeometryView::local_aabb_with_size(const collider::SizeTriple& s) const {
    const int up = up_axis(viewer_->scene());
    // Builds a box with one half extent along the up axis and another across it. A capsule of
    // radius 0.1 and half height 0.5 with z up gives (0.1, 0.1, 0.6), since the caps add the
    // radius; a cylinder gives (0.1, 0.1, 0.5).
    const auto along_up = [&](float axial, float across) {
        Eigen::Vector3f half = Eigen::Vector3f::Constant(across);
        half[up] = axial;
        return centred(half);
    };
    switch (geometry_->shape) {
        case ShapeType::Plane: {
            Eigen::Vector3f half = Eigen::Vector3f::Zero();
            int k = 0;
            for (int axis = 0; axis < 3; ++axis) {
                // The first two sizes fill the axes other than up, in order, and up stays flat.
                // With y up and sizes 2 and 3 the half extents are (2, 0, 3).
                if (axis != up) half[axis] = std::abs(s[k++]);
            }
            return centred(half);
        }
        case ShapeType::Sphere:
            require(s[0] > 0.0f, "radius > 0.0");
            return centred(Eigen::Vector3f::Constant(s[0]));
        case ShapeType::Capsule:
            require(s[1] >= 0.0f, "half_height >= 0.0");
            require(s[0] > 0.0f, "radius > 0.0");
            return along_up(s[1] + s[0], s[0]);
        case ShapeType::Cylinder:
            require(s[1] > 0.0f, "half_height > 0.0");
            require(s[0] > 0.0f, "radius > 0.0");
            return along_up(s[1], s[0]);
        case ShapeType::Box:
            // The sizes are half lengths, while the check is worded for full lengths, hence the
            // doubling.
            require(2.0f * s[0] > 0.0f, "length[0] > 0.0");
            require(2.0f * s[1] > 0.0f, "length[1] > 0.0");
            require(2.0f * s[2] > 0.0f, "length[2] > 0.0");
            return centred(Eigen::Vector3f(s[0], s[1], s[2]));
        case ShapeType::Ellipsoid:
            if (!(s[0] > 0.0f && s[1] > 0.0f && s[2] > 0.0f)) vorrik_utils::panic("Ellipsoid semi-axes must be positive");
            return centred(Eigen::Vector3f(s[0], s[1], s[2]));
        case ShapeType::HField: {
            if (!geometry_->hfield) vorrik_utils::panic("HField geom must reference an hfield asset");
            const auto& set =
                viewer_->model().components().get<vorrik_utils::asset::AssetSet<rararerud_core::model::hfield::HField>>();
            const auto id = set.position_of(*geometry_->hfield);
            if (!id) vorrik_utils::panic("hfield asset {} not found", vorrik_utils::format::quoted(*geometry_->hfield));
            const auto* field = set.at(*id);
            if (!field) vorrik_utils::panic("invalid hfield id");
            // The asset carries its own bound, so nothing is computed from the height samples
            // here.
            return field->bound;
        }
        case ShapeType::InfinitePlane:
            return std::nullopt;
        case ShapeType::Mesh:
        case ShapeType::Sdf: {
            if (!geometry_->mesh) vorrik_utils::panic("Mesh geom must reference a mesh asset");
            const auto& meshes = viewer_->model().components().get<asset::MeshModelSet>();
            const auto* source = meshes.find_source(*geometry_->mesh);
            if (!source) vorrik_utils::panic("mesh asset {} not found", vorrik_utils::format::quoted(*geometry_->mesh));
            if (source->canonical_ids.empty()) vorrik_utils::panic("mesh source must contain at least one mesh");
            // The scale of the source and that of the geometry multiply per axis: 0.001 and 2 give
            // 0.002. If neither is set, the scale stays empty.
            std::optional<Eigen::Vector3f> scale = source->transform.scale;
            if (geometry_->mesh_scale) {
                scale = scale ? Eigen::Vector3f(geometry_->mesh_scale->cwiseProduct(*scale)) : *geometry_->mesh_scale;
            }
            const float inf = std::numeric_limits<float>::infinity();
            const asset::MeshFrame frame = asset::mesh_frame_in_geometry(source->transform);
            // The starting box is inverted, lower corner at plus infinity and upper at minus
            // infinity, which is the neutral start for taking minima and maxima.
            return meshes.meshes.source_bounds(source->canonical_ids, frame.translation, frame.rotation, scale,
                                               {Eigen::Vector3f::Constant(inf), Eigen::Vector3f::Constant(-inf)});
        }
    }
    vorrik_utils::check::unreachable();
}

BodyView::BodyView(const SceneTreeViewer& viewer, std::size_t index)
    : viewer_(&viewer), body_(&vorrik_utils::check::at(viewer.apparent().bodies, index)) {}

// Returns start and length of the body's joint coordinates, without the floating base. Only the
// first and last joint are looked at, so the joints in between must lie contiguously in the scene.
// Take a single-coordinate joint, a ball and another single one, with positions starting at 7: the
// starts are 7, 8 and 12, the end is 13, and the span is {7, 6}.
IndexSpan BodyView::joint_span(bool velocities) const {
    // Must return early, because with a count of zero the index of the last joint would be
    // meaningless.
    if (body_->joints.count == 0) return {0, 0};
    const auto& joints = viewer_->apparent().joints;
    const auto& first = joints.at(body_->joints.first);
    const auto& last = joints.at(body_->joints.first + body_->joints.count - 1);
    const auto& scene = viewer_->scene();
    const auto start_of = [&](const joint::ApparentJoint& j) {
        const auto& low = scene.joint_at(j.low_joint);
        return velocities ? low.dof_vel_index : low.dof_pos_index;
    };
    const std::uint64_t start = start_of(first);
    const std::uint64_t end = start_of(last) + (velocities ? vel_count(last.type_) : pos_count(last.type_));
    return {start, end - start};
}

// Extends the joint span back to the floating base, which must come directly before the joints. A
// base at 0 followed by joints {7, 6} yields {0, 13}.
IndexSpan BodyView::span(bool velocities) const {
    const IndexSpan joints = joint_span(velocities);
    if (!body_->floating_base) return joints;
    const auto& base = viewer_->apparent().floating_bases.at(*body_->floating_base);
    const auto& low = viewer_->scene().joint_at(base.low_joint);
    const std::uint64_t start = velocities ? low.dof_vel_index : low.dof_pos_index;
    // With no joints the base alone counts: three translations plus a quaternion for positions,
    // six values for velocities.
    if (joints.second == 0) return {start, velocities ? 6u : 7u};
    return {start, joints.first + joints.second - start};
}

IndexSpan BodyView::joint_dof_pos_indices() const { return joint_span(false); }
IndexSpan BodyView::joint_dof_vel_indices() const { return joint_span(true); }
IndexSpan BodyView::dof_pos_indices() const { return span(false); }
IndexSpan BodyView::dof_vel_indices() const { return span(true); }

// Asking for the base on a body without one falls back to the joints alone, so the expected length
// depends on the body as well as the flag.
IndexSpan BodyView::written_span(bool include_floating_base) const {
    return include_floating_base && body_->floating_base ? dof_pos_indices() : joint_dof_pos_indices();
}

std::optional<std::string> BodyView::set_dof_pos(InstanceState& state, std::span<const float> values,
                                                 bool include_floating_base) const {
    // Checking comes before writing, so a rejected quaternion leaves the state unchanged and its
    // message is returned.
    if (auto error = check_dof_pos(values, include_floating_base)) return error;
    set_dof_pos_unchecked(state, values, include_floating_base);
    return std::nullopt;
}

// Only bad quaternions are reported through the return value; a wrong number of values fails the
// check outright. Plain joint coordinates are not tested for range or finiteness.
std::optional<std::string> BodyView::check_dof_pos(std::span<const float> values, bool include_floating_base) const {
    vorrik_utils::check::eq(values.size(), written_span(include_floating_base).second);
    const bool with_base = include_floating_base && body_->floating_base;
    // The base stores its translation in values 0 to 2 and its quaternion in 3 to 6.
    if (with_base && !is_unit_quaternion(values.subspan(3, 4))) {
        return fmt::format("The floating base quaternion is invalid. {}", float_list(values.subspan(3, 4)));
    }
    // Tracks where the current joint's values begin. After a base and a single-coordinate joint, a
    // ball's quaternion is read from 8 to 11 and the next joint starts at 12. Each joint must
    // advance it, whether or not it was tested.
    std::size_t offset = with_base ? 7 : 0;
    const auto& joints = viewer_->apparent().joints;
    for (std::size_t j = body_->joints.first; j < body_->joints.first + body_->joints.count; ++j) {
        const auto& joint = joints[j];
        if (joint.type_ == JointType::Ball && !is_unit_quaternion(values.subspan(offset, 4))) {
            return fmt::format("The quaternion of joint '{}' is invalid. {}", joint.name.value_or(""),
                               float_list(values.subspan(offset, 4)));
        }
        offset += pos_count(joint.type_);
    }
    return std::nullopt;
}

// Skips the quaternion test, so the caller must supply unit quaternions; the length is still
// enforced.
void BodyView::set_dof_pos_unchecked(InstanceState& state, std::span<const float> values,
                                     bool include_floating_base) const {
    const IndexSpan span = written_span(include_floating_base);
    // A wrong length would write past the body's own coordinates.
    vorrik_utils::check::eq(values.size(), span.second);
    state.components.get_mut<rararerud_core::data::kinematics::DofKinematics>().set_pos(span.first, values);
}

}  // namespace rararerud_hl::model::views
