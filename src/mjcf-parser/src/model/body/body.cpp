/*
 * Rejects attributes that would move, turn or give joints or mass to the world body, then applies
 * the ordinary body rules.
 */
#include "mjcf/model/body/body.hpp"

#include "mjcf/error.hpp"
#include "mjcf/model/meta.hpp"

namespace mjcf {
namespace {

// Takes an already evaluated flag, so one helper serves both optionals and lists.
void refuse(bool present, const char* message) {
    if (present) throw ParseError::invalid_model(message);
}

}  // namespace

void WorldBody::validate() const {
    refuse(child_class.has_value(), "WorldBody should not have child_class");
    refuse(!joints.empty(), "WorldBody should not have joints");
    refuse(pos.has_value(), "WorldBody should not have pos");
    refuse(quat.has_value(), "WorldBody should not have quat");
    refuse(euler.has_value(), "WorldBody should not have euler");
    refuse(axis_angle.has_value(), "WorldBody should not have axis_angle");
    refuse(inertial.has_value(), "WorldBody should not have inertial");
    refuse(free_joint.has_value(), "WorldBody should not have free_joint");
    // The world frame cannot be turned by any orientation form.
    refuse(xy_axes.has_value(), "WorldBody should not have xy_axes");
    refuse(z_axis.has_value(), "WorldBody should not have z_axis");
    // Runs last, so an attribute that is refused on the world body is reported before any general
    // body error.
    Body::validate();
}

}  // namespace mjcf
