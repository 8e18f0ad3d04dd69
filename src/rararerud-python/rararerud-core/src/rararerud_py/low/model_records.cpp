/*
 * Publishes the link, joint and DOF records of the low-level tables as Python classes on the
 * module passed in. Each function creates a class with record_class, then hands def_fields a list
 * pairing every field name with the text Python shows for it. The names follow the order of the
 * VORRIK_FIELDS lists in the header, so a field added there needs an entry here too. The
 * pybind11/stl.h include supplies the conversion of std::array fields to Python lists.
 */
#include "rararerud_py/low/model_records.hpp"

#include <pybind11/stl.h>

namespace py = pybind11;

namespace rararerud_py::low {

namespace {

// One text for the records that address a single DOF, so their wording cannot drift apart.
constexpr const char* kPosIndex = "int: the position index of the DOF.";
constexpr const char* kVelIndex = "int: the velocity index of the DOF.";

}  // namespace

void register_dof_records(py::module_& low) {
    auto spring = record_class<PyDofSpring>(low, "DofSpring", "Spring drive parameters for a degree of freedom (DoF).");
    def_fields(spring, {
        {"dof_pos_index", kPosIndex},
        {"dof_vel_index", kVelIndex},
        {"target_pos", "float: the spring's rest (target) position."},
        {"stiffness", "float: the spring stiffness."},
        {"acceleration_mode", "bool: the spring acts as an acceleration rather than a force."},
    });

    auto limit = record_class<PyDofLimit>(low, "DofLimit", "Position limit information for a degree of freedom (DoF).");
    def_fields(limit, {
        {"dof_pos_index", kPosIndex},
        {"dof_vel_index", kVelIndex},
        {"lower", "float: the lower position limit."},
        {"upper", "float: the upper position limit."},
        {"force", "ForceDesc: the force model of the limit constraint."},
    });

    // A quaternion takes four position entries while a ball joint has three degrees of freedom, so
    // neither index can be computed from the other. The joint has one angle bound here, not the
    // lower and upper pair of DofLimit.
    auto spherical = record_class<PySphericalLimit>(low, "SphericalLimit", "Cone limit of a ball joint.");
    def_fields(spherical, {
        {"dof_pos_index", "int: the first position index of the joint (its quaternion)."},
        {"dof_vel_index", "int: the first velocity index of the joint."},
        {"limit", "float: the largest rotation angle, radians."},
        {"force", "ForceDesc: the force model of the limit constraint."},
    });
}

void register_friction_loss(py::module_& low) {
    auto cls = record_class<PyFrictionLoss>(low, "FrictionLoss",
                                            "Friction loss information for a degree of freedom (DoF) in the simulation.");
    def_fields(cls, {
        {"dof_vel_index", kVelIndex},
        {"friction_loss", "float: the friction loss of the DOF's joint."},
        {"damping", "float: damping of soft friction; soft friction is used when damping > 0 and impedance >= 0."},
        {"impedance", "float: impedance of soft friction."},
    });
}

void register_link_records(py::module_& low) {
    auto lower = record_class<PyLinkLower>(low, "LinkLower", "This class represents a link in the simulation.\n\n"
                                                             "How one user-facing link maps onto the low-level links.");
    // The transform belongs to the end of the run, not to its start. With index 4 and num 3 the
    // link is made of low-level links 4, 5 and 6, and l2h_transform is expressed in the frame of
    // link 6.
    def_fields(lower, {
        {"ty", "str: \"link\" or \"mocap\"."},
        {"index", "int: the first low-level link of the run that represents the link, or the mocap body."},
        {"num", "int: the number of low-level links of the run; 1 for a mocap."},
        {"l2h_transform",
         "List[float]: [x, y, z, qx, qy, qz, qw], the pose of the link's frame in the frame of the run's last "
         "low-level link (index + num - 1); identity for a mocap and a link without offset."},
    });

    auto mocap = record_class<PyMocap>(low, "Mocap", "This class represents a mocap body in the simulation.");
    def_fields(mocap, {
        {"pose", "List[float]: the world pose [x, y, z, qx, qy, qz, qw]."},
    });
}

}  // namespace rararerud_py::low
