#pragma once

#include "rararerud_sensors/low/batch.hpp"

#include <tarquen_scene_descriptor/sensor/contact.hpp>

#include <cstdint>
#include <utility>
#include <vector>

namespace rararerud_sensors::low::batch {

struct ContactSensor {
    enum Reduce : std::uint8_t { None_ = 0, MinDist = 1, MaxForce = 2, NetForce = 3 };
    /// (first-name collider, second-name collider), sorted and unique, never
    /// two equal ids: the order fixes which contacts `None_` reports.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> pairs;
    std::uint64_t max_num = 1;
    Reduce reduce = None_;
    tarquen_scene_descriptor::sensor::ContactSensorReport report;

    std::size_t slot_size() const {
        const auto& r = report;
        return 3 * r.force + 3 * r.torque + r.dist + 3 * r.pos + 3 * r.normal + 3 * r.tangent;
    }
    std::size_t slot_count() const { return reduce == NetForce ? 1 : max_num; }
};

/// Counts, forces, torques, distances, points, normals and tangents of the
/// contacts between chosen collider pairs.
class ContactSensorBatch final : public SensorBatch<ContactSensorBatch, ContactSensor> {
public:
    static std::size_t value_count(const ContactSensor& s) { return s.report.found + s.slot_count() * s.slot_size(); }
    void compute_sensor_values(const SensorComputeContext& ctx) const override;
    PrevComputeFlags get_prev_compute_flags() const override { return CONTACT_FORCES; }
};

/// (t1, t2) orthonormal to the unit normal n.
std::pair<Eigen::Vector3f, Eigen::Vector3f> tangents_of(const Eigen::Vector3f& n);

}  // namespace rararerud_sensors::low::batch
