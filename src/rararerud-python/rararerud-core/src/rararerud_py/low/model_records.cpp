#include "rararerud_py/low/model_records.hpp"

#include <pybind11/stl.h>

namespace py = pybind11;

namespace rararerud_py::low {

namespace {

constexpr const char* kPosIndex = "int: the position index of the DOF.";
constexpr const char* kVelIndex = "int: the velocity index of the DOF.";

}  // namespace

void register_dof_records(py::module_& low) {
    auto spring = record_class<PyDofSpring>(low, "DofSpring", "Spring drive parameters for a degree of freedom (DoF).");
    def_field(spring, "dof_pos_index", &PyDofSpring::dof_pos_index, kPosIndex);
    def_field(spring, "dof_vel_index", &PyDofSpring::dof_vel_index, kVelIndex);
    def_field(spring, "target_pos", &PyDofSpring::target_pos, "float: the spring's rest (target) position.");
    def_field(spring, "stiffness", &PyDofSpring::stiffness, "float: the spring stiffness.");
    def_field(spring, "acceleration_mode", &PyDofSpring::acceleration_mode,
              "bool: the spring acts as an acceleration rather than a force.");

    auto limit = record_class<PyDofLimit>(low, "DofLimit", "Position limit information for a degree of freedom (DoF).");
    def_field(limit, "dof_pos_index", &PyDofLimit::dof_pos_index, kPosIndex);
    def_field(limit, "dof_vel_index", &PyDofLimit::dof_vel_index, kVelIndex);
    def_field(limit, "lower", &PyDofLimit::lower, "float: the lower position limit.");
    def_field(limit, "upper", &PyDofLimit::upper, "float: the upper position limit.");
    def_field(limit, "force", &PyDofLimit::force, "ForceDesc: the force model of the limit constraint.");

    auto spherical = record_class<PySphericalLimit>(low, "SphericalLimit", "Cone limit of a ball joint.");
    def_field(spherical, "dof_pos_index", &PySphericalLimit::dof_pos_index,
              "int: the first position index of the joint (its quaternion).");
    def_field(spherical, "dof_vel_index", &PySphericalLimit::dof_vel_index,
              "int: the first velocity index of the joint.");
    def_field(spherical, "limit", &PySphericalLimit::limit, "float: the largest rotation angle, radians.");
    def_field(spherical, "force", &PySphericalLimit::force, "ForceDesc: the force model of the limit constraint.");
}

void register_friction_loss(py::module_& low) {
    auto cls = record_class<PyFrictionLoss>(low, "FrictionLoss",
                                            "Friction loss information for a degree of freedom (DoF) in the simulation.");
    def_field(cls, "dof_vel_index", &PyFrictionLoss::dof_vel_index, kVelIndex);
    def_field(cls, "friction_loss", &PyFrictionLoss::friction_loss, "float: the friction loss of the DOF's joint.");
    def_field(cls, "damping", &PyFrictionLoss::damping,
              "float: damping of soft friction; soft friction is used when damping > 0 and impedance >= 0.");
    def_field(cls, "impedance", &PyFrictionLoss::impedance, "float: impedance of soft friction.");
}

void register_link_records(py::module_& low) {
    auto lower = record_class<PyLinkLower>(low, "LinkLower", "This class represents a link in the simulation.\n\n"
                                                             "How one user-facing link maps onto the low-level links.");
    def_field(lower, "ty", &PyLinkLower::ty, "str: \"link\" or \"mocap\".");
    def_field(lower, "index", &PyLinkLower::index,
              "int: the first low-level link of the run that represents the link, or the mocap body.");
    def_field(lower, "num", &PyLinkLower::num, "int: the number of low-level links of the run; 1 for a mocap.");
    def_field(lower, "l2h_transform", &PyLinkLower::l2h_transform,
              "List[float]: [x, y, z, qx, qy, qz, qw], the pose of the link's frame in the frame of the run's last "
              "low-level link (index + num - 1); identity for a mocap and a link without offset.");

    auto mocap = record_class<PyMocap>(low, "Mocap", "This class represents a mocap body in the simulation.");
    def_field(mocap, "pose", &PyMocap::pose, "List[float]: the world pose [x, y, z, qx, qy, qz, qw].");
}

}  // namespace rararerud_py::low
