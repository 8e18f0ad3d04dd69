/*
 * Exposes the solver's model to Python as `LowSceneModel`, a view that holds a reference to its
 * scene model. The accessors read components of the model and build new lists from them, with free
 * functions for the longer conversions and lambdas for the rest. The constraints report flag is
 * the one value that can be written, under an exclusive borrow. Registration also installs a view
 * maker that stores the view in its scene model, so that `SceneModel.low` returns the same object
 * each time.
 */
#include "rararerud_py/low/scene_model.hpp"

#include "rararerud_py/binding/collectable.hpp"
#include "rararerud_py/binding/element_view.hpp"
#include "rararerud_py/low/collider.hpp"
#include "rararerud_py/low/model_records.hpp"
#include "rararerud_py/low/narrow.hpp"

#include <rararerud_broadphase/impls/model.hpp>
#include <rararerud_core/model/constraint.hpp>
#include <rararerud_core/model/joint.hpp>
#include <rararerud_core/model/link.hpp>
#include <rararerud_core/model/scene.hpp>
#include <rararerud_core/model/subtree.hpp>
#include <rararerud_core/pipeline/constraints/constraints.hpp>
#include <rararerud_hl/model/apparent.hpp>
#include <rararerud_sensors/low/batch/site.hpp>
#include <rararerud_per_world_kernels/link_inputs.hpp>
#include <vorrik_utils/check.hpp>

#include <pybind11/stl.h>

#include <algorithm>
#include <string>
#include <vector>

namespace py = pybind11;

namespace rararerud_py::low {

namespace {

using rararerud_core::model::Model;
using rararerud_core::model::scene::LowPhyScene;
using rararerud_hl::model::apparent::ApparentModel;
using rararerud_sensors::low::batch::matrix_to_quat;

// These two helpers return references into the model, to be used while the read that supplied `m`
// is still running.
const LowPhyScene& scene_of(const Model& m) { return m.components().get<LowPhyScene>(); }
const ApparentModel& apparent_of(const Model& m) { return m.components().get<ApparentModel>(); }

// Shows `model::collectable` the Python reference the view holds. The view refers to its scene
// model and the scene model keeps the view in `low`; reference counting alone would never free
// such a cycle.
struct LowSceneModelMembers {
    template <class F>
    void operator()(PyLowSceneModel& low, F&& visit) const {
        visit(low.scene_model);
    }
};

// Packs a pose as seven floats: translation first, then the quaternion with its scalar part last.
std::array<float, 7> pose_of(const Eigen::Vector3f& t, const std::array<float, 4>& q) {
    return {t.x(), t.y(), t.z(), q[0], q[1], q[2], q[3]};
}

// Lists for each user-facing link either a mocap body or a run of consecutive low-level links. An
// entry's position is the user-facing link index.
std::vector<PyLinkLower> link_low_maps(const Model& m) {
    const ApparentModel& apparent = apparent_of(m);
    // Stopping at the shorter of the two lists keeps the loop inside both.
    const std::size_t count = std::min(apparent.links.size(), apparent.link_low_maps.size());
    std::vector<PyLinkLower> out;
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const auto& map = apparent.link_low_maps[i];
        if (const auto* mocap = std::get_if<rararerud_hl::model::link::LowLinkMap::Mocap>(&map.target)) {
            // The index counts mocap bodies here, not links, and the count is fixed at 1.
            out.push_back({"mocap", mocap->index, 1});
            continue;
        }
        // A run with first 4 and count 3 stands for links 4, 5 and 6. `std::get` throws if the
        // target holds some other alternative.
        const auto& run = std::get<rararerud_hl::model::link::LowLinkMap::Link>(map.target);
        // `l2h_transform` keeps its default when the map has no offset. When there is one, the
        // transpose inverts the rotation, while the translation is taken over as stored.
        PyLinkLower lower{"link", run.first, run.count};
        // The offset is stored as the transform into the link's frame; its
        // pose in the low-level frame turns the other way.
        if (map.offset) lower.l2h_transform = pose_of(map.offset->translation, matrix_to_quat(map.offset->rotation.transpose()));
        out.push_back(std::move(lower));
    }
    return out;
}

std::vector<PyMocap> mocaps(const Model& m) {
    std::vector<PyMocap> out;
    for (const auto& mocap : scene_of(m).mocaps) {
        // The stored rotation turns world axes into the body's: its
        // conjugate is the body's orientation.
        std::array<float, 4> q = matrix_to_quat(mocap.pose.rotation);
        // Negating the vector part gives the inverse rotation, as the transpose does in
        // `link_low_maps`. A stored quarter turn (0, 0, 0.707, 0.707) about z is listed as (0, 0,
        // -0.707, 0.707).
        q = {-q[0], -q[1], -q[2], q[3]};
        out.push_back({pose_of(mocap.pose.translation, q)});
    }
    return out;
}

// Spreads the per-joint friction losses over velocity DOFs. Joints without friction add no entry,
// so a row has to be matched by its DOF index and not by its position in the list.
std::vector<PyFrictionLoss> friction_losses(const Model& m) {
    const LowPhyScene& scene = scene_of(m);
    const auto& values = m.components().get<rararerud_core::model::constraint::JointFrictionLosses>().friction_losses;
    std::vector<PyFrictionLoss> out;
    const std::size_t count = std::min(scene.joints.joints.size(), values.size());
    for (std::size_t j = 0; j < count; ++j) {
        const float f = values[j];
        // Written as a negated comparison so that NaN is skipped along with zero and negative
        // values.
        if (!(f > 0.0f)) continue;
        const auto& joint = scene.joints.joints[j];
        for (std::uint64_t k = 0; k < joint.num_dof(); ++k) {
            // A joint with three DOFs starting at velocity index 6 gives rows for 6, 7 and 8, with
            // the same loss, damping and impedance in each.
            out.push_back({joint.dof_vel_index + k, f, joint.friction_damping.damping, joint.friction_damping.impedance});
        }
    }
    return out;
}

// Flattens the link inertias into one list with a stride of 10, so the values of link i start at
// 10 * i.
std::vector<float> link_inertias(const Model& m) {
    const auto& inertias = m.components().get<rararerud_core::model::link::LinkInertias>().inertias;
    std::vector<float> out;
    out.reserve(10 * inertias.size());
    for (const auto& inertia : inertias) {
        // Stored about the link's origin, rotational part first; listed as
        // mass, h = m·c, then the tensor about the centre of mass.
        out.push_back(inertia.mass);
        // The first moment is mass times centre of mass, not the centre itself: mass 2 with the
        // centre at (0, 0, 0.5) is listed as (0, 0, 1).
        out.insert(out.end(), inertia.first_moment.data(), inertia.first_moment.data() + 3);
        const auto about_com = kernels::inertia_about_center_of_mass(inertia);
        out.insert(out.end(), about_com.begin(), about_com.end());
    }
    return out;
}

// Looks up a geometry by name or index and lists its colliders. An unknown geometry and one
// without colliders both give None; a key of an unsupported kind raises TypeError.
py::object collider_indices(const PyLowSceneModel& self, const py::handle key) {
    return self.read([&](const Model& m) -> py::object {
        const ApparentModel& apparent = apparent_of(m);
        std::optional<std::size_t> geom;
        if (py::isinstance<py::str>(key)) {
            const auto found = apparent.geometry_names.find(key.cast<std::string>());
            // A name that is not found leaves `geom` empty, which becomes None further down.
            if (found != apparent.geometry_names.end()) geom = found->second;
        } else if (PyLong_Check(key.ptr()) && !(py::reinterpret_borrow<py::int_>(key) < py::int_(0))) {
            // An index too large for 64 bits names no geometry either.
            if (py::reinterpret_borrow<py::int_>(key) < py::int_(apparent.geometries.size())) {
                // Both bounds were compared as Python ints, so the value is known to fit before it
                // is converted. A bool is an int in Python: True asks for geometry 1.
                geom = key.cast<std::size_t>();
            }
        } else {
            // Negative ints end here as well, because the branch above takes non-negative ones
            // only. They raise an error instead of counting from the end as Python lists do.
            throw py::type_error("Invalid argument type: " + py::str(key).cast<std::string>());
        }
        // The map list is checked separately from the geometry list; a geometry beyond its end is
        // treated like one without colliders.
        if (!geom || *geom >= apparent.geom_low_maps.size()) return py::none();
        const auto& map = apparent.geom_low_maps[*geom];
        // Returning None here means that a returned list has at least one entry.
        if (!map.present || map.collider_count == 0) return py::none();
        py::list out(map.collider_count);
        // The colliders of a geometry are consecutive: first collider 5 with a count of 3 gives
        // [5, 6, 7].
        for (std::uint64_t k = 0; k < map.collider_count; ++k) out[k] = py::int_(map.first_collider + k);
        return out;
    });
}

// Builds the property by hand from a getter, a setter and a deleter, so that the setter can insist
// on a real bool and the deleter can raise its own message.
void def_constraints_report(py::class_<PyLowSceneModel>& cls) {
    using rararerud_core::pipeline::constraints::ConstraintsReportModel;
    const py::cpp_function get(
        [](const PyLowSceneModel& self) {
            return self.read([](const Model& m) { return m.components().get<ConstraintsReportModel>().flag != 0; });
        },
        py::is_method(cls));
    const py::cpp_function set(
        [](const PyLowSceneModel& self, const py::handle enabled) {
            // Only True and False pass; 1, 0 and None are refused instead of being read as truth
            // values.
            if (!PyBool_Check(enabled.ptr())) {
                throw py::type_error("argument 'enabled': expected bool, got " +
                                     py::str(py::type::handle_of(enabled).attr("__name__")).cast<std::string>());
            }
            model::SceneModel& m = self.model();
            // The write needs the exclusive borrow, which lasts until the setter returns. The type
            // check comes first, so a bad value fails without touching the borrow.
            const auto borrow = m.object_borrow().exclusive();
            m.shared_model()->components_mut().get_mut<ConstraintsReportModel>().flag = enabled.ptr() == Py_True ? 1 : 0;
        },
        py::is_method(cls), py::arg("enabled"));
    // `del low.constraints_report` raises this AttributeError.
    const py::cpp_function del([](const py::object&) { throw py::attribute_error("can't delete attribute"); },
                               py::is_method(cls));
    cls.attr("constraints_report") = py::module_::import("builtins").attr("property")(
        get, set, del,
        "bool: Record a constraints report in every world stepped with this model, which fills the counts of "
        "LowData.get_debug_constraints. Shared by every world and persistent.");
}

// Builds a flat list by letting `values_of` append each joint's numbers to `out`. `per_joint` only
// sizes the reservation: a wrong number would cost memory or reallocations but not change the
// result.
template <class F>
std::vector<float> joint_floats(const LowPhyScene& scene, std::size_t per_joint, F&& values_of) {
    std::vector<float> out;
    out.reserve(per_joint * scene.joints.joints.size());
    for (const auto& joint : scene.joints.joints) values_of(joint, out);
    return out;
}

void add_link_accessors(py::class_<PyLowSceneModel>& cls) {
    // The lambda's deduced return type is a value, so the vector is copied out and Python gets no
    // access to the model's own storage.
    def_reader(cls, "subtree_masses",
               [](const Model& m) { return m.components().get<rararerud_core::model::subtree::SubtreeModel>().subtree_masses; },
               "List[float]: per low-level link the total mass of the subtree rooted at it.");
    def_reader(cls, "link_joint_translations",
               [](const Model& m) {
                   std::vector<float> out;
                   for (const auto& l : scene_of(m).links) {
                       // Three floats are appended per link, so link i occupies positions 3 * i to
                       // 3 * i + 2.
                       out.insert(out.end(), l.joint_transform.translation.data(), l.joint_transform.translation.data() + 3);
                   }
                   return out;
               },
               "List[float]: 3 per link: the origin of the link's joint frame in its parent's frame.");
    def_reader(cls, "link_joint_rotations",
               [](const Model& m) {
                   std::vector<float> out;
                   for (const auto& l : scene_of(m).links) {
                       // With column-major storage, row r and column c of link i are at 9 * i + 3
                       // * c + r; row 0, column 2 of link 1 is at 15. Reading the nine numbers row
                       // by row gives the transpose, which is the joint frame's orientation in the
                       // parent.
                       out.insert(out.end(), l.joint_transform.rotation.data(), l.joint_transform.rotation.data() + 9);
                   }
                   return out;
               },
               "List[float]: 9 per link, column-major as stored: the rotation that turns the parent's coordinates "
               "into the joint frame's; the joint frame's orientation in the parent is its transpose.");
    def_reader(cls, "link_parent_indices",
               [](const Model& m) {
                   return each<std::int32_t>(scene_of(m).links, [](const auto& l) {
                       // A link without a parent is an empty optional and becomes -1. Real indices
                       // go through `checked_index` because the list holds 32-bit integers.
                       return l.parent ? checked_index<std::int32_t>(*l.parent, "link parent index") : -1;
                   });
               },
               "List[int]: per link its parent link, -1 for the root link 0.");
    def_reader(cls, "link_joint_indices",
               [](const Model& m) {
                   return each<std::int32_t>(scene_of(m).links, [](const auto& l) {
                       // A missing joint is marked by a sentinel here, not by an optional. It is
                       // tested first, so that it becomes -1 and never reaches the narrowing.
                       return l.joint == rararerud_core::kNoIndex ? -1 : checked_index<std::int32_t>(l.joint, "link joint index");
                   });
               },
               "List[int]: per link the index of its joint, -1 for the root link 0.");
    def_reader(cls, "link_is_virtual",
               [](const Model& m) { return each<bool>(scene_of(m).links, [](const auto& l) { return l.is_virtual; }); },
               "List[bool]: per link whether it was made without inertia of its own (the intermediate links of a "
               "run, the translation link of a floating base).");
    def_reader(cls, "link_inertias", &link_inertias,
               "List[float]: 10 per link: mass, h = mass * centre of mass (3, link frame), then the inertia tensor "
               "about the centre of mass in link axes: Ixx, Iyy, Izz, Ixy, Ixz, Iyz.");
}

void add_joint_accessors(py::class_<PyLowSceneModel>& cls) {
    def_reader(cls, "joint_types",
               [](const Model& m) {
                   std::string codes;
                   // The number of the joint kind is stored as one byte, so the codes in the
                   // docstring have to follow the numbering of that kind. Indexing the bytes
                   // object in Python gives an int.
                   for (const auto& joint : scene_of(m).joints.joints) codes.push_back(static_cast<char>(joint.kind));
                   return py::bytes(codes);
               },
               "List[int]: bytes, one joint type code per joint: 0 revolute, 1 slide, 2 ball, 3 translation. A "
               "floating base is a translation joint (3) followed by a ball joint (2).");
    def_reader(cls, "joint_axes",
               [](const Model& m) {
                   return joint_floats(scene_of(m), 3, [](const auto& j, std::vector<float>& out) {
                       out.insert(out.end(), j.axis.data(), j.axis.data() + 3);
                   });
               },
               "List[float]: 3 per joint: its axis x, y, z.");
    def_reader(cls, "joint_dof_pos_indices",
               [](const Model& m) {
                   std::vector<std::uint32_t> out;
                   // The index is narrowed to 32 bits through `checked_index`, with a text that
                   // says which index it is. The velocity indices below are treated the same way.
                   for (const auto& j : scene_of(m).joints.joints) out.push_back(checked_index<std::uint32_t>(j.dof_pos_index, "DOF position index"));
                   return out;
               },
               "List[int]: per joint its first position index.");
    def_reader(cls, "joint_dof_vel_indices",
               [](const Model& m) {
                   std::vector<std::uint32_t> out;
                   for (const auto& j : scene_of(m).joints.joints) out.push_back(checked_index<std::uint32_t>(j.dof_vel_index, "DOF velocity index"));
                   return out;
               },
               "List[int]: per joint its first velocity index.");
    def_reader(cls, "joint_armatures",
               [](const Model& m) { return m.components().get<rararerud_core::model::joint::JointArmatures>().armatures; },
               "List[float]: per joint its armature.");
    def_reader(cls, "joint_force_dampings", [](const Model& m) { return scene_of(m).joint_force_dampings; },
               "List[float]: per joint its force damping coefficient.");
}

void add_dof_accessors(py::class_<PyLowSceneModel>& cls) {
    def_reader(cls, "dof_springs",
               [](const Model& m) {
                   std::vector<PyDofSpring> out;
                   for (const auto& s : scene_of(m).dof_springs) {
                       // Each row carries both its position and its velocity index, because the
                       // list covers just the DOFs that have a spring and its order says nothing
                       // about the DOF.
                       out.push_back({s.dof_pos_index, s.dof_vel_index, s.target_pos, s.stiffness, s.acceleration_mode});
                   }
                   return out;
               },
               "List[DofSpring]: the springs of revolute and slide joints.");
    def_reader(cls, "dof_acc_dampings", [](const Model& m) { return scene_of(m).dof_acc_dampings; },
               "List[float]: per velocity DOF its acceleration damping.");
    def_reader(cls, "dof_force_dampings",
               [](const Model& m) {
                   const LowPhyScene& scene = scene_of(m);
                   std::vector<float> out;
                   // The damping list and the joint list are walked together, up to the end of the
                   // shorter one.
                   const std::size_t count = std::min(scene.joint_force_dampings.size(), scene.joints.joints.size());
                   for (std::size_t j = 0; j < count; ++j) {
                       // Repeats the joint's value once per DOF: joints with 1 and 3 DOFs and
                       // dampings 0.1 and 0.5 give [0.1, 0.5, 0.5, 0.5]. The values follow joint
                       // order.
                       out.insert(out.end(), scene.joints.joints[j].num_dof(), scene.joint_force_dampings[j]);
                   }
                   return out;
               },
               "List[float]: per velocity DOF the force damping of its joint.");
    def_reader(cls, "dof_limits",
               [](const Model& m) {
                   std::vector<PyDofLimit> out;
                   for (const auto& l : scene_of(m).dof_constraints.dof_limits) {
                       // `PyForceDesc::of` flattens the limit's force model into a copy, so the
                       // row keeps no reference into the scene.
                       out.push_back({l.dof_pos_index, l.dof_vel_index, l.lower, l.upper, PyForceDesc::of(l.force)});
                   }
                   return out;
               },
               "List[DofLimit]: the limits of revolute and slide joints with a finite bound.");
    def_reader(cls, "spherical_limits",
               [](const Model& m) {
                   std::vector<PySphericalLimit> out;
                   for (const auto& l : scene_of(m).dof_constraints.spherical_limits) {
                       // The same conversion as for the DOF limits, with a single cone limit in
                       // place of a lower and an upper bound.
                       out.push_back({l.dof_pos_index, l.dof_vel_index, l.limit, PyForceDesc::of(l.force)});
                   }
                   return out;
               },
               "List[SphericalLimit]: the cone limits of ball joints.");
    def_reader(cls, "friction_losses", &friction_losses,
               "List[FrictionLoss]: one per velocity DOF of every joint whose friction loss is above 0, by joint then "
               "DOF; joints with 0, a negative or NaN friction loss are left out.");
}

void add_collider_accessors(py::class_<PyLowSceneModel>& cls) {
    def_reader(cls, "link_low_maps", &link_low_maps,
               "List[LinkLower]: per user-facing link, in link order, the low-level links that represent it.");
    def_reader(cls, "colliders",
               [](const Model& m) {
                   const auto& materials = m.components().get<rararerud_core::model::collider::PhysMaterials>().materials;
                   std::vector<PyCollider> out;
                   for (const auto& c : scene_of(m).colliders) {
                       // The collider stores only an index into the material list. The lookup goes
                       // through `check::at`, and the collider and its material are then merged
                       // into one record.
                       out.push_back(PyCollider::from_collider_and_material(c, vorrik_utils::check::at(materials, c.material_index)));
                   }
                   return out;
               },
               "List[Collider]: every collider in collider order, with its material.");
    def_reader(cls, "collider_local_aabbs",
               [](const Model& m) {
                   std::vector<PyColliderBound> out;
                   // The bound is computed from the collider's index, so entry c of this list
                   // belongs to entry c of `colliders`.
                   for (std::uint64_t c = 0; c < scene_of(m).colliders.size(); ++c) out.push_back(collider_local_bound(m, c));
                   return out;
               },
               "List[ColliderBound]: every collider's bounding box in its own frame.");
    def_reader(cls, "convex_hulls", &export_convex_hulls,
               "List[ConvexHull]: the runtime convex hulls in hull-id order (Collider.asset_index of a convex hull "
               "indexes this list).");
    def_reader(cls, "mocaps", &mocaps, "List[Mocap]: the mocap bodies in mocap order.");
    // A method rather than a `def_reader` property because it takes a key; `collider_indices` does
    // its own read of the model.
    cls.def("get_collider_indices", &collider_indices, py::arg("key"),
            "get_collider_indices(self, key)\n--\n\nOptional[List[int]]: the colliders of one user-facing geometry, "
            "named by its name (str) or index (non-negative int); None for an unknown geometry or one without "
            "colliders.");
    def_reader(cls, "pairs_to_ignore",
               [](const Model& m) {
                   std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
                   const auto& pairs = m.components().get<rararerud_broadphase::impls::model::BroadPhaseModel>().collision_ignores.pairs;
                   for (const auto& p : pairs) {
                       // Each pair is copied in its stored order and not swapped here, so having
                       // the smaller index first relies on the model storing it that way.
                       out.emplace_back(checked_index<std::uint32_t>(p.first, "collider index"),
                                        checked_index<std::uint32_t>(p.second, "collider index"));
                   }
                   // Sorting makes the result independent of the order in which the model yields
                   // the pairs. Pairs compare by first index and then by second, so (1, 3), (0,
                   // 5), (0, 2) becomes (0, 2), (0, 5), (1, 3).
                   std::sort(out.begin(), out.end());
                   return out;
               },
               "List[Tuple[int, int]]: the collider pairs the broad phase ignores, smaller index first, sorted.");
}

}  // namespace

// Creates the view class, fills it with its accessors and links it to the existing `SceneModel`
// class. The class is returned so that the caller can add further accessors to it.
py::class_<PyLowSceneModel> register_low_scene_model(py::module_& low, py::class_<model::SceneModel>& scene_model) {
    py::options options;
    options.disable_function_signatures();
    // The extra argument makes the class known to Python's garbage collector, using the member
    // visitor defined above.
    py::class_<PyLowSceneModel> cls(low, "LowSceneModel", model::collectable<PyLowSceneModel, LowSceneModelMembers>(),
                                    "Low-level scene model.\n\nThe links, joints, DOFs, colliders, actuators, sensors, "
                                    "tendons and equality constraints the solver works with. Every accessor returns "
                                    "a new snapshot.");
    // Python code cannot make a view itself; it gets the one that the view maker below creates.
    model::def_no_constructor(cls, "LowSceneModel");
    def_constraints_report(cls);
    add_link_accessors(cls);
    add_joint_accessors(cls);
    add_dof_accessors(cls);
    add_collider_accessors(cls);

    // The maker receives the Python object of a scene model and stores a view of it in `low`. The
    // view keeps `self`, so it can outlive other references to the scene model.
    model::add_view_maker([](const py::object& self, model::SceneModel& m) { m.low = py::cast(PyLowSceneModel{self}); });
    // Returns the stored object instead of making a new one, which keeps `model.low is model.low`
    // true. If no view has been stored, the result is None.
    scene_model.def_property_readonly(
        "low", [](const model::SceneModel& m) { return m.low ? m.low : py::none(); },
        "LowSceneModel: the low-level scene model, the same object on every access.");
    return cls;
}

}  // namespace rararerud_py::low
