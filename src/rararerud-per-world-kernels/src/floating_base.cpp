/*
 * Moves the state of a floating base between a world's flat `DofKinematics` arrays and rows of
 * floats. Seven position floats start at `dofs.pos` (translation, then quaternion x, y, z, w) and
 * six velocity floats at `dofs.vel` (linear in global axes, then angular in the base's own axes).
 * The read and the write function both check the row against `row_width` and then switch on the
 * requested value. Global angular velocity is not stored, so it is converted through the base's
 * current rotation in both directions. The two scans over many rows return the index of the first
 * bad row.
 */
#include "rararerud_per_world_kernels/floating_base.hpp"

#include <rararerud_core/data/kinematics.hpp>
#include <vorrik_utils/check.hpp>

#include <Eigen/Geometry>

#include <algorithm>
#include <cmath>

namespace rararerud_py::kernels {

using rararerud_core::data::kinematics::DofKinematics;

namespace {

// Eigen's constructor takes w first while the array keeps it last, hence p + 6 leading.
// Normalizing keeps a stored quaternion whose length has drifted from scaling the vectors it
// rotates.
Eigen::Quaternionf unit_rotation(const std::vector<float>& pos, std::size_t p) {
    vorrik_utils::check::range_end(p + 7, pos.size());
    return Eigen::Quaternionf(pos[p + 6], pos[p + 3], pos[p + 4], pos[p + 5]).normalized();
}

float length(std::span<const float> q) { return std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]); }

void put(std::span<float> row, const Eigen::Vector3f& v) { std::copy_n(v.data(), 3, row.begin()); }

}  // namespace

std::size_t row_width(FloatingBaseRead read) {
    switch (read) {
        case FloatingBaseRead::DofPos: return 7;
        case FloatingBaseRead::DofVel: return 6;
        case FloatingBaseRead::Rotation: return 4;
        // Translation and the three single-velocity reads share this width; a new enumerator of
        // another width needs its own case.
        default: return 3;
    }
}

std::size_t row_width(FloatingBaseWrite write) { return write == FloatingBaseWrite::Rotation ? 4 : 3; }

void read_floating_base(FloatingBaseRead read, FloatingBaseDofs dofs, const rararerud_core::data::InstanceState& world,
                        std::span<float> row) {
    vorrik_utils::check::eq(row.size(), row_width(read));
    const auto& k = world.components.get<DofKinematics>();
    // Both ranges are checked in full whichever value is asked for, so the raw pointers below may
    // be read up to pos[6] and vel[5].
    vorrik_utils::check::range_end(dofs.pos + 7, k.pos.size());
    vorrik_utils::check::range_end(dofs.vel + 6, k.vel.size());
    const float* pos = k.pos.data() + dofs.pos;
    const float* vel = k.vel.data() + dofs.vel;
    switch (read) {
        case FloatingBaseRead::DofPos: std::copy_n(pos, 7, row.begin()); break;
        case FloatingBaseRead::DofVel: std::copy_n(vel, 6, row.begin()); break;
        case FloatingBaseRead::Translation: std::copy_n(pos, 3, row.begin()); break;
        case FloatingBaseRead::Rotation: {
            // Unlike `DofPos`, which copies the quaternion as stored, this read returns it at unit
            // length. Eigen's `coeffs()` is ordered x, y, z, w, the same as the row.
            const Eigen::Quaternionf q = unit_rotation(k.pos, dofs.pos);
            std::copy_n(q.coeffs().data(), 4, row.begin());
            break;
        }
        case FloatingBaseRead::GlobalLinearVel: std::copy_n(vel, 3, row.begin()); break;
        case FloatingBaseRead::LocalAngularVel: std::copy_n(vel + 3, 3, row.begin()); break;
        case FloatingBaseRead::GlobalAngularVel:
            // Local to global: with the base turned 90 degrees about z, a stored (1, 0, 0) reads
            // as (0, 1, 0).
            put(row, unit_rotation(k.pos, dofs.pos) * Eigen::Vector3f(vel[3], vel[4], vel[5]));
            break;
    }
}

void write_floating_base(FloatingBaseWrite write, FloatingBaseDofs dofs, rararerud_core::data::InstanceState& world,
                         std::span<const float> row) {
    vorrik_utils::check::eq(row.size(), row_width(write));
    auto& k = world.components.get_mut<DofKinematics>();
    vorrik_utils::check::range_end(dofs.vel + 6, k.vel.size());
    float* vel = k.vel.data() + dofs.vel;
    switch (write) {
        case FloatingBaseWrite::Translation: k.set_pos(dofs.pos, row); break;
        case FloatingBaseWrite::Rotation: {
            // The row needs a finite, nonzero length, which is what `first_degenerate_quaternion`
            // tests; a zero row would store NaN. A row (0, 0, 0, 2) is stored as (0, 0, 0, 1).
            const float n = length(row);
            const std::array<float, 4> unit{row[0] / n, row[1] / n, row[2] / n, row[3] / n};
            k.set_pos(dofs.pos + 3, unit);
            break;
        }
        case FloatingBaseWrite::GlobalLinearVel: std::copy_n(row.begin(), 3, vel); break;
        case FloatingBaseWrite::LocalAngularVel: std::copy_n(row.begin(), 3, vel + 3); break;
        case FloatingBaseWrite::GlobalAngularVel: {
            // The conjugate of a unit quaternion is its inverse, so this takes global axes to the
            // base's. It uses the rotation stored now: when both change, write the rotation first,
            // or the velocity is converted with the old one.
            const Eigen::Vector3f local =
                unit_rotation(k.pos, dofs.pos).conjugate() * Eigen::Vector3f(row[0], row[1], row[2]);
            std::copy_n(local.data(), 3, vel + 3);
            break;
        }
    }
}

// The width must be at least 1, since it is the loop's step. A last row shorter than the width is
// still scanned. With width 3, a NaN at index 7 lies in the row starting at 6, so the result is 2.
std::optional<std::size_t> first_non_finite_row(std::span<const float> values, std::size_t width) {
    for (std::size_t start = 0; start < values.size(); start += width) {
        const auto row = values.subspan(start, std::min(width, values.size() - start));
        if (!std::ranges::all_of(row, [](float v) { return std::isfinite(v); })) return start / width;
    }
    return std::nullopt;
}

const char* value_name(FloatingBaseWrite write) {
    switch (write) {
        case FloatingBaseWrite::Translation: return "translation";
        case FloatingBaseWrite::Rotation: return "rotation";
        case FloatingBaseWrite::GlobalLinearVel: return "linear velocity";
        default: return "angular velocity";
    }
}

// Testing the length also rejects finite components whose squares overflow to infinity or all
// underflow to zero. Fewer than four trailing floats are ignored.
std::optional<std::size_t> first_degenerate_quaternion(std::span<const float> quaternions) {
    for (std::size_t start = 0; start + 4 <= quaternions.size(); start += 4) {
        const float n = length(quaternions.subspan(start, 4));
        if (!std::isfinite(n) || n == 0.0f) return start / 4;
    }
    return std::nullopt;
}

}  // namespace rararerud_py::kernels
