#include "rararerud_py/low/part_records.hpp"

#include <tarquen_scene_descriptor/actuator.hpp>
#include <tarquen_scene_descriptor/python/draft.hpp>

#include <pybind11/stl.h>

namespace py = pybind11;

namespace rararerud_py::low {

namespace {

constexpr const char* kTendonIndex = "int: the tendon the term applies to.";

template <class Tag>
void register_sensor_type(py::module_& low, const char* name, const char* doc) {
    auto cls = record_class<PySensorType<Tag>>(low, name, doc);
    def_field(cls, "sensor_type", &PySensorType<Tag>::sensor_type, "str: the kind name.");
}

}  // namespace

void register_tendon_records(py::module_& low) {
    auto tendon = record_class<PyDofTendon>(low, "DofTendon", "A fixed tendon: a weighted sum of DOF positions.");
    def_field(tendon, "nodes", &PyDofTendon::nodes, "List[DofTendonNode]: the weighted DOFs in node order.");

    auto node = record_class<PyDofTendonNode>(low, "DofTendonNode", "One weighted DOF of a tendon.");
    def_field(node, "dof_pos_index", &PyDofTendonNode::dof_pos_index, "int: the position index of the DOF.");
    def_field(node, "dof_vel_index", &PyDofTendonNode::dof_vel_index, "int: the velocity index of the DOF.");
    def_field(node, "weight", &PyDofTendonNode::weight, "float: the DOF's coefficient in the tendon length.");

    auto limit = record_class<PyTendonLimitConstraint>(low, "TendonLimitConstraint", "A length limit of a tendon.");
    def_field(limit, "tendon_index", &PyTendonLimitConstraint::tendon_index, kTendonIndex);
    def_field(limit, "lower", &PyTendonLimitConstraint::lower, "float: the lower length limit.");
    def_field(limit, "upper", &PyTendonLimitConstraint::upper, "float: the upper length limit.");
    def_field(limit, "limit_force", &PyTendonLimitConstraint::limit_force, "ForceDesc: the limit's force model.");

    auto spring = record_class<PyTendonSpring>(low, "TendonSpring", "A spring on a tendon's length.");
    def_field(spring, "tendon_index", &PyTendonSpring::tendon_index, kTendonIndex);
    def_field(spring, "target_length", &PyTendonSpring::target_length, "float: the spring's rest length.");
    def_field(spring, "stiffness", &PyTendonSpring::stiffness, "float: the spring stiffness.");

    auto damper = record_class<PyTendonDamper>(low, "TendonDamper", "A damper on a tendon's length.");
    def_field(damper, "tendon_index", &PyTendonDamper::tendon_index, kTendonIndex);
    def_field(damper, "damping", &PyTendonDamper::damping, "float: the damping.");

    auto friction = record_class<PyTendonFrictionlossConstraint>(low, "TendonFrictionlossConstraint",
                                                                 "Dry friction on a tendon.");
    def_field(friction, "tendon_index", &PyTendonFrictionlossConstraint::tendon_index, kTendonIndex);
    def_field(friction, "frictionloss", &PyTendonFrictionlossConstraint::frictionloss, "float: the friction loss.");
    def_field(friction, "damping", &PyTendonFrictionlossConstraint::damping, "float: damping of soft friction.");
    def_field(friction, "impedance", &PyTendonFrictionlossConstraint::impedance, "float: impedance of soft friction.");
}

void register_actuator_records(py::module_& low) {
    auto desc = record_class<PyActuatorDesc>(low, "ActuatorDesc", "One low-level actuator.");
    def_field(desc, "target", &PyActuatorDesc::target, "ActuatorTarget: what the actuator drives.");
    def_field(desc, "stiffness", &PyActuatorDesc::stiffness, "float: the stiffness parameter.");
    def_field(desc, "damping", &PyActuatorDesc::damping, "float: the damping parameter, read as damping_type says.");
    desc.def_property_readonly(
        "damping_type",
        [](const PyActuatorDesc& d) {
            using tarquen_scene_descriptor::actuator::DampingType;
            return py::cast(tarquen_scene_descriptor::pybindings::EnumBox<DampingType>{DampingType(d.damping_type)});
        },
        "DampingType: Kv or Dampratio.");
    def_field(desc, "gain", &PyActuatorDesc::gain, "float: the gain parameter.");
    def_field(desc, "bias", &PyActuatorDesc::bias, "float: the bias parameter.");
    def_field(desc, "gear", &PyActuatorDesc::gear, "List[float]: the three gear parameters.");
    def_field(desc, "force_range", &PyActuatorDesc::force_range,
              "List[float]: [lower, upper] force limit; [-inf, inf] when not limited.");
    def_field(desc, "control_range", &PyActuatorDesc::control_range,
              "List[float]: [lower, upper] control limit; [-inf, inf] when not limited.");

    auto target = record_class<PyActuatorTarget>(low, "ActuatorTarget", "What a low-level actuator drives.");
    def_field(target, "target_type", &PyActuatorTarget::target_type,
              "str: \"floating_base\", \"joint\", \"tendon\" or \"link\".");
    def_field(target, "target_id", &PyActuatorTarget::target_id,
              "int: the target's index: the low-level joint of a joint, the tendon, the link.");
}

template <class T>
void def_connect_fields(py::class_<T>& cls) {
    def_field(cls, "active", &PyEqualityConnect::active, "bool: the constraint is active.");
    def_field(cls, "entity_a", &PyEqualityConnect::entity_a, "Entity: the first body.");
    def_field(cls, "entity_b", &PyEqualityConnect::entity_b, "Entity: the second body.");
    def_field(cls, "force_model", &PyEqualityConnect::force_model, "ForceDesc: the constraint's force model.");
    def_field(cls, "anchor_a", &PyEqualityConnect::anchor_a, "List[float]: the anchor on the first body.");
    def_field(cls, "anchor_b", &PyEqualityConnect::anchor_b, "List[float]: the anchor on the second body.");
}

void register_equality_records(py::module_& low) {
    auto connect = record_class<PyEqualityConnect>(low, "EqualityConnect",
                                                   "A point-to-point (ball) coupling of two bodies.");
    def_connect_fields(connect);

    auto joint = record_class<PyEqualityJoint>(low, "EqualityJoint", "A polynomial coupling of two joints.");
    def_field(joint, "active", &PyEqualityJoint::active, "bool: the constraint is active.");
    def_field(joint, "joint_a", &PyEqualityJoint::joint_a, "int: the first joint.");
    def_field(joint, "joint_b", &PyEqualityJoint::joint_b,
              "Optional[int]: the second joint; None when the first is coupled to a fixed value.");
    def_field(joint, "constraint_force", &PyEqualityJoint::constraint_force, "ForceDesc: the constraint's force model.");
    def_field(joint, "polycoeff", &PyEqualityJoint::polycoeff, "List[float]: the five polynomial coefficients.");

    auto weld = record_class<PyEqualityWeld>(low, "EqualityWeld", "A coupling of the full relative pose of two bodies.");
    def_connect_fields(weld);
    def_field(weld, "relative_rotation", &PyEqualityWeld::relative_rotation,
              "List[float]: the second body's rotation relative to the first, [x, y, z, w].");
    def_field(weld, "torque_scale", &PyEqualityWeld::torque_scale,
              "float: the scale of the rotational part of the constraint.");
}

void register_sensor_records(py::module_& low) {
    auto location = record_class<PySiteLocation>(low, "SiteLocation", "Where a site-type sensor sits.");
    def_field(location, "location_type", &PySiteLocation::location_type, "str: \"Link\" or \"Frame\".");
    def_field(location, "location_id", &PySiteLocation::location_id,
              "int: a low-level link, or an index of get_sensor_frames().");

    auto ref = record_class<PyRefTo>(low, "RefTo", "The frame a sensor reports in.");
    def_field(ref, "ref_type", &PyRefTo::ref_type, "str: \"World\", \"Local\" or \"Frame\".");
    def_field(ref, "ref_id", &PyRefTo::ref_id, "int: an index of get_sensor_frames() for \"Frame\", else 0.");

    auto frame = record_class<PySensorFrame>(low, "SensorFrame", "A frame fixed to a link that sensors measure at.");
    def_field(frame, "link_index", &PySensorFrame::link_index, "int: the low-level link carrying the frame.");
    def_field(frame, "translation", &PySensorFrame::translation, "List[float]: the frame's position in the link frame.");
    def_field(frame, "rotation", &PySensorFrame::rotation,
              "List[float]: the frame's 3x3 rotation in the link frame, column-major.");

    register_sensor_type<SiteSensorTag>(low, "SiteSensorType", "The kind of a site sensor.");
    auto site = record_class<PySiteLowSensor>(low, "SiteLowSensor", "A site sensor.");
    def_field(site, "name", &PySiteLowSensor::name, "str: the sensor name, \"\" when unnamed.");
    def_field(site, "type_", &PySiteLowSensor::type_, "SiteSensorType: what it measures.");
    def_field(site, "loc", &PySiteLowSensor::loc, "Optional[SiteLocation]: where it sits.");
    def_field(site, "ref_to", &PySiteLowSensor::ref_to, "Optional[RefTo]: the frame it reports in.");

    register_sensor_type<SubtreeSensorTag>(low, "SubtreeSensorType", "The kind of a subtree sensor.");
    auto subtree = record_class<PySubtreeLowSensor>(low, "SubtreeLowSensor", "A subtree sensor.");
    def_field(subtree, "name", &PySubtreeLowSensor::name, "str: the sensor name, \"\" when unnamed.");
    def_field(subtree, "link_addr", &PySubtreeLowSensor::link_addr, "int: the subtree's root low-level link.");
    def_field(subtree, "ref_to", &PySubtreeLowSensor::ref_to, "RefTo: the frame it reports in.");
    def_field(subtree, "type_", &PySubtreeLowSensor::type_, "SubtreeSensorType: what it measures.");

    register_sensor_type<JointSensorTag>(low, "JointSensorType", "The kind of a joint sensor.");
    auto joint = record_class<PyJointLowSensor>(low, "JointLowSensor", "A joint sensor.");
    def_field(joint, "name", &PyJointLowSensor::name, "str: the sensor name, \"\" when unnamed.");
    def_field(joint, "joint_addr", &PyJointLowSensor::joint_addr, "int: the low-level joint.");
    def_field(joint, "type_", &PyJointLowSensor::type_, "JointSensorType: what it measures.");

    auto contact = record_class<PyContactLowSensor>(low, "ContactLowSensor", "A contact sensor.");
    def_field(contact, "name", &PyContactLowSensor::name, "str: the sensor name, \"\" when unnamed.");
    def_field(contact, "collider_pairs", &PyContactLowSensor::collider_pairs,
              "List[Tuple[int, int]]: the collider pairs whose contacts it collects, each once, in no set order.");
    def_field(contact, "report", &PyContactLowSensor::report, "ContactSensorReport: which quantities it reports.");
    def_field(contact, "reduce", &PyContactLowSensor::reduce, "str: \"none\", \"mindist\", \"maxforce\" or \"netforce\".");
    def_field(contact, "max_num", &PyContactLowSensor::max_num, "int: the most contacts it reports.");

    auto report = record_class<PyContactSensorReport>(low, "ContactSensorReport",
                                                      "Which quantities a contact sensor reports.");
    def_field(report, "found", &PyContactSensorReport::found, "bool: contact found.");
    def_field(report, "force", &PyContactSensorReport::force, "bool: contact force.");
    def_field(report, "torque", &PyContactSensorReport::torque, "bool: contact torque.");
    def_field(report, "dist", &PyContactSensorReport::dist, "bool: penetration distance.");
    def_field(report, "pos", &PyContactSensorReport::pos, "bool: contact position.");
    def_field(report, "normal", &PyContactSensorReport::normal, "bool: contact normal.");
    def_field(report, "tangent", &PyContactSensorReport::tangent, "bool: contact tangent.");

    auto touch = record_class<PyTouchLowSensor>(low, "TouchLowSensor", "A touch sensor.");
    def_field(touch, "name", &PyTouchLowSensor::name, "str: the sensor name, \"\" when unnamed.");
    def_field(touch, "loc", &PyTouchLowSensor::loc, "SiteLocation: where the sensing volume sits.");
    touch.def_property_readonly(
        "shape",
        [](const PyTouchLowSensor& t) {
            return py::module_::import("rararerud").attr("SiteShape").attr("types")()[py::int_(t.shape)];
        },
        "SiteShape: the shape of the sensing volume.");
    def_field(touch, "size", &PyTouchLowSensor::size, "List[float]: the shape's size parameters.");
    def_field(touch, "colliders", &PyTouchLowSensor::colliders, "List[int]: the colliders it monitors.");
}

}  // namespace rararerud_py::low
