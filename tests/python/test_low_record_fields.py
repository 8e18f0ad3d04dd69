"""Every field of every rararerud.low record is exposed: a read-only, documented property of its class, and no other
property besides."""

import pytest

from rararerud import low

FORCE = ["force_type", "coeff"]
CONNECT = ["active", "entity_a", "entity_b", "force_model", "anchor_a", "anchor_b"]
RECORDS = {
    "LowContact": ["collider_index_a", "collider_index_b", "normal", "depth"],
    "ForceDesc": FORCE,
    "Entity": ["ty", "index"],
    "ConstraintDebugData": ["num_equations", "num_unilaterals", "num_active_contacts"],
    "DofSpring": ["dof_pos_index", "dof_vel_index", "target_pos", "stiffness", "acceleration_mode"],
    "DofLimit": ["dof_pos_index", "dof_vel_index", "lower", "upper", "force"],
    "SphericalLimit": ["dof_pos_index", "dof_vel_index", "limit", "force"],
    "FrictionLoss": ["dof_vel_index", "friction_loss", "damping", "impedance"],
    "LinkLower": ["ty", "index", "num", "l2h_transform"],
    "Mocap": ["pose"],
    "CollisionMask": ["group", "collide_with"],
    "Collider": ["parent", "shape", "size", "translation", "rotation", "priority", "contact_force", "friction", "mask",
                 "asset_index", "mesh_scale", "margin", "gap", "condim", "force_mix"],
    "ColliderBound": ["min", "max", "collider_index", "is_plane"],
    "HullPlane": ["normal", "offset"],
    "ConvexHull": ["points", "bounding_planes", "face_vertex_indices", "face_indices_start", "center", "volume"],
    "DofTendon": ["nodes"],
    "DofTendonNode": ["dof_pos_index", "dof_vel_index", "weight"],
    "TendonLimitConstraint": ["tendon_index", "lower", "upper", "limit_force"],
    "TendonSpring": ["tendon_index", "target_length", "stiffness"],
    "TendonDamper": ["tendon_index", "damping"],
    "TendonFrictionlossConstraint": ["tendon_index", "frictionloss", "damping", "impedance"],
    "ActuatorDesc": ["target", "stiffness", "damping", "damping_type", "gain", "bias", "gear", "force_range",
                     "control_range"],
    "ActuatorTarget": ["target_type", "target_id"],
    "EqualityConnect": CONNECT,
    "EqualityJoint": ["active", "joint_a", "joint_b", "constraint_force", "polycoeff"],
    "EqualityWeld": CONNECT + ["relative_rotation", "torque_scale"],
    "SiteLocation": ["location_type", "location_id"],
    "RefTo": ["ref_type", "ref_id"],
    "SensorFrame": ["link_index", "translation", "rotation"],
    "SiteSensorType": ["sensor_type"],
    "SubtreeSensorType": ["sensor_type"],
    "JointSensorType": ["sensor_type"],
    "SiteLowSensor": ["name", "type_", "loc", "ref_to"],
    "SubtreeLowSensor": ["name", "link_addr", "ref_to", "type_"],
    "JointLowSensor": ["name", "joint_addr", "type_"],
    "ContactSensorReport": ["found", "force", "torque", "dist", "pos", "normal", "tangent"],
    "ContactLowSensor": ["name", "collider_pairs", "report", "reduce", "max_num"],
    "TouchLowSensor": ["name", "loc", "shape", "size", "colliders"],
}


def properties(cls):
    return {name: value for name, value in vars(cls).items() if isinstance(value, property)}


@pytest.mark.parametrize("name", sorted(RECORDS))
def test_every_field_is_a_documented_read_only_property(name):
    exposed = properties(getattr(low, name))
    assert sorted(exposed) == sorted(RECORDS[name])
    for field, prop in exposed.items():
        assert prop.fget is not None and prop.fset is None, field
        assert prop.__doc__, field
