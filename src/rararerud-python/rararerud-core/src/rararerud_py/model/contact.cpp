/*
 * Binds two small Python classes onto `SceneModel`: one flips the model's contact-report switches,
 * the other answers which geometries touch in a `SceneData`. Both hold plain Python handles and no
 * results, so a read goes back to the model and data as they are at that moment. The switches live
 * in the model's `ContactModel`, and changing one takes an exclusive borrow, while queries take
 * shared ones. Queries check their arguments first, then build a `SceneTreeViewer` over the model
 * and ask a per-world `ContactQuery`. `SceneModel` must already be registered in the module,
 * because both register functions reopen that class to add their entry point.
 */
#include "rararerud_py/model/contact.hpp"

#include "rararerud_py/binding/contiguity.hpp"
#include "rararerud_py/binding/element_view.hpp"
#include "rararerud_py/binding/settable_property.hpp"
#include "rararerud_py/model/stepping.hpp"

#include <rararerud_collision/ext.hpp>
#include <rararerud_collision/low/model.hpp>
#include <rararerud_hl/model/apparent.hpp>

#include <fmt/format.h>
#include <pybind11/numpy.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <unordered_set>
#include <vector>

namespace py = pybind11;

namespace rararerud_py::model {
namespace {

using rararerud_collision::low::model::ContactModel;

// Holds the Python model object rather than a C++ pointer, so a `reports` object kept by a script
// keeps its model alive.
struct PyReportFlags {
    py::object model;
};

// Made by `get_contact_query`, which has checked that the data belongs to the model; the query
// functions here rely on that pairing and do not check it again.
struct PyContactQuery {
    py::object model;
    py::object data;
};

// Passes the Python object held by `PyReportFlags` to `visit`; registration gives this type to
// `collectable`. A new `py::object` field in the struct needs its own `visit` line here.
struct ReportMembers {
    template <class F>
    void operator()(PyReportFlags& flags, F&& visit) const {
        visit(flags.model);
    }
};

struct QueryMembers {
    template <class F>
    void operator()(PyContactQuery& query, F&& visit) const {
        visit(query.model);
        visit(query.data);
    }
};

// The member pointer picks the switch, so both getters share this body. The bool is copied out
// while the shared borrow is held.
bool read_switch(const PyReportFlags& flags, bool ContactModel::*field) {
    SceneModel& m = flags.model.cast<SceneModel&>();
    const auto borrow = m.object_borrow().shared();
    return m.model().components().get<ContactModel>().*field;
}

/// The model is shared with every SceneData made from it: a switch waits for
/// no call to hold the model and applies from the next step.
void write_switch(const PyReportFlags& flags, bool contact_forces, std::optional<bool> contacting_geoms) {
    SceneModel& m = flags.model.cast<SceneModel&>();
    const auto borrow = m.object_borrow().exclusive();
    ContactModel& contact = m.shared_model()->components_mut().get_mut<ContactModel>();
    // The optional decides which switch is written; the other keeps its stored value because
    // `set_report_flags` takes both. With forces on, `contacting_geoms = True` arrives as (false,
    // true), takes this branch and calls `set_report_flags(true, true)`; the incoming false is not
    // read.
    if (contacting_geoms) {
        contact.set_report_flags(contact.report_contact_forces, *contacting_geoms);
    } else {
        contact.set_report_flags(contact_forces, contact.report_contacting_geoms);
    }
}

// Takes no borrow itself: `is_colliding` holds the shared one around the call.
std::size_t num_geoms(const SceneModel& m) {
    return m.model().components().get<rararerud_hl::model::apparent::ApparentModel>().geometries.size();
}

py::array_t<bool> is_colliding(const PyContactQuery& query, const py::object& pairs_obj) {
    // The parameter is a plain object, so lists and None get this far and receive a TypeError that
    // names their type.
    if (!py::isinstance<py::array>(pairs_obj)) {
        throw py::type_error(fmt::format("argument 'geom_pairs': expected a numpy array, got {}",
                                         py::str(py::type::handle_of(pairs_obj)).cast<std::string>()));
    }
    const auto pairs = py::reinterpret_borrow<py::array>(pairs_obj);
    SceneModel& m = query.model.cast<SceneModel&>();
    // Held to the end of the function, since both the geometry count and the viewer read the
    // model.
    const auto model_borrow = m.object_borrow().shared();
    std::vector<std::size_t> shape(static_cast<std::size_t>(pairs.ndim()));
    for (std::size_t d = 0; d < shape.size(); ++d) shape[d] = static_cast<std::size_t>(pairs.shape(static_cast<py::ssize_t>(d)));
    // Rank and last dimension are settled before the buffer is viewed, because the span's length
    // is computed as `shape[0] * 2`. Shape (6,) stops here, (3, 3) stops at the next check, and
    // (3, 2) goes on with 6 values.
    if (shape.size() != 2) {
        throw py::value_error(fmt::format("geom_pairs must be a 2D array, got shape {}", arrays::shape_text(shape)));
    }
    if (shape[1] != 2) {
        throw py::value_error(fmt::format("The last dimension of geom_pairs must be 2, got {}", arrays::shape_text(shape)));
    }
    // No conversion is made: the bytes are read as uint32 below, so an int64 array is refused even
    // when its values would fit.
    if (!pairs.dtype().equal(py::dtype::of<std::uint32_t>())) {
        throw py::type_error(fmt::format("Expected a numpy array of u32. got {}[{}]",
                                         py::str(py::type::handle_of(pairs)).cast<std::string>(),
                                         py::str(pairs.dtype()).cast<std::string>()));
    }
    // The span walks the buffer as one run, which an array with gaps between its elements does not
    // offer.
    if (!arrays::is_contiguous(pairs)) arrays::not_contiguous();
    // `flat` points into the caller's array and is not a copy, so this borrow has to outlive the
    // per-world reads.
    const arrays::ArrayBorrow borrow(pairs, arrays::ArrayBorrow::Kind::Shared);
    // Pair i sits at positions 2i and 2i + 1; for shape (3, 2) the last pair is `flat[4]` and
    // `flat[5]`. With N = 0 the span is empty and the range check has nothing to do.
    const std::span<const std::uint32_t> flat(static_cast<const std::uint32_t*>(pairs.data()), shape[0] * 2);
    // Checked here, before any world is read: no kernel indexes past the tables.
    const std::size_t geoms = num_geoms(m);
    for (const std::uint32_t g : flat) {
        // With 5 geometries, 4 passes and 5 raises.
        if (g >= geoms) throw py::value_error(fmt::format("geom index out of range: {}", g));
    }
    data::SceneData& data = query.data.cast<data::SceneData&>();
    const rararerud_hl::model::viewer::SceneTreeViewer viewer(m.model());
    const std::array<std::size_t, 1> item{shape[0]};
    return arrays::build_typed_ndarray<bool>(data, item, [&](const data::InstanceState& world, std::span<bool> row) {
        // Built once per world and reused for all pairs of that world's row.
        const rararerud_collision::ext::ContactQuery contacts(viewer, world);
        for (std::size_t i = 0; i < row.size(); ++i) {
            // A geometry against itself is no contact pair.
            row[i] = flat[2 * i] != flat[2 * i + 1] && contacts.is_colliding(flat[2 * i], flat[2 * i + 1]);
        }
    });
}

// The empty item shape means one value per world with no extra axis, so the result has the shape
// of the data and `item[0]` is the whole row.
py::array_t<std::uint32_t> num_contacts(const PyContactQuery& query) {
    SceneModel& m = query.model.cast<SceneModel&>();
    const auto model_borrow = m.object_borrow().shared();
    const rararerud_hl::model::viewer::SceneTreeViewer viewer(m.model());
    return arrays::build_typed_ndarray<std::uint32_t>(
        query.data.cast<data::SceneData&>(), std::span<const std::size_t>{},
        [&](const data::InstanceState& world, std::span<std::uint32_t> item) {
            item[0] = static_cast<std::uint32_t>(rararerud_collision::ext::ContactQuery(viewer, world).num_contacts());
        });
}

std::size_t geom_index(const SceneModel& m, const py::handle geom) {
    // The `Geom` binding type is private to its own source file, so the class is looked up through
    // Python at call time. Going through `__dict__.get` yields None instead of an AttributeError
    // when the name is absent, and the other forms of `geom` are then tried.
    const py::object geom_class = py::module_::import("rararerud").attr("__dict__").attr("get")("Geom");
    if (!geom_class.is_none() && py::isinstance(geom, geom_class)) return geom.attr("index").cast<std::size_t>();
    const auto& apparent = m.model().components().get<rararerud_hl::model::apparent::ApparentModel>();
    if (py::isinstance<py::str>(geom)) {
        const std::string name = geom.cast<std::string>();
        const auto found = apparent.geometry_names.find(name);
        if (found == apparent.geometry_names.end()) throw py::value_error("unknown geom name: " + name);
        return found->second;
    }
    // A Python bool is an int too, so True means index 1.
    if (PyLong_Check(geom.ptr())) {
        const std::size_t index = PyLong_AsSize_t(geom.ptr());
        // A negative or oversized int makes `PyLong_AsSize_t` set an OverflowError. So -1 falls
        // through to the TypeError at the end, while an index that converts but is too large gets
        // the ValueError.
        if (!PyErr_Occurred()) {
            if (index >= apparent.geometries.size()) throw py::value_error(fmt::format("geom index out of range: {}", index));
            return index;
        }
        // The pending OverflowError must be dropped before another exception is thrown.
        PyErr_Clear();
    }
    throw py::type_error("geom must be a Geom object, index or name");
}

py::array_t<std::uint32_t> contacting_geoms(const PyContactQuery& query, const py::object& geom) {
    SceneModel& m = query.model.cast<SceneModel&>();
    const auto model_borrow = m.object_borrow().shared();
    const std::size_t index = geom_index(m, geom);
    data::SceneData& data = query.data.cast<data::SceneData&>();
    const auto object_borrow = data.object_borrow().shared();
    const data::Reader reader = data.read();
    // Tests whether a batch size is present, not its value: data batched with size 1 is refused as
    // well. What passes has a single world, read below as world 0.
    if (data.batch_size()) throw py::index_error("This API is not supported in batched data");
    const rararerud_hl::model::viewer::SceneTreeViewer viewer(m.model());
    // The set keeps a geometry once however often it is collected. Its iteration order is
    // unspecified, hence the sort before the copy into the result.
    std::unordered_set<std::uint64_t> found;
    rararerud_collision::ext::ContactQuery(viewer, reader.view.world(0)).collect_contacting_geoms(index, found);
    std::vector<std::uint32_t> sorted(found.begin(), found.end());
    std::sort(sorted.begin(), sorted.end());
    py::array_t<std::uint32_t> result(static_cast<py::ssize_t>(sorted.size()));
    std::copy(sorted.begin(), sorted.end(), result.mutable_data());
    return result;
}

}  // namespace

void register_report_flags(py::module_& module) {
    py::class_<PyReportFlags> cls(module, "ReportFlags", collectable<PyReportFlags, ReportMembers>(),
                                  "The model-wide switches of the optional contact reports; both off by default, "
                                  "each taking effect from the next step.");
    def_no_constructor(cls, "ReportFlags");
    def_settable(
        cls, "contact_forces", [](const PyReportFlags& f) { return read_switch(f, &ContactModel::report_contact_forces); },
        [](const PyReportFlags& f, const py::object& enabled) {
            // Only True and False themselves pass; 1 or a numpy bool raises.
            if (!PyBool_Check(enabled.ptr())) throw py::type_error("argument 'enabled': expected bool");
            // `nullopt` selects the contact-forces branch of `write_switch`.
            write_switch(f, enabled.cast<bool>(), std::nullopt);
        },
        "bool: whether each step records the force of every contact.");
    def_settable(
        cls, "contacting_geoms",
        [](const PyReportFlags& f) { return read_switch(f, &ContactModel::report_contacting_geoms); },
        [](const PyReportFlags& f, const py::object& enabled) {
            if (!PyBool_Check(enabled.ptr())) throw py::type_error("argument 'enabled': expected bool");
            // The `false` only fills the parameter; `write_switch` ignores it when the optional
            // holds a value.
            write_switch(f, false, enabled.cast<bool>());
        },
        "bool: whether each step records which geometries touch; turning it on also keeps each collider's "
        "contacts.");
    // Reopens the class already bound under this name, so `SceneModel` has to be registered
    // earlier.
    auto scene_model = py::reinterpret_borrow<py::class_<SceneModel>>(module.attr("SceneModel"));
    scene_model.def_property_readonly(
        "reports", [](const py::object& self) { return PyReportFlags{self}; },
        "ReportFlags: toggles for the runtime contact reports.");
}

void register_contact_query(py::module_& module) {
    py::options options;
    // The docs below start with their own signature line, so pybind11's generated one is switched
    // off while `options` is in scope.
    options.disable_function_signatures();
    py::class_<PyContactQuery> cls(module, "ContactQuery", collectable<PyContactQuery, QueryMembers>(),
                                   "Contacts of the worlds of one SceneData after their last step.");
    def_no_constructor(cls, "ContactQuery");
    cls.def("is_colliding", &is_colliding, py::arg("geom_pairs").none(true),
            "is_colliding(self, geom_pairs)\n--\n\nWhether each pair of geometries (uint32 of shape (N, 2)) is in "
            "contact, shape (*data.shape, N); a geometry paired with itself is not.");
    cls.def("contacting_geoms", &contacting_geoms, py::arg("geom").none(true),
            "contacting_geoms(self, geom)\n--\n\nThe geometries touching geom (a Geom, index or name), ascending "
            "uint32, on a single world; empty while the contacting-geoms report is off.");
    cls.def_property_readonly("num_contacts", &num_contacts,
                              "NDArray[uint32]: the number of contacts of each world, shape data.shape.");
    auto scene_model = py::reinterpret_borrow<py::class_<SceneModel>>(module.attr("SceneModel"));
    scene_model.def(
        "get_contact_query",
        [](const py::object& self, const py::object& data) {
            SceneModel& m = self.cast<SceneModel&>();
            const auto borrow = m.object_borrow().shared();
            // Checked once here, so a query object pairs a model only with data made for it.
            check_same_model(m, data::scene_data_arg(data, "data"));
            return PyContactQuery{self, data};
        },
        py::arg("data"), "get_contact_query(self, data)\n--\n\nA new ContactQuery of this model and data.");
}

}  // namespace rararerud_py::model
