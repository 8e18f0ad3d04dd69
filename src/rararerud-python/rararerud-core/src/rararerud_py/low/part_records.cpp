/*
 * Publishes the tendon, actuator, equality and sensor records as Python classes, one register
 * function per group. Most fields need nothing more than a name and a text passed to def_fields,
 * listed in the order of the VORRIK_FIELDS lines in the header. Two fields are stored as a bare
 * byte but shown as an enum, so their entries carry a null text and a hand-written property
 * follows. The pybind11/stl.h include supplies the conversions of vectors, arrays, pairs and
 * optionals to Python lists, tuples and None.
 */
#include "rararerud_py/low/part_records.hpp"

#include <tarquen_scene_descriptor/actuator.hpp>
#include <tarquen_scene_descriptor/python/draft.hpp>

#include <pybind11/stl.h>

#include <iterator>
#include <vector>

namespace py = pybind11;

namespace rararerud_py::low {

namespace {

// Shared by the four records that act on a whole tendon, as opposed to the nodes that make it up.
constexpr const char* kTendonIndex = "int: the tendon the term applies to.";

// What a weld shares with a connect.
constexpr model::FieldDoc kConnectDocs[] = {
    {"active", "bool: the constraint is active."},
    {"entity_a", "Entity: the first body."},
    {"entity_b", "Entity: the second body."},
    {"force_model", "ForceDesc: the constraint's force model."},
    {"anchor_a", "List[float]: the anchor on the first body."},
    {"anchor_b", "List[float]: the anchor on the second body."},
};

// Registers one kind class per tag. Each Tag gives a separate C++ type, which pybind11 needs
// because it maps one C++ type to one Python class and refuses to register the same type twice.
// All the resulting classes have the single sensor_type field, so name and doc are what tells them
// apart in Python.
template <class Tag>
void register_sensor_type(py::module_& low, const char* name, const char* doc) {
    auto cls = record_class<PySensorType<Tag>>(low, name, doc);
    def_fields(cls, {
        {"sensor_type", "str: the kind name."},
    });
}

}  // namespace

void register_tendon_records(py::module_& low) {
    // The nodes are a list of DofTendonNode, a class registered just below; pybind11 looks up the
    // class of a value when it converts it, so the node class has to exist by the first read, not
    // at this line. As an example of the sum, weights 1 and -2 on DOF positions 0.5 and 0.1 give a
    // length of 0.5 - 0.2 = 0.3.
    auto tendon = record_class<PyDofTendon>(low, "DofTendon", "A fixed tendon: a weighted sum of DOF positions.");
    def_fields(tendon, {
        {"nodes", "List[DofTendonNode]: the weighted DOFs in node order."},
    });

    auto node = record_class<PyDofTendonNode>(low, "DofTendonNode", "One weighted DOF of a tendon.");
    def_fields(node, {
        {"dof_pos_index", "int: the position index of the DOF."},
        {"dof_vel_index", "int: the velocity index of the DOF."},
        {"weight", "float: the DOF's coefficient in the tendon length."},
    });

    auto limit = record_class<PyTendonLimitConstraint>(low, "TendonLimitConstraint", "A length limit of a tendon.");
    def_fields(limit, {
        {"tendon_index", kTendonIndex},
        {"lower", "float: the lower length limit."},
        {"upper", "float: the upper length limit."},
        {"limit_force", "ForceDesc: the limit's force model."},
    });

    auto spring = record_class<PyTendonSpring>(low, "TendonSpring", "A spring on a tendon's length.");
    def_fields(spring, {
        {"tendon_index", kTendonIndex},
        {"target_length", "float: the spring's rest length."},
        {"stiffness", "float: the spring stiffness."},
    });

    auto damper = record_class<PyTendonDamper>(low, "TendonDamper", "A damper on a tendon's length.");
    def_fields(damper, {
        {"tendon_index", kTendonIndex},
        {"damping", "float: the damping."},
    });

    // This record follows the layout of FrictionLoss but is addressed by tendon, and its field is
    // spelled frictionloss without an underscore. Python code that handles both records has to use
    // the two spellings.
    auto friction = record_class<PyTendonFrictionlossConstraint>(low, "TendonFrictionlossConstraint",
                                                                 "Dry friction on a tendon.");
    def_fields(friction, {
        {"tendon_index", kTendonIndex},
        {"frictionloss", "float: the friction loss."},
        {"damping", "float: damping of soft friction."},
        {"impedance", "float: impedance of soft friction."},
    });
}

void register_actuator_records(py::module_& low) {
    auto desc = record_class<PyActuatorDesc>(low, "ActuatorDesc", "One low-level actuator.");
    // The meaning of damping depends on damping_type, so the two have to be read together. A
    // missing force or control limit is expressed by infinite bounds and not by None, which lets
    // range code compare against the pair without a special case.
    def_fields(desc, {
        {"target", "ActuatorTarget: what the actuator drives."},
        {"stiffness", "float: the stiffness parameter."},
        {"damping", "float: the damping parameter, read as damping_type says."},
        {"damping_type", nullptr},
        {"gain", "float: the gain parameter."},
        {"bias", "float: the bias parameter."},
        {"gear", "List[float]: the three gear parameters."},
        {"force_range", "List[float]: [lower, upper] force limit; [-inf, inf] when not limited."},
        {"control_range", "List[float]: [lower, upper] control limit; [-inf, inf] when not limited."},
    });
    // The record keeps the damping type as a byte; this getter turns it into the enum and wraps it
    // in an EnumBox on each read. The byte must therefore hold the number of a DampingType value,
    // and the Python class for the box must be registered before the attribute is first read. The
    // property has no setter.
    desc.def_property_readonly(
        "damping_type",
        [](const PyActuatorDesc& d) {
            using tarquen_scene_descriptor::actuator::DampingType;
            return py::cast(tarquen_scene_descriptor::pybindings::EnumBox<DampingType>{DampingType(d.damping_type)});
        },
        "DampingType: Kv or Dampratio.");

    auto target = record_class<PyActuatorTarget>(low, "ActuatorTarget", "What a low-level actuator drives.");
    // The same target_id number points into different tables depending on target_type: 2 is
    // low-level joint 2 for "joint" but tendon 2 for "tendon". Check the type before using the
    // index.
    def_fields(target, {
        {"target_type", "str: \"floating_base\", \"joint\", \"tendon\" or \"link\"."},
        {"target_id", "int: the target's index: the low-level joint of a joint, the tendon, the link."},
    });
}

void register_equality_records(py::module_& low) {
    auto connect = record_class<PyEqualityConnect>(low, "EqualityConnect",
                                                   "A point-to-point (ball) coupling of two bodies.");
    def_fields(connect, kConnectDocs);

    auto joint = record_class<PyEqualityJoint>(low, "EqualityJoint", "A polynomial coupling of two joints.");
    // None for joint_b is a separate case from joint 0, so Python code should test it with "is
    // None" and not by truth value. The five coefficients allow a polynomial of up to the fourth
    // degree.
    def_fields(joint, {
        {"active", "bool: the constraint is active."},
        {"joint_a", "int: the first joint."},
        {"joint_b", "Optional[int]: the second joint; None when the first is coupled to a fixed value."},
        {"constraint_force", "ForceDesc: the constraint's force model."},
        {"polycoeff", "List[float]: the five polynomial coefficients."},
    });

    auto weld = record_class<PyEqualityWeld>(low, "EqualityWeld", "A coupling of the full relative pose of two bodies.");
    // A weld has all the connect fields and two of its own. The shared texts are copied into a
    // vector because the constant array cannot grow, and the extra entries go at the end to keep
    // the order of the PyEqualityWeld field list: six shared entries plus two make eight. A text
    // changed in kConnectDocs changes for both classes.
    std::vector<model::FieldDoc> weld_docs(std::begin(kConnectDocs), std::end(kConnectDocs));
    weld_docs.push_back(
        {"relative_rotation", "List[float]: the second body's rotation relative to the first, [x, y, z, w]."});
    weld_docs.push_back({"torque_scale", "float: the scale of the rotational part of the constraint."});
    def_fields(weld, weld_docs);
}

void register_sensor_records(py::module_& low) {
    auto location = record_class<PySiteLocation>(low, "SiteLocation", "Where a site-type sensor sits.");
    // location_id is read according to location_type. An id of 3 means low-level link 3 for
    // "Link", but entry 3 of get_sensor_frames() for "Frame".
    def_fields(location, {
        {"location_type", "str: \"Link\" or \"Frame\"."},
        {"location_id", "int: a low-level link, or an index of get_sensor_frames()."},
    });

    auto ref = record_class<PyRefTo>(low, "RefTo", "The frame a sensor reports in.");
    // An id of 0 is ambiguous by itself: it is the first sensor frame for "Frame" and a mere
    // filler for "World" and "Local". Read ref_type first.
    def_fields(ref, {
        {"ref_type", "str: \"World\", \"Local\" or \"Frame\"."},
        {"ref_id", "int: an index of get_sensor_frames() for \"Frame\", else 0."},
    });

    auto frame = record_class<PySensorFrame>(low, "SensorFrame", "A frame fixed to a link that sensors measure at.");
    // Column-major means that row r, column c is at r + 3 * c, so row 0, column 2 is element 6.
    // Reading the nine numbers row by row gives the transpose, which is the inverse rotation.
    def_fields(frame, {
        {"link_index", "int: the low-level link carrying the frame."},
        {"translation", "List[float]: the frame's position in the link frame."},
        {"rotation", "List[float]: the frame's 3x3 rotation in the link frame, column-major."},
    });

    register_sensor_type<SiteSensorTag>(low, "SiteSensorType", "The kind of a site sensor.");
    auto site = record_class<PySiteLowSensor>(low, "SiteLowSensor", "A site sensor.");
    // Both loc and ref_to may be None here, unlike the ref_to of a subtree sensor and the loc of a
    // touch sensor, which are plain values.
    def_fields(site, {
        {"name", "str: the sensor name, \"\" when unnamed."},
        {"type_", "SiteSensorType: what it measures."},
        {"loc", "Optional[SiteLocation]: where it sits."},
        {"ref_to", "Optional[RefTo]: the frame it reports in."},
    });

    register_sensor_type<SubtreeSensorTag>(low, "SubtreeSensorType", "The kind of a subtree sensor.");
    auto subtree = record_class<PySubtreeLowSensor>(low, "SubtreeLowSensor", "A subtree sensor.");
    def_fields(subtree, {
        {"name", "str: the sensor name, \"\" when unnamed."},
        {"link_addr", "int: the subtree's root low-level link."},
        {"ref_to", "RefTo: the frame it reports in."},
        {"type_", "SubtreeSensorType: what it measures."},
    });

    register_sensor_type<JointSensorTag>(low, "JointSensorType", "The kind of a joint sensor.");
    auto joint = record_class<PyJointLowSensor>(low, "JointLowSensor", "A joint sensor.");
    def_fields(joint, {
        {"name", "str: the sensor name, \"\" when unnamed."},
        {"joint_addr", "int: the low-level joint."},
        {"type_", "JointSensorType: what it measures."},
    });

    auto contact = record_class<PyContactLowSensor>(low, "ContactLowSensor", "A contact sensor.");
    // The pairs come in no set order, so compare them as sets and not as lists. The report class
    // is registered after this one, which works because its lookup happens when the attribute is
    // converted.
    def_fields(contact, {
        {"name", "str: the sensor name, \"\" when unnamed."},
        {"collider_pairs",
         "List[Tuple[int, int]]: the collider pairs whose contacts it collects, each once, in no set order."},
        {"report", "ContactSensorReport: which quantities it reports."},
        {"reduce", "str: \"none\", \"mindist\", \"maxforce\" or \"netforce\"."},
        {"max_num", "int: the most contacts it reports."},
    });

    auto report = record_class<PyContactSensorReport>(low, "ContactSensorReport",
                                                      "Which quantities a contact sensor reports.");
    def_fields(report, {
        {"found", "bool: contact found."},
        {"force", "bool: contact force."},
        {"torque", "bool: contact torque."},
        {"dist", "bool: penetration distance."},
        {"pos", "bool: contact position."},
        {"normal", "bool: contact normal."},
        {"tangent", "bool: contact tangent."},
    });

    auto touch = record_class<PyTouchLowSensor>(low, "TouchLowSensor", "A touch sensor.");
    def_fields(touch, {
        {"name", "str: the sensor name, \"\" when unnamed."},
        {"loc", "SiteLocation: where the sensing volume sits."},
        {"shape", nullptr},
        {"size", "List[float]: the shape's size parameters."},
        {"colliders", "List[int]: the colliders it monitors."},
    });
    touch.def_property_readonly(
        "shape",
        [](const PyTouchLowSensor& t) {
            return py::module_::import("rararerud").attr("SiteShape").attr("types")()[py::int_(t.shape)];
        },
        "SiteShape: the shape of the sensing volume.");
}

}  // namespace rararerud_py::low
