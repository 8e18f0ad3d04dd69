/*
 * Builds the Python class SceneModel: element counts, name lists, lookups by index or name, and
 * the initial DOF positions. The numbers and names come from typed components stored in the
 * compiled model, while the lookups return views kept in lists on the SceneModel object. A key is
 * turned into an index by key_index, using one name table per kind of element, and the index then
 * selects from the list. Every read takes a shared borrow in the outer binding, and the small
 * helpers below rely on that.
 */
#include "rararerud_py/model/scene_model.hpp"

#include "rararerud_py/binding/args.hpp"
#include "rararerud_py/binding/collectable.hpp"

#include <rararerud_actuator/apparent.hpp>
#include <rararerud_core/model/hfield.hpp>
#include <rararerud_core/model/scene.hpp>
#include <rararerud_hl/data.hpp>
#include <rararerud_hl/model/apparent.hpp>
#include <rararerud_hl/model/keyframe.hpp>
#include <rararerud_sensors/apparent.hpp>
#include <rararerud_sites/model.hpp>
#include <vorrik_utils/asset.hpp>

#include <fmt/format.h>
#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace py = pybind11;

namespace rararerud_py::model {

namespace {

using rararerud_core::model::Model;
using rararerud_hl::model::apparent::ApparentModel;
using HFieldSet = vorrik_utils::asset::AssetSet<rararerud_core::model::hfield::HField>;

// This accessor and the three after it return references into the model and take no borrow
// themselves. Callers hold one: def_count, def_index and lookup each borrow before they reach
// them.
const ApparentModel& apparent(const SceneModel& m) { return m.model().components().get<ApparentModel>(); }
const auto& actuator_set(const SceneModel& m) {
    return m.model().components().get<rararerud_actuator::apparent::ApparentActuatorSet>();
}
const auto& site_model(const SceneModel& m) { return m.model().components().get<rararerud_sites::model::SiteModel>(); }
const auto& low_scene(const SceneModel& m) {
    return m.model().components().get<rararerud_core::model::scene::LowPhyScene>();
}

template <class Table>
std::optional<std::size_t> find_name(const Table& table, const std::string& name) {
    // Uses find and not an indexing operator, so a missing name gives an empty optional and the
    // table is not touched.
    const auto found = table.find(name);
    if (found == table.end()) return std::nullopt;
    return static_cast<std::size_t>(found->second);
}


/// The stored view `key` names, or None.
py::object lookup(SceneModel& model, const py::list& views, const py::handle key, const NameLookup& by_name) {
    // Held over both steps, since by_name reads the model's tables. An index past the end gives
    // None and no IndexError: with 3 bodies, get_body(3) is None. A key of the wrong type raises
    // from key_index instead.
    const auto borrow = model.object_borrow().shared();
    const auto index = key_index(model, key, by_name);
    // A list the collector cleared holds nothing.
    if (!index || !views || *index >= views.size()) return py::none();
    return views[*index];
}

// Unnamed records add None and are not skipped, so the position in the list equals the element's
// index.
template <class Records>
py::list optional_names(const Records& records) {
    py::list names;
    for (const auto& record : records) names.append(record.name ? py::cast(*record.name) : py::none());
    return names;
}

// Visits the Python references the model holds. The stored views refer back to their model, which
// makes reference cycles that the collector can only break if it sees them here. A new list of
// views on SceneModel has to be added as well.
struct StoredViews {
    template <class F>
    void operator()(SceneModel& model, F&& visit) const {
        for (py::list* list : {&model.joints, &model.actuators, &model.links, &model.bodies, &model.sites, &model.geoms,
                               &model.floating_bases, &model.keyframes}) {
            visit(*list);
        }
        visit(model.low);
    }
};

// One lookup per kind of element, each bound to its own name table. They are shared by the get_x
// and get_x_index methods, so both resolve a name in the same way.
const NameLookup body_name = [](const SceneModel& m, const std::string& n) { return find_name(apparent(m).body_names, n); };
const NameLookup link_name = [](const SceneModel& m, const std::string& n) { return find_name(apparent(m).link_names, n); };
const NameLookup joint_name = [](const SceneModel& m, const std::string& n) { return find_name(apparent(m).joint_names, n); };
const NameLookup geom_name = [](const SceneModel& m, const std::string& n) {
    return find_name(apparent(m).geometry_names, n);
};
const NameLookup site_name = [](const SceneModel& m, const std::string& n) { return find_name(site_model(m).names, n); };
const NameLookup actuator_name = [](const SceneModel& m, const std::string& n) {
    return find_name(actuator_set(m).name_to_index, n);
};

void def_lookup(py::class_<SceneModel>& cls, const char* name, const char* arg, py::list SceneModel::*views,
                const NameLookup& by_name, const std::string& doc) {
    // The lambda stores its own copy of by_name and a pointer to the list member, so a single body
    // serves all kinds. The list is picked from the model at call time.
    cls.def(
        name, [views, by_name](SceneModel& m, const py::object& key) { return lookup(m, m.*views, key, by_name); },
        py::arg(arg).none(true), doc.c_str());
}

void def_index(py::class_<SceneModel>& cls, const char* name, const NameLookup& by_name, const std::string& doc) {
    // Accepts names only; an int key is not converted to a string. An unknown name gives None
    // through the empty optional.
    cls.def(
        name,
        [by_name](SceneModel& m, const std::string& n) {
            const auto borrow = m.object_borrow().shared();
            return by_name(m, n);
        },
        py::arg("name").none(true), doc.c_str());
}

template <class F>
void def_count(py::class_<SceneModel>& cls, const char* name, F count, const char* doc) {
    // Serves the name lists as well as the counts. The lambda returns by value, so the result is
    // complete before the borrow ends, and no reference into the model leaves it.
    cls.def_property_readonly(
        name,
        [count](SceneModel& m) {
            const auto borrow = m.object_borrow().shared();
            return count(m);
        },
        doc);
}

py::array_t<float> compute_init_dof_pos(SceneModel& m) {
    const auto borrow = m.object_borrow().shared();
    // Lives on the heap so that its buffer outlasts this call. The array made below has one axis,
    // a stride of one float, and the capsule as its base object.
    auto* values = new std::vector<float>(rararerud_hl::data::compute_init_dof_pos(m.model()));
    // NumPy takes the buffer as it is; the capsule frees it with the array.
    py::capsule owner(values, [](void* p) { delete static_cast<std::vector<float>*>(p); });
    return py::array_t<float>({values->size()}, {sizeof(float)}, values->data(), owner);
}

}  // namespace

// The header declares this constant extern, which gives it external linkage; a namespace-scope
// const would otherwise be private to its source file.
const NameLookup hfield_name = [](const SceneModel& m, const std::string& n) {
    return m.model().components().get<HFieldSet>().position_of(n);
};

/// The index a key names: a non-negative int (bools included) or a name.
std::optional<std::size_t> key_index(const SceneModel& model, const py::handle key, const NameLookup& by_name) {
    // Takes no borrow, so the caller must hold one while by_name reads the model. Integers are
    // tried first through the index protocol, which covers bools and NumPy integers: True gives 1.
    if (PyIndex_Check(key.ptr())) {
        PyObject* number = PyNumber_Index(key.ptr());
        if (number) {
            const std::size_t index = PyLong_AsSize_t(number);
            Py_DECREF(number);
            // The error flag decides, not the returned number. For -1 the conversion sets an
            // OverflowError, so control goes on to the clearing below, and since -1 is not a
            // string either, it ends as "Invalid argument type".
            if (!PyErr_Occurred()) return index;
        }
        // Exceptions outside Exception, such as KeyboardInterrupt, are passed on; ordinary
        // conversion errors are dropped in favour of the common message below.
        if (!PyErr_ExceptionMatches(PyExc_Exception)) throw py::error_already_set();
        PyErr_Clear();
    }
    if (py::isinstance<py::str>(key)) return by_name(model, key.cast<std::string>());
    throw std::runtime_error("Invalid argument type: " + py::str(py::type::handle_of(key)).cast<std::string>());
}

py::class_<SceneModel> register_scene_model(py::module_& module) {
    py::options options;
    // Holds while options is in scope. The docstrings carry their own signature line, ended by
    // "--", which Python reads as the text signature; a generated one in front would spoil that.
    options.disable_function_signatures();
    py::class_<SceneModel> cls(module, "SceneModel", collectable<SceneModel, StoredViews>(),
                               "The handle of one compiled model: its elements, lookups and stepping.");
    // Accepts any arguments so that every call ends in the same TypeError. The pointer return type
    // only tells pybind11 what the factory would make; nothing is ever returned.
    cls.def(py::init([](const py::args&, const py::kwargs&) -> SceneModel* {
                throw py::type_error("No constructor defined for SceneModel");
            }),
            "__init__(self, *args, **kwargs)\n--\n\nA SceneModel is made by a loader (`load_mjcf_str`, "
            "`_load_model_from_mjcf_urdf_file`, `tsd.build`); calling the class raises TypeError.");

    def_count(cls, "num_dof_vel", [](const SceneModel& m) { return low_scene(m).num_dof_vel; },
              "int: number of DOF velocities; a ball joint has 3 velocity DOFs but 4 position DOFs.");
    def_count(cls, "num_dof_pos", [](const SceneModel& m) { return low_scene(m).num_dof_pos; },
              "int: number of DOF positions.");
    def_count(cls, "num_bodies", [](const SceneModel& m) { return apparent(m).bodies.size(); }, "int: number of bodies.");
    def_count(cls, "num_links", [](const SceneModel& m) { return apparent(m).links.size(); },
              "int: number of links; the MJCF world body is not a link.");
    def_count(cls, "num_geoms", [](const SceneModel& m) { return apparent(m).geometries.size(); },
              "int: number of geometries.");
    def_count(cls, "num_hfields", [](const SceneModel& m) { return m.model().components().get<HFieldSet>().size(); },
              "int: number of height-field assets.");
    def_count(cls, "num_joints", [](const SceneModel& m) { return apparent(m).joints.size(); },
              "int: number of joints; an MJCF free joint is a floating base, not a joint.");
    def_count(cls, "num_actuators", [](const SceneModel& m) { return actuator_set(m).actuators.size(); },
              "int: number of actuators.");
    def_count(cls, "num_sites", [](const SceneModel& m) { return site_model(m).sites.size(); }, "int: number of sites.");
    def_count(cls, "num_sensors",
              [](const SceneModel& m) {
                  return m.model().components().get<rararerud_sensors::apparent::ApparentSensorModel>().sensors.size();
              },
              "int: number of sensors.");
    def_count(cls, "num_keyframes",
              [](const SceneModel& m) {
                  return m.model().components().get<rararerud_hl::model::keyframe::KeyFrames>().keyframes.size();
              },
              "int: number of keyframes.");

    def_count(cls, "link_names", [](const SceneModel& m) { return optional_names(apparent(m).links); },
              "list[Optional[str]]: link names in index order, None for an unnamed link.");
    def_count(cls, "geom_names", [](const SceneModel& m) { return optional_names(apparent(m).geometries); },
              "list[Optional[str]]: geometry names in index order, None for an unnamed geometry.");
    def_count(cls, "body_names", [](const SceneModel& m) { return optional_names(apparent(m).bodies); },
              "list[Optional[str]]: body names in index order, None for an unnamed body.");
    def_count(cls, "joint_names", [](const SceneModel& m) { return optional_names(apparent(m).joints); },
              "list[Optional[str]]: joint names in index order, None for an unnamed joint.");
    def_count(cls, "actuator_names",
              [](const SceneModel& m) {
                  // The name sits one level deeper, in a.actuator, so optional_names does not fit.
                  // Unnamed actuators still add None, to keep positions equal to indices.
                  py::list names;
                  for (const auto& a : actuator_set(m).actuators) {
                      names.append(a.actuator.name ? py::cast(*a.actuator.name) : py::none());
                  }
                  return names;
              },
              "list[Optional[str]]: actuator names in index order, None for an unnamed actuator.");
    def_count(cls, "site_names",
              [](const SceneModel& m) {
                  py::list names;
                  for (const auto& site : site_model(m).sites) {
                      // Unlike the lists above, unnamed sites are left out, so a position here
                      // need not be a site index. For sites "a", unnamed, "b" the result is ["a",
                      // "b"], where "b" is at position 1 but has index 2.
                      if (site.descriptor.name) names.append(*site.descriptor.name);
                  }
                  return names;
              },
              "list[str]: the names of the named sites, in site order.");

    // Each row yields two methods: the first makes get_body(key) and get_body_index(name). The
    // argument names are part of the Python interface, since callers may pass them as keywords, so
    // "key" and "arg" cannot be merged without breaking such calls.
    const struct {
        const char* lookup;
        const char* arg;
        py::list SceneModel::*views;
        const NameLookup& by_name;
        const char* noun;
    } kinds[] = {
        {"get_body", "key", &SceneModel::bodies, body_name, "body"},
        {"get_joint", "key", &SceneModel::joints, joint_name, "joint"},
        {"get_site", "key", &SceneModel::sites, site_name, "site"},
        {"get_link", "arg", &SceneModel::links, link_name, "link"},
        {"get_geom", "arg", &SceneModel::geoms, geom_name, "geometry"},
        {"get_actuator", "arg", &SceneModel::actuators, actuator_name, "actuator"},
    };
    for (const auto& kind : kinds) {
        def_lookup(cls, kind.lookup, kind.arg, kind.views, kind.by_name,
                   fmt::format("{}(self, {})\n--\n\nThe {} of an index or name, or None.", kind.lookup, kind.arg,
                               kind.noun));
        const std::string index_method = std::string(kind.lookup) + "_index";
        // pybind11 copies the name and the docstring when it defines a method, so these temporary
        // strings may end with the loop pass.
        def_index(cls, index_method.c_str(), kind.by_name,
                  fmt::format("{}(self, name)\n--\n\nThe index of a {} name, or None.", index_method, kind.noun));
    }
    // Has no matching get_hfield, as no list of height-field views is stored, and so stands
    // outside the table.
    def_index(cls, "get_hfield_index", hfield_name,
              "get_hfield_index(self, name)\n--\n\nThe index of a height-field asset name, or None.");

    cls.def("compute_init_dof_pos", &compute_init_dof_pos,
            "compute_init_dof_pos(self)\n--\n\nThe initial DOF positions: defaults, joints at their reference "
            "positions, floating bases at their initial poses.\n\nReturns:\n    ndarray: float32 of shape "
            "(num_dof_pos,).");
    return cls;
}

}  // namespace rararerud_py::model
