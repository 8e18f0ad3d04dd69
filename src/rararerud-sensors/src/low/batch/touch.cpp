/*
 * Sums the normal contact forces felt in a zone attached to a link or sensor frame, one float per
 * sensor. For each collider the sensor holds, it walks that collider's list of contacts, drops
 * inactive or already counted ones, and adds a contact's force if a ray from the contact point
 * hits the zone's shape. The shape decides between the full force and nothing, with no partial
 * weight. Contact records come from the state, while forces and collider lists come from the
 * current pipeline data.
 */
#include "rararerud_sensors/low/batch/touch.hpp"

#include "rararerud_sensors/low/model.hpp"

#include <phys_raycast/shape_raycast_ext.hpp>
#include <rararerud_collision/low/data.hpp>
#include <rararerud_core/data/kinematics.hpp>
#include <rararerud_core/model/scene.hpp>

#include <Eigen/Geometry>

#include <algorithm>
#include <limits>

namespace rararerud_sensors::low::batch {

namespace {

using rararerud_core::model::collider::Shape;

// Capsule and cylinder take the stored sizes in reverse order, size[1] before size[0]. Box leaves
// the switch and shares the final return.
Shape zone_shape(const TouchSensor& s) {
    switch (s.shape) {
        case TouchSensor::Sphere: return Shape{Shape::Sphere{s.size[0]}};
        case TouchSensor::Capsule: return Shape{Shape::Capsule{s.size[1], s.size[0]}};
        case TouchSensor::Cylinder: return Shape{Shape::Cylinder{s.size[1], s.size[0]}};
        case TouchSensor::Box: break;
    }
    return Shape{Shape::Cuboid{Eigen::Vector3f(s.size[0], s.size[1], s.size[2])}};
}

// A contact reaches the sensor through each of its two colliders; count it
// once, under the first of them the sensor holds.
bool counted_elsewhere(const TouchSensor& s, const rararerud_collision::low::data::ContactRecord& c, std::uint64_t via) {
    // The binary search needs the sensor's collider list sorted in ascending order, and a repeated
    // entry would count its contacts twice. With colliders {2, 5}, a contact between them is
    // counted via 2 and skipped via 5.
    const std::uint64_t other = c.collider_a == via ? c.collider_b : c.collider_a;
    return other < via && std::binary_search(s.colliders.begin(), s.colliders.end(), other);
}

}  // namespace

void TouchSensorBatch::compute_sensor_values(const SensorComputeContext& ctx) const {
    namespace col = rararerud_collision::low::data;
    const auto& global = ctx.state.components.get<rararerud_core::data::kinematics::GlobalTransforms>();
    const auto& frames = ctx.pipeline.entries.get<SensorFrameKinematics>();
    const auto& scene = ctx.model.components().get<rararerud_core::model::scene::LowPhyScene>();
    const auto* contacts = ctx.state.components.find<col::ContactData>();
    const auto* step = ctx.pipeline.entries.find<col::ContactPipelineData>();
    // Without contact data the function returns early and leaves the output values untouched.
    if (contacts == nullptr || step == nullptr) return;
    const auto& set = contacts->set;
    const auto& heads = step->collider_to_contact.heads;
    const auto& entries = step->collider_to_contact.entries;

    for (std::size_t i = 0; i < sensors.size(); ++i) {
        const TouchSensor& s = sensors[i];
        const bool on_frame = s.location.kind == SensorLocation::Frame;
        const RigidTransform pose = on_frame ? frames.transforms.at(s.location.index) : link_world_transform(global, s.location.index);
        // Contacts name links, not sensor frames, so a frame location is resolved to the link that
        // carries it.
        const std::uint64_t zone_link = on_frame ? ctx.sensor_model.frames.at(s.location.index).link : s.location.index;
        const Shape zone = zone_shape(s);
        const Eigen::Quaternionf rotation(pose.rotation);
        float total = 0.0f;
        for (const std::uint64_t collider : s.colliders) {
            if (collider >= heads.size()) continue;
            // Entries form a linked list by index, and an index at or past the end of the array
            // stops the walk, which also covers a collider with no contacts.
            for (std::uint64_t e = heads[collider].first; e < entries.size(); e = entries[e].next) {
                const std::uint64_t k = entries[e].contact;
                if (k >= set.contacts.size() || k >= set.contact_to_active.size()) continue;
                // Forces are stored per active row, not per contact, so the contact index must be
                // translated. kNone marks a contact without a row and hence without a force.
                const std::uint64_t row = set.contact_to_active[k];
                if (row == col::kNone) continue;
                const col::ContactRecord& c = set.contacts[k];
                if (counted_elsewhere(s, c, collider)) continue;
                const float fn = step->forces.forces.at(row).dot(c.normal);
                // The negated test drops a NaN as well as zero and negative forces.
                if (!(fn > 0.0f)) continue;
                // The ray runs along the normal, or against it when the sensor's link is the
                // contact's second one, so its direction does not depend on the order of the pair.
                const Eigen::Vector3f direction = c.link_b == zone_link ? Eigen::Vector3f(-c.normal) : c.normal;
                if (phys_raycast::shape_raycast_ext::ray_cast_vec(zone, nullptr, rotation, pose.translation,
                                                                  scene.primitive_axis, c.point, direction,
                                                                  std::numeric_limits<float>::infinity(), false)) {
                    total += fn;
                }
            }
        }
        block(ctx.values, i, 1)[0] = total;
    }
}

}  // namespace rararerud_sensors::low::batch
