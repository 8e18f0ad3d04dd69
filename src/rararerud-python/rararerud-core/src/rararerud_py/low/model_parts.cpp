/*
 * Adds readers to the low scene model that copy its actuators, tendons, equality constraints and
 * sensors into plain records. Tendon and equality parts are optional and read as empty lists when
 * the model has none. Sensors are walked through the user-facing list, whose entries give a batch
 * and a position inside it, so each list keeps the user's order. Actuators are expanded from
 * user-facing entries into their low-level ones, with target names resolved to indices. Several
 * enum values are turned into text by table position, so those tables must follow the enum order.
 */
#include "rararerud_py/low/part_records.hpp"
#include "rararerud_py/low/scene_model.hpp"

#include <rararerud_actuator/apparent.hpp>
#include <rararerud_actuator/low/model.hpp>
#include <rararerud_equality/low/model.hpp>
#include <rararerud_hl/model/apparent.hpp>
#include <rararerud_sensors/apparent.hpp>
#include <rararerud_sensors/low/batch/contact.hpp>
#include <rararerud_sensors/low/batch/joint.hpp>
#include <rararerud_sensors/low/batch/site.hpp>
#include <rararerud_sensors/low/batch/site_dynamics.hpp>
#include <rararerud_sensors/low/batch/subtree.hpp>
#include <rararerud_sensors/low/batch/touch.hpp>
#include <rararerud_sensors/low/model.hpp>
#include <rararerud_tendon/low/model.hpp>
#include <rararerud_tendon/model.hpp>
#include <vorrik_utils/check.hpp>
#include <vorrik_utils/error.hpp>

#include <pybind11/stl.h>

#include <limits>
#include <optional>
#include <string>
#include <variant>

namespace py = pybind11;

namespace rararerud_py::low {

namespace {

using rararerud_core::model::Model;
namespace sensors = rararerud_sensors::low;
namespace batch = rararerud_sensors::low::batch;

/// `convert(part)` of an optional model part; an empty list without it.
template <class Part, class F>
auto optional_part(const Model& m, F&& convert) -> decltype(convert(std::declval<const Part&>())) {
    // The return type is taken from convert, so the empty braces below build an empty result of
    // the same type that a present part would give.
    const Part* part = m.components().find<Part>();
    if (!part) return {};
    return convert(*part);
}

// The text carries the kind because link and mocap indices are separate numberings. Any kind other
// than Mocap is reported as a link.
PyEntity entity_of(const rararerud_equality::low::model::Entity& e) {
    return {e.kind == rararerud_equality::low::model::Entity::Kind::Mocap ? "mocap" : "link", e.index};
}

/// The connect fields of a connect or a weld record.
template <class Out, class Connect>
void fill_connect(Out& out, const Connect& c) {
    // Works on any pair of types with these member names, which lets welds and connects share it.
    // The caller sets whatever else its record has.
    out.active = c.active;
    out.entity_a = entity_of(c.entity_a);
    out.entity_b = entity_of(c.entity_b);
    out.force_model = PyForceDesc::of(c.force_model);
    out.anchor_a = vec3(c.anchor_a);
    out.anchor_b = vec3(c.anchor_b);
}

PySiteLocation location_of(const sensors::SensorLocation& l) {
    // The index counts sensor frames or links depending on the kind, so it means nothing without
    // the text beside it.
    return {l.kind == sensors::SensorLocation::Frame ? "Frame" : "Link", l.index};
}

PyRefTo ref_of(const sensors::SensorReference& r) {
    // Indexed by the enum value, so the order must match SensorReference and a new kind needs an
    // entry here. Only a Frame reference has a meaningful index; the others report 0.
    constexpr const char* kinds[] = {"World", "Local", "Frame"};
    return {kinds[r.kind], r.kind == sensors::SensorReference::Frame ? r.index : 0};
}

// An unnamed sensor gets an empty string, so the record's name is always text and never None.
std::string name_of(const rararerud_sensors::apparent::ApparentSensor& s) { return s.name.value_or(""); }

/// `convert(sensor, record)` of every user-facing sensor whose batch is a
/// `Batch`, in sensor order; `missing` when the kind has no batch.
template <class Out, class Batch, class F>
void collect_sensors(const Model& m, const char* missing, std::vector<Out>& out, F&& convert) {
    // Both the batches and the user-facing list are needed to pair names with records. If either
    // is absent, out is left as it was.
    const auto* model = m.components().find<sensors::SensorModel>();
    const auto* apparent = m.components().find<rararerud_sensors::apparent::ApparentSensorModel>();
    if (!model || !apparent) return;
    // The typed pointer gives access to the records, while the list used below only tells which
    // kind of batch a sensor belongs to.
    const Batch* found = model->batches.find<Batch>();
    for (const auto& sensor : apparent->sensors) {
        // A sensor is addressed in two steps: batch_index 2 with index_in_batch 5 means the sixth
        // record of the third batch in the list.
        const auto& held = *vorrik_utils::check::at(model->batches.list, sensor.batch_index).batch;
        if (held.type_key().index != vorrik_utils::type_index<Batch>()) continue;
        // Tested inside the loop, so a model without this kind of sensor does not panic over a
        // batch it does not need.
        if (!found) vorrik_utils::panic("{}", missing);
        // The record has its batch's static type here, so convert can combine the user-facing name
        // with the low-level fields.
        out.push_back(convert(sensor, vorrik_utils::check::at(found->sensors, sensor.index_in_batch)));
    }
}

std::vector<PySiteLowSensor> site_sensors(const Model& m) {
    // Indexed by the kinematics record's kind, so the order has to follow that enum.
    constexpr const char* kinds[] = {"pos", "quat", "linearvel", "angularvel", "framexaxis", "frameyaxis", "framezaxis"};
    std::vector<PySiteLowSensor> out;
    const auto* model = m.components().find<sensors::SensorModel>();
    const auto* apparent = m.components().find<rararerud_sensors::apparent::ApparentSensorModel>();
    if (!model || !apparent) return out;
    const auto* kinematics = model->batches.find<batch::SiteKinematicsSensorBatch>();
    const auto* dynamics = model->batches.find<batch::SiteDynamicsSensorBatch>();
    // Two batch kinds report site sensors; walk once to keep sensor order.
    for (const auto& sensor : apparent->sensors) {
        const auto& held = *vorrik_utils::check::at(model->batches.list, sensor.batch_index).batch;
        // Sensors of other kinds match neither branch and are left out, so a position in the
        // result is not an index into the user-facing list.
        const auto kind = held.type_key().index;
        if (kind == vorrik_utils::type_index<batch::SiteKinematicsSensorBatch>()) {
            if (!kinematics) vorrik_utils::panic("missing site kinematics sensor batch");
            const auto& s = vorrik_utils::check::at(kinematics->sensors, sensor.index_in_batch);
            out.push_back({name_of(sensor), {kinds[s.kind]}, location_of(s.location), ref_of(s.reference)});
        } else if (kind == vorrik_utils::type_index<batch::SiteDynamicsSensorBatch>()) {
            if (!dynamics) vorrik_utils::panic("missing site dynamics sensor batch");
            const auto& s = vorrik_utils::check::at(dynamics->sensors, sensor.index_in_batch);
            // The dynamics batch is reported under one fixed kind, so its records need no table
            // lookup.
            out.push_back({name_of(sensor), {"accelerometer"}, location_of(s.location), ref_of(s.reference)});
        }
    }
    return out;
}

// Produces one record per low-level actuator, not per user-facing one, in the order of the
// user-facing list.
std::vector<PyActuatorDesc> actuators(const Model& m) {
    using rararerud_actuator::low::model::LowActuatorModel;
    using rararerud_actuator::low::model::LowActuatorMutableParamsSet;
    using tarquen_scene_descriptor::actuator::ActuatorTarget;
    // These parts are fetched with get and used directly, unlike the optional tendon and equality
    // parts, so a model must hold them before this reader is called.
    const auto& apparent = m.components().get<rararerud_actuator::apparent::ApparentActuatorSet>();
    const auto& low = m.components().get<LowActuatorModel>();
    const auto& params = m.components().get<LowActuatorMutableParamsSet>();
    const auto& model = m.components().get<rararerud_hl::model::apparent::ApparentModel>();
    const auto& tendons = m.components().get<rararerud_tendon::model::ApparentTendonModel>();
    constexpr float inf = std::numeric_limits<float>::infinity();
    // An absent range becomes (-inf, inf), so clamping to it changes nothing and Python code need
    // not handle a missing value.
    const auto range = [](const auto& r) { return r ? std::array<float, 2>{r->lower, r->upper} : std::array<float, 2>{-inf, inf}; };
    std::vector<PyActuatorDesc> out;
    for (const auto& actuator : apparent.actuators) {
        // One actuator owns a consecutive run of low-level ones: low_start 4 with low_count 3
        // covers 4, 5 and 6. A count of 0 adds no record.
        for (std::uint64_t i = actuator.low_start; i < actuator.low_start + actuator.low_count; ++i) {
            const auto& info = vorrik_utils::check::at(low.actuators, i);
            // The fixed description and the mutable parameters are parallel arrays, so the same
            // index must be used for both.
            const auto& p = vorrik_utils::check::at(params.params, i);
            // Turns the user's target into a kind and an index. Joints, tendons and links are held
            // by name and looked up in the model, while a floating base takes the index already
            // stored in the low-level entry.
            const PyActuatorTarget target = std::visit(
                [&](const auto& t) -> PyActuatorTarget {
                    using T = std::decay_t<decltype(t)>;
                    // The target index comes from info, so the low-level entries of one
                    // floating-base actuator can each report their own. The named targets below
                    // give the same index for the whole run.
                    if constexpr (std::is_same_v<T, ActuatorTarget::FloatingBase>) return {"floating_base", info.target_index};
                    else if constexpr (std::is_same_v<T, ActuatorTarget::Joint>)
                        return {"joint", model.get_joint_by_name(t.value).low_joint};
                    else if constexpr (std::is_same_v<T, ActuatorTarget::Tendon>) {
                        const auto found = tendons.name_to_index.find(t.value);
                        // An unknown name means that the actuator and tendon parts disagree. It
                        // panics here, so no record with a made-up index is returned.
                        if (found == tendons.name_to_index.end()) vorrik_utils::panic("invalid tendon name: {}", t.value);
                        return {"tendon", found->second};
                    } else {
                        // This branch takes each remaining target type as a link name, so a new
                        // type that is not a link needs a branch of its own above.
                        const auto found = model.link_names.find(t.value);
                        if (found == model.link_names.end()) vorrik_utils::panic("invalid link name: {}", t.value);
                        return {"link", found->second};
                    }
                },
                actuator.actuator.target.value);
            // The values are matched to PyActuatorDesc by position, and many are floats, so
            // swapping two of them would still compile and give wrong fields.
            out.push_back({target, p.stiffness, p.damping, static_cast<std::uint8_t>(info.damping_type), p.gain, p.bias0,
                           p.gear, range(p.forcerange), range(p.ctrlrange)});
        }
    }
    return out;
}

// Each reader goes through optional_part, so a model without tendons gives empty lists. The
// records are copies, and changing them in Python does not change the model.
void add_tendon_accessors(py::class_<PyLowSceneModel>& cls) {
    using rararerud_tendon::low::model::TendonModel;
    // The tendon and its nodes are converted by nested each calls. A node keeps separate position
    // and velocity indices because the two numberings differ as soon as a joint has more position
    // values than velocities, as a ball joint does with 4 and 3.
    def_reader(cls, "dof_tendons",
               [](const Model& m) {
                   return optional_part<TendonModel>(m, [](const TendonModel& t) {
                       return each<PyDofTendon>(t.dof_tendons, [](const auto& tendon) {
                           return PyDofTendon{each<PyDofTendonNode>(tendon.nodes, [](const auto& n) {
                               return PyDofTendonNode{n.dof_pos_index, n.dof_vel_index, n.weight};
                           })};
                       });
                   });
               },
               "List[DofTendon]: The list of all DoF tendons.");
    // Limits, springs, dampers and friction losses are separate lists that name their tendon by
    // index, so entry i of one need not concern tendon i or the same tendon as entry i of another.
    def_reader(cls, "tendon_limits",
               [](const Model& m) {
                   return optional_part<TendonModel>(m, [](const TendonModel& t) {
                       return each<PyTendonLimitConstraint>(t.tendon_limits, [](const auto& l) {
                           return PyTendonLimitConstraint{l.tendon_index, l.lower, l.upper, PyForceDesc::of(l.limit_force)};
                       });
                   });
               },
               "List[TendonLimitConstraint]: The list of all tendon limit constraints.");
    def_reader(cls, "tendon_springs",
               [](const Model& m) {
                   return optional_part<TendonModel>(m, [](const TendonModel& t) {
                       return each<PyTendonSpring>(t.tendon_springs, [](const auto& s) {
                           return PyTendonSpring{s.tendon_index, s.target_length, s.stiffness};
                       });
                   });
               },
               "List[TendonSpring]: The list of all tendon springs.");
    def_reader(cls, "tendon_dampers",
               [](const Model& m) {
                   return optional_part<TendonModel>(m, [](const TendonModel& t) {
                       return each<PyTendonDamper>(t.tendon_dampers,
                                                   [](const auto& d) { return PyTendonDamper{d.tendon_index, d.damping}; });
                   });
               },
               nullptr);
    // Unlike the limits, this entry holds damping and impedance directly and no ForceDesc, so the
    // two kinds of record cannot be read alike.
    def_reader(cls, "tendon_frictionloss_constraints",
               [](const Model& m) {
                   return optional_part<TendonModel>(m, [](const TendonModel& t) {
                       return each<PyTendonFrictionlossConstraint>(t.tendon_frictionloss_constraints, [](const auto& f) {
                           return PyTendonFrictionlossConstraint{f.tendon_index, f.frictionloss, f.damping, f.impedance};
                       });
                   });
               },
               "List[TendonFrictionlossConstraint]: The list of all tendon frictionloss constraints.");
}

// Follows the same pattern as the tendon readers: without an equality model the three lists are
// empty, and inactive constraints stay in them with their active flag.
void add_equality_accessors(py::class_<PyLowSceneModel>& cls) {
    using rararerud_equality::low::model::EqualityModel;
    def_reader(cls, "equality_joints",
               [](const Model& m) {
                   return optional_part<EqualityModel>(m, [](const EqualityModel& e) {
                       return each<PyEqualityJoint>(e.joints, [](const auto& j) {
                           // The fields are filled by position, so their order must match
                           // PyEqualityJoint. The two joints are given as indices, not names.
                           return PyEqualityJoint{j.active, j.joint_a, j.joint_b, PyForceDesc::of(j.constraint_force),
                                                  j.polycoeff};
                       });
                   });
               },
               "List[EqualityJoint]: The list of all equality joint constraints.");
    def_reader(cls, "equality_welds",
               [](const Model& m) {
                   return optional_part<EqualityModel>(m, [](const EqualityModel& e) {
                       return each<PyEqualityWeld>(e.welds, [](const auto& w) {
                           PyEqualityWeld out;
                           // A weld has the same anchors, entities and force model as a connect.
                           // Only the relative rotation and the torque scale are added afterwards.
                           fill_connect(out, w);
                           out.relative_rotation = xyzw(w.relative_rotation);
                           out.torque_scale = w.torque_scale;
                           return out;
                       });
                   });
               },
               "List[EqualityWeld]: The list of all equality weld constraints.");
    // The record has no fields beyond the shared ones, so fill_connect sets the whole of it.
    def_reader(cls, "equality_connects",
               [](const Model& m) {
                   return optional_part<EqualityModel>(m, [](const EqualityModel& e) {
                       return each<PyEqualityConnect>(e.connects, [](const auto& c) {
                           PyEqualityConnect out;
                           fill_connect(out, c);
                           return out;
                       });
                   });
               },
               "List[EqualityConnect]: The list of all equality connect constraints.");
}

// Site sensors have their own walk because they come from two batch kinds. The other kinds have
// one batch each and use collect_sensors.
void add_sensor_accessors(py::class_<PyLowSceneModel>& cls) {
    using Sensor = rararerud_sensors::apparent::ApparentSensor;
    def_reader(cls, "low_site_sensors", &site_sensors, "List[SiteLowSensor]: The site sensors of the model.");
    def_reader(cls, "low_subtree_sensors",
               [](const Model& m) {
                   // The order must match the subtree record's kind enum. The lambda below indexes
                   // the table with a run-time value, so it has to capture it.
                   constexpr const char* kinds[] = {"subtreecom", "subtreelinvel", "subtreeangmom"};
                   std::vector<PySubtreeLowSensor> out;
                   collect_sensors<PySubtreeLowSensor, batch::SubtreeSensorBatch>(
                       m, "missing subtree sensor batch", out, [&](const Sensor& s, const batch::SubtreeSensor& r) {
                           // The reference is fixed to the world with index 0 because it is not
                           // read from the subtree record.
                           return PySubtreeLowSensor{name_of(s), r.link, {"World", 0}, {kinds[r.kind]}};
                       });
                   return out;
               },
               "List[SubtreeLowSensor]: The subtree sensors of the model.");
    def_reader(cls, "low_joint_sensors",
               [](const Model& m) {
                   std::vector<PyJointLowSensor> out;
                   collect_sensors<PyJointLowSensor, batch::JointSensorBatch>(
                       m, "missing joint sensor batch", out, [](const Sensor& s, const batch::JointSensor& r) {
                           // A test of one value replaces a table here, so any kind other than
                           // JointVel is reported as jointpos.
                           return PyJointLowSensor{name_of(s), r.joint, {r.kind == batch::JointSensor::JointVel ? "jointvel" : "jointpos"}};
                       });
                   return out;
               },
               "List[JointLowSensor]: The joint sensors of the model.");
    def_reader(cls, "low_contact_sensors",
               [](const Model& m) {
                   // Must follow the order of the contact record's reduce enum, because the value
                   // is used directly as an index.
                   constexpr const char* reduces[] = {"none", "mindist", "maxforce", "netforce"};
                   std::vector<PyContactLowSensor> out;
                   collect_sensors<PyContactLowSensor, batch::ContactSensorBatch>(
                       m, "missing contact sensor batch", out, [&](const Sensor& s, const batch::ContactSensor& r) {
                           const auto& f = r.report;
                           // The inner braces fill the report flags by position. They are easy to
                           // swap unnoticed, so compare their order with the record when changing
                           // either.
                           return PyContactLowSensor{name_of(s), r.pairs,
                                                     {f.found, f.force, f.torque, f.dist, f.pos, f.normal, f.tangent},
                                                     reduces[r.reduce], r.max_num};
                       });
                   return out;
               },
               "List[ContactLowSensor]: The contact sensors of the model.");
    def_reader(cls, "low_touch_sensors",
               [](const Model& m) {
                   std::vector<PyTouchLowSensor> out;
                   collect_sensors<PyTouchLowSensor, batch::TouchSensorBatch>(
                       m, "missing touch sensor batch", out, [](const Sensor& s, const batch::TouchSensor& r) {
                           // The location goes through the same conversion as for site sensors, so
                           // it can name a frame or a link. The shape, size and collider list are
                           // passed on unchanged.
                           return PyTouchLowSensor{name_of(s), location_of(r.location), r.shape, r.size, r.colliders};
                       });
                   return out;
               },
               "List[TouchLowSensor]: The touch sensors of the model.");
    // The docstring begins with its own text signature.
    py::options options;
    // Keeps pybind11 from putting its own signature before the handwritten one. The previous
    // setting returns when the options object is destroyed at the end of the function.
    options.disable_function_signatures();
    cls.def(
        "get_sensor_frames",
        [](const PyLowSceneModel& self) {
            return self.read([](const Model& m) {
                // Frames keep the sensor model's order, because a location or reference of kind
                // Frame points into them by index. The part is fetched with get, so this method
                // expects a model that has a sensor model.
                return each<PySensorFrame>(m.components().get<sensors::SensorModel>().frames, [](const auto& f) {
                    PySensorFrame out{f.link, vec3(f.translation), {}};
                    // Copies the nine rotation values in the order in which data() holds them,
                    // with no transposition, so the layout seen in Python is the model's own
                    // storage order.
                    std::copy_n(f.rotation.data(), 9, out.rotation.begin());
                    return out;
                });
            });
        },
        "get_sensor_frames(self)\n--\n\nThe sensor frames of the model.");
}

}  // namespace

void add_model_part_accessors(py::class_<PyLowSceneModel>& cls) {
    // Each method's docstring begins with its own text signature.
    py::options options;
    // Must come before the readers are added, since the setting affects only definitions made
    // while the options object is alive.
    options.disable_function_signatures();
    def_reader(cls, "actuators", &actuators, "List[ActuatorDesc]: The actuators of the model.");
    add_tendon_accessors(cls);
    add_equality_accessors(cls);
    add_sensor_accessors(cls);
}

}  // namespace rararerud_py::low
