#pragma once

// One world's floating-base coordinates: 7 positions (translation, then
// quaternion x, y, z, w) and 6 velocities (linear in world axes, then
// angular in the base's own axes), read or written in the frame asked for.

#include <rararerud_core/data/instance_state.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace rararerud_py::kernels {

/// The base's first DOF position and first DOF velocity.
struct FloatingBaseDofs {
    std::size_t pos = 0;
    std::size_t vel = 0;
};

enum class FloatingBaseRead : std::uint8_t {
    DofPos, DofVel, Translation, Rotation, GlobalLinearVel, LocalAngularVel, GlobalAngularVel
};
enum class FloatingBaseWrite : std::uint8_t { Translation, Rotation, GlobalLinearVel, LocalAngularVel, GlobalAngularVel };

std::size_t row_width(FloatingBaseRead read);
std::size_t row_width(FloatingBaseWrite write);

/// `Rotation` is the stored quaternion normalised; `GlobalAngularVel` the
/// local angular velocity turned into world axes by it.
void read_floating_base(FloatingBaseRead read, FloatingBaseDofs dofs, const rararerud_core::data::InstanceState& world,
                        std::span<float> row);

/// `Rotation` stores the row normalised (rows checked by
/// `first_degenerate_quaternion` first); `GlobalAngularVel` turns the row
/// into the base's axes with the orientation stored now.
void write_floating_base(FloatingBaseWrite write, FloatingBaseDofs dofs, rararerud_core::data::InstanceState& world,
                         std::span<const float> row);

/// The first row of `width` values holding one that is not finite.
std::optional<std::size_t> first_non_finite_row(std::span<const float> values, std::size_t width);

/// What a write sets, as error messages name it.
const char* value_name(FloatingBaseWrite write);

/// The first run of four values whose length is zero or not finite; such a
/// quaternion has no direction to store.
std::optional<std::size_t> first_degenerate_quaternion(std::span<const float> quaternions);

}  // namespace rararerud_py::kernels
