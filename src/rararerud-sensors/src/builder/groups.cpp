/*
 * Lowers the described sensors of the frame, joint, touch, subtree and contact families into
 * batches, one builder per family. Each builder resolves names through the apparent and site
 * models, then fills two lists in step: the user-facing sensors and the low-level batch records. A
 * user-facing sensor stores its batch's index and its position in that batch, so its entry is made
 * just before the record is pushed, while the batch size still equals that position. Builders
 * return their batches even when empty, and they read `ctx.batch_index` as the place where their
 * first batch will go.
 */
#include "rararerud_sensors/builder/groups.hpp"

#include "rararerud_sensors/builder/resolve.hpp"
#include "rararerud_sensors/low/batch/contact.hpp"
#include "rararerud_sensors/low/batch/joint.hpp"
#include "rararerud_sensors/low/batch/site.hpp"
#include "rararerud_sensors/low/batch/site_dynamics.hpp"
#include "rararerud_sensors/low/batch/subtree.hpp"
#include "rararerud_sensors/low/batch/touch.hpp"

#include <rararerud_hl/model/apparent.hpp>
#include <rararerud_sites/model.hpp>

#include <algorithm>
#include <variant>

namespace rararerud_sensors::builder {

namespace {

namespace tsd = tarquen_scene_descriptor;
using apparent::ApparentSensor;
using apparent::ApparentSensorKind;
using apparent::ApparentSensorObject;
using rararerud_hl::model::apparent::ApparentModel;

const ApparentModel& apparent_of(const SensorGroupContext& ctx) { return ctx.model.components().get<ApparentModel>(); }

const rararerud_sites::model::SiteModel& sites_of(const SensorGroupContext& ctx) {
    return ctx.model.components().get<rararerud_sites::model::SiteModel>();
}

// Looks a name up or reports `message`. This relies on `fail` not returning, since the iterator is
// dereferenced right after it.
std::size_t named(const std::unordered_map<std::string, std::size_t>& table, const std::string& name,
                  const std::string& message) {
    const auto it = table.find(name);
    if (it == table.end()) fail(message);
    return it->second;
}

// Finds the object a frame sensor is shown as attached to. Geoms and sites keep their own kind and
// every other alternative is looked up as a link. An unknown name makes `at` throw
// `std::out_of_range` instead of going through `fail`.
ApparentSensorObject object_of(const SensorGroupContext& ctx, const tsd::sensor::ObjectType& object) {
    const auto& apparent = apparent_of(ctx);
    return std::visit(
        [&](const auto& o) -> ApparentSensorObject {
            using T = std::decay_t<decltype(o)>;
            if constexpr (std::is_same_v<T, tsd::sensor::ObjectType::Geom>) {
                return {ApparentSensorObject::Geom, apparent.geometry_names.at(o.value)};
            } else if constexpr (std::is_same_v<T, tsd::sensor::ObjectType::Site>) {
                return {ApparentSensorObject::Site, sites_of(ctx).names.at(o.value)};
            } else {
                return {ApparentSensorObject::Link, apparent.link_names.at(o.value)};
            }
        },
        object.value);
}

// Pairs the sensors with their batch, moving the batch to the heap behind the plugin pointer.
template <class Batch>
LowerSensorGroup group(std::vector<ApparentSensor> sensors, Batch batch) {
    return {std::move(sensors), std::make_unique<Batch>(std::move(batch))};
}

// The result is neither sorted nor freed of duplicates here; the contact builder does that on the
// finished pairs.
std::vector<std::uint64_t> geom_colliders(const ApparentModel& apparent, const std::string& name) {
    const auto it = apparent.geometry_names.find(name);
    if (it == apparent.geometry_names.end()) fail(fmt::format("missing geom :{}", name));
    std::vector<std::uint64_t> out;
    append_geom_colliders(apparent, it->second, out);
    return out;
}

std::size_t link_by_name(const ApparentModel& apparent, const std::string& name) {
    return named(apparent.link_names, name, fmt::format("failed to get link by name:{}", name));
}

}  // namespace

// Splits the list over two batches, linear accelerations in one and everything else in the other,
// so the declared order is kept within each batch but not across them. A list of position,
// acceleration, quaternion gives positions 0 and 1 in the kinematics batch to the first and third,
// and position 0 in the dynamics batch to the second.
std::vector<LowerSensorGroup> build_frame_group(const std::vector<tsd::sensor::FrameSensor>& list,
                                                SensorGroupContext& ctx) {
    low::batch::SiteKinematicsSensorBatch kinematics;
    low::batch::SiteDynamicsSensorBatch dynamics;
    std::vector<ApparentSensor> kinematic_sensors;
    std::vector<ApparentSensor> dynamic_sensors;
    for (const auto& sensor : list) {
        const auto [location, reference] = resolve_site_loc_and_ref(ctx.model, sensor.object_type, sensor.ref_frame, ctx.frames);
        const ApparentSensorObject object = object_of(ctx, sensor.object_type);
        using Type = tsd::sensor::FrameSensorType;
        if (sensor.sensor_type == Type::FrameLinAcc) {
            // The `+ 1` matches the return order below, where the dynamics batch follows the
            // kinematics batch.
            dynamic_sensors.push_back({object, sensor.name, ctx.batch_index + 1, dynamics.sensors.size(), ApparentSensorKind::Frame});
            dynamics.push({location, reference});
            continue;
        }
        using K = low::batch::SiteKinematicsSensor;
        K::Kind kind = K::Pos;
        // Types without a case of their own keep `Pos`.
        switch (sensor.sensor_type) {
            case Type::FrameQuat: kind = K::Quat; break;
            case Type::FrameLinVel: kind = K::LinVel; break;
            case Type::FrameAngVel: kind = K::AngVel; break;
            case Type::XAxis: kind = K::XAxis; break;
            case Type::YAxis: kind = K::YAxis; break;
            case Type::ZAxis: kind = K::ZAxis; break;
            default: break;
        }
        kinematic_sensors.push_back({object, sensor.name, ctx.batch_index, kinematics.sensors.size(), ApparentSensorKind::Frame});
        kinematics.push({location, reference, kind});
        // Flags accumulate over the batch, so one velocity sensor turns on all three frame passes.
        // Global velocities are computed from the local velocities and the frame transforms, which
        // is why both come along with them.
        kinematics.compute_flags |= (kind == K::LinVel || kind == K::AngVel)
                                        ? low::FRAME_TRANSFORMS | low::FRAME_LOCAL_VELS | low::FRAME_GLOBAL_VELS
                                        : low::FRAME_TRANSFORMS;
    }
    std::vector<LowerSensorGroup> out;
    // This order is fixed: swapping the two groups, or dropping an empty one, would leave the
    // stored batch indices pointing at the wrong batch.
    out.push_back(group(std::move(kinematic_sensors), std::move(kinematics)));
    out.push_back(group(std::move(dynamic_sensors), std::move(dynamics)));
    return out;
}

std::vector<LowerSensorGroup> build_joint_group(const std::vector<tsd::sensor::JointSensor>& list,
                                                SensorGroupContext& ctx) {
    const auto& apparent = apparent_of(ctx);
    low::batch::JointSensorBatch batch;
    std::vector<ApparentSensor> sensors;
    for (const auto& sensor : list) {
        const std::size_t joint =
            named(apparent.joint_names, sensor.joint, fmt::format("Joint name: '{}' not found in the model", sensor.joint));
        sensors.push_back({{ApparentSensorObject::Joint, joint}, sensor.name, ctx.batch_index, batch.sensors.size(), ApparentSensorKind::Joint});
        // The sensor entry keeps the apparent joint index while the batch gets the low-level one.
        // Any type other than `JointPos` is treated as a velocity.
        batch.push({apparent.joints[joint].low_joint, sensor.type_ == tsd::sensor::JointSensorType::JointPos
                                                           ? low::batch::JointSensor::JointPos
                                                           : low::batch::JointSensor::JointVel});
    }
    std::vector<LowerSensorGroup> out;
    out.push_back(group(std::move(sensors), std::move(batch)));
    return out;
}

// Builds one touch record per sensor from its site: the site gives the location, the zone's shape
// and size, and the colliders whose contacts can count.
std::vector<LowerSensorGroup> build_touch_group(const std::vector<tsd::sensor::TouchSensor>& list,
                                                SensorGroupContext& ctx) {
    const auto& apparent = apparent_of(ctx);
    const auto& sites = sites_of(ctx);
    low::batch::TouchSensorBatch batch;
    std::vector<ApparentSensor> sensors;
    for (const auto& sensor : list) {
        const std::size_t index = named(sites.names, sensor.site, "invalid site name");
        const auto& site = sites.sites[index];
        const low::SensorLocation location = resolve_loc(ctx.model, site_object(site), ctx.frames);
        std::vector<std::uint64_t> colliders;
        // A site attached to a link listens to that link's colliders. One without an attachment
        // takes the colliders of every geometry that has no link.
        if (site.attachment) {
            colliders = link_colliders(apparent, *site.attachment);
        } else {
            for (std::size_t g = 0; g < apparent.geometries.size(); ++g) {
                if (!apparent.geometries[g].link) append_geom_colliders(apparent, g, colliders);
            }
        }
        // `std::unique` removes only adjacent repeats, so the sort has to come first: 3, 1, 3
        // becomes 1, 3, 3 and then 1, 3.
        std::sort(colliders.begin(), colliders.end());
        colliders.erase(std::unique(colliders.begin(), colliders.end()), colliders.end());
        const auto& d = site.descriptor;
        sensors.push_back({{ApparentSensorObject::Site, index}, sensor.name, ctx.batch_index, batch.sensors.size(), ApparentSensorKind::Touch});
        // The shape is cast by number, so the descriptor's shapes must keep the same numbering as
        // `TouchSensor::Shape`.
        batch.push({location, std::move(colliders), d.size, static_cast<low::batch::TouchSensor::Shape>(d.shape)});
        // Every touch sensor needs the contact forces. Sensor frames are needed just for a
        // location that indexes one; a link location does not go through the frame table.
        batch.compute_flags |= low::CONTACT_FORCES;
        if (location.kind == low::SensorLocation::Frame) batch.compute_flags |= low::FRAME_TRANSFORMS;
    }
    std::vector<LowerSensorGroup> out;
    out.push_back(group(std::move(sensors), std::move(batch)));
    return out;
}

std::vector<LowerSensorGroup> build_subtree_group(const std::vector<tsd::sensor::SubtreeSensor>& list,
                                                  SensorGroupContext& ctx) {
    const auto& apparent = apparent_of(ctx);
    low::batch::SubtreeSensorBatch batch;
    std::vector<ApparentSensor> sensors;
    for (const auto& sensor : list) {
        const std::size_t link = named(apparent.link_names, sensor.link, fmt::format("invalid link name: {}", sensor.link));
        // The record needs a low-level root link, while the sensor entry keeps the apparent index.
        // The message covers a mocap link, which cannot carry this sensor.
        const std::uint64_t root = own_low_link(apparent, link, "attach sensor to a mocap link is not supported");
        sensors.push_back({{ApparentSensorObject::Link, link}, sensor.name, ctx.batch_index, batch.sensors.size(), ApparentSensorKind::Subtree});
        // Another cast by number: the descriptor's types must follow the order `Com`, `LinVel`,
        // `AngMom`.
        batch.push({root, static_cast<low::batch::SubtreeSensor::Kind>(sensor.type_)});
    }
    std::vector<LowerSensorGroup> out;
    out.push_back(group(std::move(sensors), std::move(batch)));
    return out;
}

std::vector<LowerSensorGroup> build_contact_group(const std::vector<tsd::sensor::ContactSensor>& list,
                                                  SensorGroupContext& ctx) {
    const auto& apparent = apparent_of(ctx);
    low::batch::ContactSensorBatch batch;
    std::vector<ApparentSensor> sensors;
    for (const auto& sensor : list) {
        // Turns both sides of the match into collider lists: by geometry, by link, or by the whole
        // subtree below a link. The first name is resolved before the second, so when both are
        // unknown the first is the one reported.
        const auto [a, b] = std::visit(
            [&](const auto& m) -> std::pair<std::vector<std::uint64_t>, std::vector<std::uint64_t>> {
                using T = std::decay_t<decltype(m)>;
                if constexpr (std::is_same_v<T, tsd::sensor::ContactMatch::GeomPair>) {
                    auto first = geom_colliders(apparent, m.value_0);
                    return {std::move(first), geom_colliders(apparent, m.value_1)};
                } else if constexpr (std::is_same_v<T, tsd::sensor::ContactMatch::LinkPair>) {
                    auto first = link_colliders(apparent, link_by_name(apparent, m.value_0));
                    return {std::move(first), link_colliders(apparent, link_by_name(apparent, m.value_1))};
                } else {
                    auto first = subtree_colliders(apparent, link_by_name(apparent, m.value_0));
                    return {std::move(first), subtree_colliders(apparent, link_by_name(apparent, m.value_1))};
                }
            },
            sensor.match_.value);
        // The record holds the cross product of both sides. With sides {1, 2} and {2, 3} the pairs
        // are (1, 2), (1, 3) and (2, 3), as (2, 2) is skipped. The pair count grows with the
        // product of the side sizes, which matters for large subtrees.
        low::batch::ContactSensor record;
        // A collider paired with itself can have no contacts: such pairs are dropped.
        for (const std::uint64_t x : a) {
            for (const std::uint64_t y : b) {
                if (x != y) record.pairs.emplace_back(x, y);
            }
        }
        // Pairs are ordered, so matching {1, 2} with itself keeps both (1, 2) and (2, 1); only
        // exact repeats are removed.
        std::sort(record.pairs.begin(), record.pairs.end());
        record.pairs.erase(std::unique(record.pairs.begin(), record.pairs.end()), record.pairs.end());
        record.max_num = sensor.max_num;
        record.reduce = static_cast<low::batch::ContactSensor::Reduce>(sensor.reduce);
        record.report = sensor.report;
        // A contact sensor watches pairs rather than one object, hence `None` with a placeholder
        // index of 0.
        sensors.push_back({{ApparentSensorObject::None, 0}, sensor.name, ctx.batch_index, batch.sensors.size(), ApparentSensorKind::Contact});
        batch.push(std::move(record));
    }
    std::vector<LowerSensorGroup> out;
    out.push_back(group(std::move(sensors), std::move(batch)));
    return out;
}

}  // namespace rararerud_sensors::builder
