/*
 * Translates named scene objects into positions on low-level links that sensors can use. A name
 * first becomes a ResolvedObject, an optional apparent link plus an optional pose on it; low_pose
 * then re-expresses that pose on the low link, and the result is either the link itself or a new
 * entry in the caller's frame list. Frames are only ever appended, so indices returned earlier
 * stay valid. The collider helpers at the end walk the apparent model to list what belongs to a
 * geom, a link or a whole subtree. Unknown names and mocap links end in a CompileError through
 * fail.
 */
#include "rararerud_sensors/builder/resolve.hpp"

#include <rararerud_hl/model/inertial.hpp>
#include <rararerud_hl/model/link.hpp>
#include <rararerud_hl/tsd2model.hpp>

#include <Eigen/Geometry>

#include <algorithm>
#include <cmath>
#include <variant>

namespace rararerud_sensors::builder {

namespace {

using rararerud_hl::model::apparent::ApparentModel;
namespace tsd = tarquen_scene_descriptor;

constexpr const char* kMocapSensor = "attach sensor to a mocap link is not supported";
constexpr const char* kMocapReference = "sensor reference to a mocap link is not supported";

std::size_t link_index(const ApparentModel& apparent, const std::string& name) {
    const auto it = apparent.link_names.find(name);
    if (it == apparent.link_names.end()) fail(fmt::format("invalid link name: {}", name));
    return it->second;
}

// The pose relative to the low-level link carrying the object.
std::pair<std::uint64_t, ObjectPose> low_pose(const rararerud_core::model::Model& model, const ResolvedObject& object,
                                              const char* mocap_message) {
    const ObjectPose pose = object.pose.value_or(ObjectPose{});
    // An object without a link is placed on low link 0 with its pose unchanged.
    if (!object.link) return {0, pose};
    const auto& apparent = model.components().get<ApparentModel>();
    // This runs before the offset lookup so that a mocap link fails with the caller's own wording.
    const std::uint64_t low = own_low_link(apparent, *object.link, mocap_message);
    const auto& offset = apparent.link_low_maps.at(*object.link).offset;
    if (!offset) return {low, pose};
    // The offset rotation is applied transposed and its translation added afterwards, unrotated.
    // With a 90 degree offset about z and translation (0, 0, 1), a point (1, 0, 0) turns to (0,
    // -1, 0) and ends at (0, -1, 1).
    const Eigen::Matrix3f r = offset->rotation.transpose();
    return {low, {r * pose.rotation, r * pose.translation + offset->translation}};
}

low::SensorFrameDef frame_def(std::pair<std::uint64_t, ObjectPose> at) {
    return {at.second.rotation, at.second.translation, at.first};
}

}  // namespace

// Does not return, and callers rely on that: they dereference iterators and pointers right after
// the check that calls it.
void fail(std::string message) {
    throw rararerud_hl::tsd2model::CompileError(rararerud_hl::tsd2model::CompileError::InvalidInput{std::move(message)});
}

bool is_identity(const ObjectPose& pose) {
    // The angle comes from trace = 1 + 2 cos(angle), and the clamp keeps rounding from pushing
    // acos outside its domain into NaN. The float just below 1 already gives about 3.5e-4, so the
    // angle test passes only when the cosine comes out as exactly 1.
    const float angle = std::acos(std::clamp((pose.rotation.trace() - 1.0f) / 2.0f, -1.0f, 1.0f));
    return angle < 1e-6f && (pose.translation.array().abs() < 1e-6f).all();
}

std::uint64_t own_low_link(const ApparentModel& apparent, std::size_t link, const char* mocap_message) {
    const auto& map = apparent.link_low_maps.at(link);
    const auto* low = std::get_if<rararerud_hl::model::link::LowLinkMap::Link>(&map.target);
    if (low == nullptr) fail(mocap_message);
    // One apparent link can map to a run of consecutive low links, and the last one carries the
    // object: first 4 with count 3 gives 6.
    return low->first + low->count - 1;
}

ResolvedObject site_object(const rararerud_sites::model::Site& site) {
    return {site.attachment, ObjectPose{site.local_rotation, site.descriptor.position}};
}

ResolvedObject resolve_obj_type_name(const rararerud_core::model::Model& model, const tsd::sensor::ObjectType& object) {
    const auto& apparent = model.components().get<ApparentModel>();
    return std::visit(
        [&](const auto& named) -> ResolvedObject {
            using T = std::decay_t<decltype(named)>;
            if constexpr (std::is_same_v<T, tsd::sensor::ObjectType::Link>) {
                // No pose means the link's own origin, which low_pose fills with a default
                // ObjectPose.
                return {link_index(apparent, named.value), std::nullopt};
            } else if constexpr (std::is_same_v<T, tsd::sensor::ObjectType::LinkInertia>) {
                const std::size_t link = link_index(apparent, named.value);
                const auto& inertia =
                    model.components().get<rararerud_hl::model::link::ApparentLinkInertias>().inertias.at(link);
                const auto [moments, axes] = rararerud_hl::model::inertial::compute_diagonal_inertia(inertia.rotational.values);
                (void)moments;
                // The frame sits at the center of mass and is turned to the principal axes of
                // inertia; the moments themselves are not needed.
                return {link, ObjectPose{axes.toRotationMatrix(), inertia.center_of_mass()}};
            } else if constexpr (std::is_same_v<T, tsd::sensor::ObjectType::Geom>) {
                const auto it = apparent.geometry_names.find(named.value);
                if (it == apparent.geometry_names.end()) fail(fmt::format("Geom name: '{}' not found in the model", named.value));
                const auto& g = apparent.geometries[it->second];
                const ObjectPose pose{g.orientation.toRotationMatrix(), g.position};
                // A geom that sits exactly on its link drops its pose, so it resolves just like
                // the link would.
                return {g.link, is_identity(pose) ? std::nullopt : std::optional<ObjectPose>(pose)};
            } else {
                const auto& sites = model.components().get<rararerud_sites::model::SiteModel>();
                const auto it = sites.names.find(named.value);
                if (it == sites.names.end()) fail("invalid site name");
                return site_object(sites.sites[it->second]);
            }
        },
        object.value);
}

low::SensorLocation resolve_loc(const rararerud_core::model::Model& model, const ResolvedObject& object,
                                std::vector<low::SensorFrameDef>& frames) {
    const auto at = low_pose(model, object, kMocapSensor);
    // The identity test looks at the pose after the low-link offset is applied, so a bare link
    // name can still need a frame when its link has an offset.
    if (is_identity(at.second)) return {low::SensorLocation::Link, at.first};
    frames.push_back(frame_def(at));
    return {low::SensorLocation::Frame, frames.size() - 1};
}

std::pair<low::SensorLocation, low::SensorReference> resolve_site_loc_and_ref(
    const rararerud_core::model::Model& model, const tsd::sensor::ObjectType& object,
    const tsd::sensor::FrameSensorRef& reference, std::vector<low::SensorFrameDef>& frames) {
    // The location is resolved before the reference, so its frame, if it needs one, comes first in
    // the list.
    const low::SensorLocation location = resolve_loc(model, resolve_obj_type_name(model, object), frames);
    if (std::holds_alternative<tsd::sensor::FrameSensorRef::Local>(reference.value)) {
        // Local and World need no frame, so the index 0 beside them refers to nothing in the list.
        return {location, {low::SensorReference::Local, 0}};
    }
    if (std::holds_alternative<tsd::sensor::FrameSensorRef::World>(reference.value)) {
        return {location, {low::SensorReference::World, 0}};
    }
    const auto& target = std::get<tsd::sensor::FrameSensorRef::Object>(reference.value).value;
    // Unlike the location, an object reference gets a frame even when its pose is the identity,
    // because the reference is expressed as a frame index.
    frames.push_back(frame_def(low_pose(model, resolve_obj_type_name(model, target), kMocapReference)));
    return {location, {low::SensorReference::Frame, frames.size() - 1}};
}

std::uint64_t resolve_site_frame(const rararerud_core::model::Model& model, const rararerud_sites::model::Site& site,
                                 std::vector<low::SensorFrameDef>& frames) {
    // There is no shortcut to a plain link here either: the caller stores a frame index, so one
    // frame is added per call.
    frames.push_back(frame_def(low_pose(model, site_object(site), "attach lidar sensor to a mocap link is not supported")));
    return frames.size() - 1;
}

void append_geom_colliders(const ApparentModel& apparent, std::size_t geom, std::vector<std::uint64_t>& out) {
    const auto& map = apparent.geom_low_maps.at(geom);
    // A geom's colliders have consecutive indices: first 5 with count 3 appends 5, 6 and 7, and
    // count 0 appends nothing.
    for (std::uint64_t c = 0; c < map.collider_count; ++c) out.push_back(map.first_collider + c);
}

std::vector<std::uint64_t> link_colliders(const ApparentModel& apparent, std::size_t link) {
    std::vector<std::uint64_t> out;
    for (const std::size_t g : apparent.links.at(link).geoms) append_geom_colliders(apparent, g, out);
    return out;
}

// Gathers the colliders of root and all its descendants with an explicit stack instead of
// recursion. Links are not marked as visited, so the children must form a tree. The result follows
// traversal order and is not sorted.
std::vector<std::uint64_t> subtree_colliders(const ApparentModel& apparent, std::size_t root) {
    std::vector<std::uint64_t> out;
    std::vector<std::size_t> stack{root};
    while (!stack.empty()) {
        const std::size_t link = stack.back();
        stack.pop_back();
        for (const std::size_t child : apparent.links.at(link).children) stack.push_back(child);
        const auto own = link_colliders(apparent, link);
        out.insert(out.end(), own.begin(), own.end());
    }
    return out;
}

}  // namespace rararerud_sensors::builder
