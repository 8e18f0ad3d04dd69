#pragma once

// The sensor lists of a scene turned into sensor batches and their
// user-facing records.

#include "rararerud_sensors/apparent.hpp"
#include "rararerud_sensors/low/batch.hpp"
#include "rararerud_sensors/low/frame.hpp"

#include <rararerud_core/model/model.hpp>
#include <tarquen_scene_descriptor/sensor/sensor_set.hpp>

#include <memory>
#include <vector>

namespace rararerud_sensors::builder {

struct SensorGroupContext {
    const rararerud_core::model::Model& model;
    std::vector<low::SensorFrameDef>& frames;
    /// The index the group's first batch will get.
    std::size_t batch_index = 0;
};

struct LowerSensorGroup {
    std::vector<apparent::ApparentSensor> sensors;
    std::unique_ptr<low::SensorBatchPlugin> batch;
};

/// The site kinematics batch, then the site dynamics batch (`FrameLinAcc`).
std::vector<LowerSensorGroup> build_frame_group(const std::vector<tarquen_scene_descriptor::sensor::FrameSensor>& list,
                                                SensorGroupContext& ctx);
std::vector<LowerSensorGroup> build_joint_group(const std::vector<tarquen_scene_descriptor::sensor::JointSensor>& list,
                                                SensorGroupContext& ctx);
std::vector<LowerSensorGroup> build_touch_group(const std::vector<tarquen_scene_descriptor::sensor::TouchSensor>& list,
                                                SensorGroupContext& ctx);
std::vector<LowerSensorGroup> build_subtree_group(
    const std::vector<tarquen_scene_descriptor::sensor::SubtreeSensor>& list, SensorGroupContext& ctx);
std::vector<LowerSensorGroup> build_contact_group(
    const std::vector<tarquen_scene_descriptor::sensor::ContactSensor>& list, SensorGroupContext& ctx);

/// The lidars' batch; no group at all without lidars.
std::vector<LowerSensorGroup> build_lidar_group(const std::vector<tarquen_scene_descriptor::sensor::LidarSensor>& list,
                                                SensorGroupContext& ctx);

}  // namespace rararerud_sensors::builder
