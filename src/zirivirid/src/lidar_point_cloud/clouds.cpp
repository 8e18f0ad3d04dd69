// From a world's lidar readings to clouds, and from a cloud to the points drawn.

#include <zirivirid/lidar_point_cloud/lidar_point_cloud.hpp>

#include <rararerud_core/data/kinematics.hpp>
#include <rararerud_hl/model/visual.hpp>
#include <rararerud_sensors/apparent.hpp>
#include <rararerud_sensors/low/batch/raycast.hpp>
#include <rararerud_sensors/low/data.hpp>
#include <rararerud_sensors/low/frame.hpp>
#include <rararerud_sensors/low/model.hpp>
#include <vorrik_utils/error.hpp>

#include <algorithm>
#include <cmath>

namespace zirivirid::lidar_point_cloud {
namespace {

namespace low = rararerud_sensors::low;
using rararerud_sensors::apparent::ApparentSensorKind;
using rararerud_sensors::apparent::ApparentSensorModel;
using rararerud_sensors::apparent::ApparentSensorObject;

// Used in two ways: as the tolerance for recognising the miss distance, and as the smallest colour
// range, so that ramp_color never divides by zero when called from fill_cloud.
constexpr float kEpsilon = 1.1920929e-7f;

// Four colours at equal steps, from blue for near points through turquoise and yellow to red for
// far ones.
constexpr std::array<std::array<float, 3>, 4> kRamp{{
    {0.0f, 0.25f, 1.0f},
    {0.0f, 1.0f, 0.85f},
    {1.0f, 0.95f, 0.0f},
    {1.0f, 0.05f, 0.0f},
}};

/// The lidar's pose as the ray-cast stage took it: its link's world pose
/// composed with the site's pose on the link.
low::RigidTransform sensor_pose(const low::SensorModel& sensors, const low::lidar::RaycastSensor& lidar,
                                const rararerud_core::data::InstanceState& state) {
    // The site's offset is turned by the link's rotation before the link's position is added. With
    // a link at (1, 0, 0) turned 90 degrees about z, and a site 2 along the link's x axis, the
    // sensor is at (1, 2, 0).
    const low::SensorFrameDef& frame = sensors.frames.at(lidar.frame_index);
    const auto& global = state.components.get<rararerud_core::data::kinematics::GlobalTransforms>();
    const low::RigidTransform link = low::link_world_transform(global, frame.link);
    return {link.rotation * frame.rotation, link.rotation * frame.translation + link.translation};
}

// The beam's direction is looked up only for a miss: most beams hit, and the
// pattern computes it.
LidarPoint beam_point(std::span<const float> record, bool has_distance, float no_hit, float cutoff, const low::RigidTransform& pose,
                      const low::lidar::BeamProvider& beams, std::uint64_t index) {
    // A record is either distance, x, y, z or just x, y, z, so the point starts at index 1 or 0.
    const std::size_t p = has_distance ? 1 : 0;
    const Eigen::Vector3f point(record[p], record[p + 1], record[p + 2]);
    if (has_distance) {
        const float d = record[0];
        // A distance that equals the sensor's miss value, within the tolerance, is no hit; nor is
        // a negative or non-finite one.
        if (std::isfinite(d) && d >= 0.0f && std::abs(d - no_hit) > kEpsilon) return {point, d, true};
    } else if (point.allFinite() && !point.isZero(0.0f)) {
        // Without a distance, a point of exactly zero or with a non-finite part counts as a miss.
        // For a hit, the distance is measured from the sensor, as the points are in world
        // coordinates.
        return {point, (point - pose.translation).norm(), true};
    }
    const low::lidar::Beam beam = beams.beam(index);
    // A miss is placed at the cutoff along its beam and moved into the world. With a cutoff of 10,
    // a beam from the sensor's origin along x, and an unrotated sensor at (1, 0, 0), it lands at
    // (11, 0, 0).
    return {pose.rotation * (beam.origin + cutoff * beam.direction) + pose.translation, cutoff, false};
}

}  // namespace

// Without a Visuals component both overrides are empty, and the sync system then uses the plugin's
// settings.
std::pair<std::optional<float>, std::optional<float>> lidar_visual_overrides(const rararerud_core::model::Model& model) {
    const auto* visuals = model.components().find<rararerud_hl::model::visual::Visuals>();
    if (visuals == nullptr) return {};
    const auto& settings = visuals->visual.sensor.lidar_point_cloud;
    return {settings.point_size_px, settings.max_color_distance};
}

// Returns one cloud for each lidar on a site that reports points and has complete data. Other
// sensors are passed over silently, so the result can be shorter than the sensor list; lidar_index
// tells which lidar a cloud belongs to.
std::vector<LidarCloud> compute_render_lidar_clouds(const rararerud_core::model::Model& model,
                                                    const rararerud_core::data::InstanceState& state) {
    std::vector<LidarCloud> clouds;
    const auto* sensors = model.components().find<low::SensorModel>();
    const auto* apparent = model.components().find<ApparentSensorModel>();
    if (sensors == nullptr || apparent == nullptr) return clouds;
    const auto* batch = sensors->batches.find<low::batch::RaycastSensorBatch>();
    if (batch == nullptr) return clouds;
    for (const auto& sensor : apparent->sensors) {
        if (sensor.kind != ApparentSensorKind::Lidar || sensor.object.kind != ApparentSensorObject::Site) continue;
        const low::lidar::RaycastSensor& lidar = batch->sensors.at(sensor.index_in_batch);
        const auto* data = state.components.find<low::data::SensorData>();
        // Reached only once a lidar has been found, so a world without lidars needs no SensorData.
        if (data == nullptr) vorrik_utils::panic("Data not found: rararerud_sensors::low::data::SensorData");
        if (!lidar.report_point) continue;
        const std::uint64_t stride = lidar.stride();
        const auto [start, end] = sensor.value_range(*sensors);
        // Both ends are cut to the data's size, so a range that starts past the end gives 0 and
        // not a wrapped number. With 100 values, the range 120 to 150 gives 0 and 90 to 150 gives
        // 10.
        const std::size_t available = std::min(end, data->values.size()) - std::min(start, data->values.size());
        // A lidar with too few values for all its beams gets no cloud at all, which keeps the span
        // below inside the data.
        if (available < lidar.beam_count * stride) continue;
        const std::span<const float> values(data->values.data() + start, lidar.beam_count * stride);
        const low::RigidTransform pose = sensor_pose(*sensors, lidar, state);
        const low::lidar::BeamProvider& beams = *batch->providers.at(sensor.index_in_batch);
        LidarCloud cloud;
        // The link and transform are left as LidarCloud starts them, because the points are
        // already in world coordinates.
        cloud.lidar_index = sensor.index_in_batch;
        cloud.range = lidar.cutoff;
        cloud.points.reserve(lidar.beam_count);
        for (std::uint64_t i = 0; i < lidar.beam_count; ++i) {
            cloud.points.push_back(beam_point(values.subspan(i * stride, stride), lidar.report_distance, lidar.miss_distance, lidar.cutoff,
                                              pose, beams, i));
        }
        clouds.push_back(std::move(cloud));
    }
    return clouds;
}

// Blends the two neighbouring ramp colours; range must be above zero. A value of 5 in a range of
// 10 gives t = 1.5, so k = 1 and f = 0.5, halfway between the second and third colours: (0.5,
// 0.975, 0.425).
std::array<float, 3> ramp_color(float value, float range) {
    const float t = std::clamp(value / range, 0.0f, 1.0f) * 3.0f;
    // At the far end t is 3, which would need a fifth colour for k + 1. Capping k at 2 makes f = 1
    // and gives the last colour exactly.
    const int k = std::min(static_cast<int>(std::floor(t)), 2);
    const float f = t - static_cast<float>(k);
    std::array<float, 3> color{};
    for (std::size_t c = 0; c < 3; ++c) {
        color[c] = kRamp[static_cast<std::size_t>(k)][c] + (kRamp[static_cast<std::size_t>(k) + 1][c] - kRamp[static_cast<std::size_t>(k)][c]) * f;
    }
    return color;
}

// Replaces the contents of out, so the same PointCloud can be filled again and again.
void fill_cloud(bool show_misses, const LidarCloud& cloud, point_render::point_cloud::PointCloud& out, float point_size,
                float color_distance) {
    out.points.clear();
    // The shorter of the two distances sets the scale, and a NaN on one side leaves the other in
    // force. A colour distance of 20 with a lidar range of 10 gives 10.
    float range = std::isnan(color_distance) ? cloud.range : std::isnan(cloud.range) ? color_distance : std::min(color_distance, cloud.range);
    range = std::max(range, kEpsilon);
    for (const LidarPoint& point : cloud.points) {
        if (!point.hit && !show_misses) continue;
        const auto [r, g, b] = ramp_color(point.value, range);
        out.points.push_back({{point.position.x(), point.position.y(), point.position.z(), point_size}, {r, g, b, 1.0f}});
    }
    // The version changes with every fill, even when the points stay the same. On wrapping round
    // it skips 0, so a filled cloud never carries version 0.
    ++out.version;
    if (out.version == 0) out.version = 1;
}

}  // namespace zirivirid::lidar_point_cloud
