/*
 * Translates between the links a user sees and the low links the state is computed on. A link map
 * names either a chain of low links, whose last one carries the link, or a mocap slot stored after
 * all low links in the transform table. Poses, velocities and forces are all resolved through that
 * map, plus an optional fixed offset. The views and the iterator hold plain pointers to the
 * viewer, and the viewer to the model's components, so model and viewer must outlive them.
 */
#include "rararerud_hl/model/viewer.hpp"

#include <rararerud_core/data/dynamics.hpp>
#include <rararerud_core/data/kinematics.hpp>
#include <vorrik_utils/check.hpp>

#include <fmt/format.h>

#include <cmath>

namespace rararerud_hl::model::viewer {

namespace {

using rararerud_core::data::InstanceState;
using rararerud_core::data::kinematics::GlobalTransforms;
using rararerud_core::data::kinematics::LinkKinematics;

}  // namespace

// Converts a matrix to the quaternion of its transpose. The branch is picked so that the component
// taken from the square root is not near zero, because the other three are divided by `s`. For the
// diagonal (1, -1, -1) the trace is -1, the second branch gives s = 4 and x = 1, and the result is
// w = 0, x = -1.
Eigen::Quaternionf quaternion_of(const Eigen::Matrix3f& e) {
    const float trace = e(0, 0) + e(1, 1) + e(2, 2);
    float x, y, z, w;
    if (trace > 0.0f) {
        const float s = 2.0f * std::sqrt(1.0f + trace);
        w = 0.25f * s;
        x = (e(2, 1) - e(1, 2)) / s;
        y = (e(0, 2) - e(2, 0)) / s;
        z = (e(1, 0) - e(0, 1)) / s;
    } else if (e(0, 0) > e(1, 1) && e(0, 0) > e(2, 2)) {
        const float s = 2.0f * std::sqrt(1.0f + e(0, 0) - e(1, 1) - e(2, 2));
        w = (e(2, 1) - e(1, 2)) / s;
        x = 0.25f * s;
        y = (e(0, 1) + e(1, 0)) / s;
        z = (e(0, 2) + e(2, 0)) / s;
    } else if (e(1, 1) > e(2, 2)) {
        const float s = 2.0f * std::sqrt(1.0f + e(1, 1) - e(0, 0) - e(2, 2));
        w = (e(0, 2) - e(2, 0)) / s;
        x = (e(0, 1) + e(1, 0)) / s;
        y = 0.25f * s;
        z = (e(1, 2) + e(2, 1)) / s;
    } else {
        const float s = 2.0f * std::sqrt(1.0f + e(2, 2) - e(0, 0) - e(1, 1));
        w = (e(1, 0) - e(0, 1)) / s;
        x = (e(0, 2) + e(2, 0)) / s;
        y = (e(1, 2) + e(2, 1)) / s;
        z = 0.25f * s;
    }
    // The quaternion of E, conjugated: that of Eᵀ.
    return Eigen::Quaternionf(w, -x, -y, -z);
}

// The transform's rotation takes world coordinates into the link, whereas a pose rotates link
// coordinates into the world, hence the transposing conversion.
Pose pose_of(const PluckerTransform& transform) { return {quaternion_of(transform.rotation), transform.translation}; }

PluckerTransform get_transform_from_low(const rararerud_core::model::scene::LowPhyScene& scene,
                                        const link::LowLinkMap& map, std::span<const PluckerTransform> transforms) {
    std::uint64_t index = 0;
    if (const auto* chain = std::get_if<link::LowLinkMap::Link>(&map.target)) {
        // A chain with first 4 and count 3 ends at low link 6. The count must be at least one.
        index = chain->first + chain->count - 1;
    } else {
        // With 10 low links, mocap 2 sits at index 12.
        index = scene.links.size() + std::get<link::LowLinkMap::Mocap>(map.target).index;
    }
    const PluckerTransform& low = vorrik_utils::check::at(transforms, index);
    // The offset multiplies from the left because it applies after the step from world to low
    // link.
    return map.offset ? *map.offset * low : low;
}

LinkView::LinkView(const SceneTreeViewer& viewer, std::size_t index)
    : viewer_(&viewer),
      link_(&vorrik_utils::check::at(viewer.apparent().links, index)),
      map_(&vorrik_utils::check::at(viewer.apparent().link_low_maps, index)),
      index_(index) {}

// Gives an empty result for a bad index, where the constructor would fail its bounds check.
std::optional<LinkView> SceneTreeViewer::find_link(std::size_t index) const {
    if (index >= apparent_->links.size() || index >= apparent_->link_low_maps.size()) return std::nullopt;
    return LinkView(*this, index);
}

std::optional<std::uint64_t> LinkView::last_low_link() const {
    const auto* chain = std::get_if<link::LowLinkMap::Link>(&map_->target);
    if (!chain) return std::nullopt;
    return chain->first + chain->count - 1;
}

PluckerTransform LinkView::get_transform(const InstanceState& state) const {
    return get_transform_from_low(viewer_->scene(), *map_, state.components.get<GlobalTransforms>().transforms);
}

Pose LinkView::get_pose(const InstanceState& state) const { return pose_of(get_transform(state)); }

Pose LinkView::get_com_pose(const InstanceState& state) const {
    // Inertias held by the state take precedence over the model's.
    const auto* own = state.components.find<link::ApparentLinkInertias>();
    const auto& inertias = own ? *own : viewer_->model().components().get<link::ApparentLinkInertias>();
    const Eigen::Vector3f c = vorrik_utils::check::at(inertias.inertias, index_).center_of_mass();
    const Pose pose = get_pose(state);
    return {pose.rotation, pose.translation + pose.rotation * c};
}

// Returns angular, then linear velocity, both in world axes. A mocap link has no low link and
// reports zero.
std::pair<Eigen::Vector3f, Eigen::Vector3f> LinkView::get_vel(const InstanceState& state) const {
    const auto low = last_low_link();
    if (!low) return {Eigen::Vector3f::Zero(), Eigen::Vector3f::Zero()};
    const auto& velocity = vorrik_utils::check::at(state.components.get<LinkKinematics>().velocities, *low);
    const Eigen::Matrix3f world_rotation =
        vorrik_utils::check::at(state.components.get<GlobalTransforms>().transforms, *low).rotation.transpose();
    const Eigen::Vector3f w = world_rotation * velocity.angular;
    Eigen::Vector3f v = world_rotation * velocity.linear;
    // Moves the linear velocity from the low link's origin to this link's origin. With w = (0, 0,
    // 2) and a world offset of (1, 0, 0), this adds (0, 2, 0).
    if (map_->offset) v += w.cross(world_rotation * map_->offset->translation);
    return {w, v};
}

void LinkView::set_pose_unchecked(InstanceState& state, const Pose& pose) const {
    const auto* mocap = std::get_if<link::LowLinkMap::Mocap>(&map_->target);
    if (!mocap) vorrik_utils::panic("set_pose_unchecked is only for mocap object");
    auto& transforms = state.components.get_mut<GlobalTransforms>().transforms;
    // Writes straight into the slot that get_transform_from_low reads for this mocap.
    vorrik_utils::check::at(transforms, viewer_->scene().links.size() + mocap->index) = pose.to_transform();
}

// Accumulates a force on the last low link, in that link's axes; for a mocap link the call does
// nothing. A local force is turned back through the offset, a world force through the global
// rotation. Without a point the moment is zero, so the force acts through the low link's origin.
void LinkView::add_external_force(InstanceState& state, const Eigen::Vector3f& force,
                                  const std::optional<Eigen::Vector3f>& point, bool local) const {
    const auto low = last_low_link();
    if (!low) return;
    Eigen::Vector3f f;
    if (local) {
        f = map_->offset ? Eigen::Vector3f(map_->offset->rotation.transpose() * force) : force;
    } else {
        f = vorrik_utils::check::at(state.components.get<GlobalTransforms>().transforms, *low).rotation * force;
    }
    const Eigen::Vector3f moment = point ? Eigen::Vector3f(map_->transform_point_to_low(*point).cross(f))
                                         : Eigen::Vector3f::Zero();
    state.components.get_mut<rararerud_core::data::dynamics::DynamicsData>().add_external_force(*low, {moment, f});
}

DescendentLinksIter::DescendentLinksIter(const SceneTreeViewer& viewer, std::size_t start)
    : viewer_(&viewer), start_(start), current_(start) {
    // Called only for its bounds check, since next() indexes the links unchecked.
    vorrik_utils::check::at(viewer.apparent().links, start);
}

// Walks the subtree depth first, parents before children, leaving out the start itself. If 0 has
// children 1 and 2, and 1 has child 3, the order is 1, 3, 2. Once finished, the position stays at
// the start, so further calls keep returning nothing.
std::optional<LinkView> DescendentLinksIter::next() {
    const auto& links = viewer_->apparent().links;
    while (true) {
        const auto& children = links[current_].children;
        if (child_ < children.size()) {
            current_ = children[child_];
            child_ = 0;
            return viewer_->link(current_);
        }
        // Must come before the parent is read: the start may be a root without one, and climbing
        // past it would leave the subtree.
        if (current_ == start_) return std::nullopt;
        const std::size_t parent = *links[current_].parent;
        const auto& siblings = links[parent].children;
        // Resumes at the sibling after the one just finished, found by searching the parent's
        // child list.
        child_ = static_cast<std::size_t>(std::find(siblings.begin(), siblings.end(), current_) - siblings.begin()) + 1;
        current_ = parent;
    }
}

SceneTreeViewer::SceneTreeViewer(const rararerud_core::model::Model& model)
    : model_(&model),
      scene_(&model.components().get<rararerud_core::model::scene::LowPhyScene>()),
      apparent_(&model.components().get<apparent::ApparentModel>()) {}

LinkView SceneTreeViewer::get_link_by_name(std::string_view name) const {
    const auto found = apparent_->link_names.find(std::string(name));
    if (found == apparent_->link_names.end()) throw LookupError(fmt::format("failed to get link by name:{}", name));
    return link(found->second);
}

}  // namespace rararerud_hl::model::viewer
