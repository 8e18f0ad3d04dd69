/*
 * Binds the links of a scene model to Python as light views that hold a model and an index and
 * look their values up when asked. Properties read the model's components; pose and velocity
 * getters also take a SceneData, borrow the model shared and fill one row per selected world in a
 * parallel loop. Force and torque calls go the other way: they borrow the data exclusively, check
 * the input rows, open the writer, borrow the model and then add to each world. Registration
 * installs the class and a maker that fills the model's link list, which parent and children read
 * by index.
 */
#include "model/link.hpp"

#include "model/element_view.hpp"
#include "model/stepping.hpp"

#include <rararerud_hl/model/apparent.hpp>
#include <rararerud_py_kernels/link_inputs.hpp>
#include <rararerud_py_kernels/link_states.hpp>
#include <vorrik_utils/check.hpp>

#include <fmt/format.h>
#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <array>
#include <cmath>
#include <optional>
#include <vector>

namespace py = pybind11;

namespace rararerud_py::model {
namespace {

namespace k = kernels;
using data::InstanceState;
using data::SceneData;
using rararerud_hl::model::viewer::LinkView;
using rararerud_hl::model::viewer::SceneTreeViewer;

// Adds no state to the base view; a type of its own lets pybind11 bind it as a separate Python
// class.
struct PyLink : ElementView {};

// Looks the record up through the model on each call instead of caching a pointer in the view. The
// result is a reference into the model's component, so use it only while the model is alive. The
// index goes through the checked accessor.
const rararerud_hl::model::link::ApparentLink& record_of(const PyLink& link) {
    const auto& apparent = link.scene_model().model().components().get<rararerud_hl::model::apparent::ApparentModel>();
    return vorrik_utils::check::at(apparent.links, link.index);
}

// Turns an element index into its Python view by position, so a view list has to be in index
// order. A null list and an index past the end both give None rather than an error.
py::object item_of(const py::list& views, std::size_t index) {
    // A kind whose views are not built reads as None.
    if (!views || index >= views.size()) return py::none();
    return views[index];
}

// Keeps the order and the length of `indices`: an index without a view leaves a None in its place,
// so positions still match the index list.
py::list items_of(const py::list& views, const std::vector<std::size_t>& indices) {
    py::list out;
    for (const std::size_t i : indices) out.append(item_of(views, i));
    return out;
}

// Expands the record's first and count into explicit model-wide indices: first 4 and count 3 give
// 4, 5, 6. A link without a joint range gives an empty list, which makes `num_joints` 0.
std::vector<std::size_t> joint_indices(const PyLink& link) {
    std::vector<std::size_t> out;
    if (const auto& range = record_of(link).joints) {
        for (std::size_t j = 0; j < range->count; ++j) out.push_back(range->first + j);
    }
    return out;
}

// Copies the values into a new one-dimensional array, so the caller can change it without touching
// the model.
py::array_t<float> floats(std::initializer_list<float> values) {
    py::array_t<float> array(static_cast<py::ssize_t>(values.size()));
    std::copy(values.begin(), values.end(), array.mutable_data());
    return array;
}

/// Model and data checked, the model shared for the call.
struct Call {
    // The data argument is converted first and then matched against the link's model, so a link
    // index is not applied to the worlds of a different model. Both members are references: a Call
    // must not outlive the Python objects it was made from.
    Call(const PyLink& link, const py::object& data_obj)
        : model(link.scene_model()), data(data::scene_data_arg(data_obj, "data")) {
        check_same_model(model, data);
    }
    SceneModel& model;
    SceneData& data;
};

// Serves all getters in the table below; `record` alone picks the quantity and the item shape. The
// shared model borrow is taken before the viewer is built and lasts until the array is filled.
py::array_t<float> link_record(const PyLink& link, const py::object& data_obj, k::LinkRecord record) {
    Call call(link, data_obj);
    const auto borrow = call.model.object_borrow().shared();
    const SceneTreeViewer viewer(call.model.model());
    // The kernel takes a span of link indices. A named local gives that span of one something to
    // point at for the whole loop.
    const std::uint64_t index = link.index;
    // The matrix is the one record with a two-dimensional item. Four batched worlds give shape (4,
    // 3, 3), with nine floats in each world's row, while a pose gives (4, 7).
    const std::vector<std::size_t> item = record == k::LinkRecord::RotationMat
                                              ? std::vector<std::size_t>{3, 3}
                                              : std::vector<std::size_t>{k::record_width(record)};
    return arrays::build_ndarray(call.data, item, [&](const InstanceState& world, std::span<float> row) {
        k::write_link_records(record, viewer, std::span(&index, 1), world, row);
    });
}

py::array_t<float> mass_record(const PyLink& link, const py::object& data_obj, k::MassRecord record) {
    Call call(link, data_obj);
    const auto borrow = call.model.object_borrow().shared();
    const SceneTreeViewer viewer(call.model.model());
    std::vector<std::size_t> item;
    if (record == k::MassRecord::CenterOfMass) item = {3};
    if (record == k::MassRecord::Inertia) item = {6};
    return arrays::build_ndarray(call.data, item, [&](const InstanceState& world, std::span<float> row) {
        k::write_mass_record(record, viewer, link.index, world, row);
    });
}

/// Wrench rows: one per selected world (batched data takes no single row
/// for all worlds), every value finite, all checked before any world changes.
arrays::RowsInput wrench_rows(const py::handle& value, const char* name, const SceneData& data) {
    const std::array<std::size_t, 1> item{3};
    arrays::RowsInput rows = arrays::rows_input(value, name, data, item, false);
    // A single row of three passes the shape check as a broadcast. That is accepted for one
    // unbatched world, but batched data must get its rows spelled out: shape (3,) is refused there
    // even when the batch holds one world.
    if (rows.layout == arrays::ArrayLayout::Broadcast && arrays::batch_of(data)) {
        const std::array<std::size_t, 1> got{3};
        throw py::value_error(fmt::format("Invalid array shape: {}. Expected shape: [N, {}].", arrays::shape_text(got),
                                          arrays::shape_text(item)));
    }
    for (std::size_t i = 0; i < rows.floats.size(); ++i) {
        // The floats are flat, three to a world, so i / 3 names the row: a NaN at flat index 7 is
        // reported for world row 2.
        if (!std::isfinite(rows.floats[i])) {
            throw py::value_error(fmt::format("{} of world row {} is not finite", name, i / 3));
        }
    }
    return rows;
}

// Both inputs are converted and checked before the writer is opened, so a bad point cannot leave a
// force half applied. The exclusive borrow comes first and covers the checks as well as the
// writes.
void add_external_force(const PyLink& link, const py::object& data_obj, const py::object& force,
                        const py::object& point, bool local) {
    Call call(link, data_obj);
    const auto object_borrow = call.data.object_borrow().exclusive();
    const arrays::RowsInput forces = wrench_rows(force, "force", call.data);
    // Stays empty when Python passes None, which is different from a point at the origin: the
    // origin is a real place to push and can produce a torque.
    std::optional<arrays::RowsInput> points;
    if (!point.is_none()) points.emplace(wrench_rows(point, "point", call.data));
    const data::Writer writer = call.data.write();
    const auto model_borrow = call.model.object_borrow().shared();
    const SceneTreeViewer viewer(call.model.model());
    const LinkView view = viewer.link(link.index);
    // The chunks view `forces.floats` without owning it, so `forces` has to outlive the loop.
    // Twelve floats make four rows, one for each of four selected worlds.
    const auto force_rows = parallel::chunked_slice(forces.floats, 3);
    if (points) {
        // The loop hands the kernel one argument per part, so the case with points needs its own
        // call with one more part and a kernel with one more parameter.
        parallel::parallel_for(
            [&](InstanceState& world, std::span<const float> f, std::span<const float> p) {
                k::add_link_force(viewer, view, world, f, p, local);
            },
            writer.view, force_rows, parallel::chunked_slice(points->floats, 3));
    } else {
        // Without points the kernel gets nullopt in every world and applies the force through the
        // centre of mass.
        parallel::parallel_for(
            [&](InstanceState& world, std::span<const float> f) {
                k::add_link_force(viewer, view, world, f, std::nullopt, local);
            },
            writer.view, force_rows);
    }
}

// Follows the same order as the force call: exclusive data borrow, row checks, writer, then model
// borrow. A torque has no point of application, so there is one row input and a single loop.
void add_external_torque(const PyLink& link, const py::object& data_obj, const py::object& torque, bool local) {
    Call call(link, data_obj);
    const auto object_borrow = call.data.object_borrow().exclusive();
    const arrays::RowsInput torques = wrench_rows(torque, "torque", call.data);
    const data::Writer writer = call.data.write();
    const auto model_borrow = call.model.object_borrow().shared();
    const SceneTreeViewer viewer(call.model.model());
    const LinkView view = viewer.link(link.index);
    parallel::parallel_for(
        [&](InstanceState& world, std::span<const float> t) { k::add_link_torque(view, world, t, local); },
        writer.view, parallel::chunked_slice(torques.floats, 3));
}

// Appends one view per link in index order, so list position equals link index; `item_of` depends
// on this for `parent` and `children`. Each view holds `self` while the model holds the list, a
// reference cycle that needs the garbage collector to see both sides.
void make_links(const py::object& self, SceneModel& model) {
    const auto& apparent = model.model().components().get<rararerud_hl::model::apparent::ApparentModel>();
    for (std::size_t i = 0; i < apparent.links.size(); ++i) model.links.append(py::cast(PyLink{{self, i}}));
}

// One row of the getter table: the Python method name, the record it reads and its docstring.
struct Getter {
    const char* name;
    k::LinkRecord record;
    const char* doc;
};

// A new getter needs only a row here, provided the kernel knows its record. Each docstring opens
// with the method's name, its parameters and a "--" line, the form from which the interpreter
// takes a text signature.
constexpr Getter kGetters[] = {
    {"get_pose", k::LinkRecord::Pose,
     "get_pose($self, data)\n--\n\nWorld pose [x, y, z, qx, qy, qz, qw] of the link, shape (*data.shape, 7)."},
    {"get_position", k::LinkRecord::Position,
     "get_position($self, data)\n--\n\nWorld position [x, y, z] of the link origin, shape (*data.shape, 3)."},
    {"get_rotation", k::LinkRecord::Rotation,
     "get_rotation($self, data)\n--\n\nWorld rotation quaternion [qx, qy, qz, qw], shape (*data.shape, 4)."},
    {"get_rotation_mat", k::LinkRecord::RotationMat,
     "get_rotation_mat($self, data)\n--\n\nWorld rotation matrix R (link axes to world axes), shape "
     "(*data.shape, 3, 3)."},
    {"get_linear_velocity", k::LinkRecord::LinearVel,
     "get_linear_velocity($self, data)\n--\n\nWorld linear velocity of the link origin, shape (*data.shape, 3); zero "
     "for a mocap link."},
    {"get_angular_velocity", k::LinkRecord::AngularVel,
     "get_angular_velocity($self, data)\n--\n\nWorld angular velocity, shape (*data.shape, 3); zero for a mocap "
     "link."},
};

}  // namespace

// Needs `SceneModel` to be in the module already, because the last step fetches that class by name
// to add `links` to it.
void register_link(py::module_& module) {
    py::options options;
    // pybind11 would otherwise put its own signature line in front, and the interpreter finds a
    // text signature only at the start of the docstring. The setting lasts as long as `options`
    // lives, here to the end of the function.
    options.disable_function_signatures();
    auto cls = view_class<PyLink>(module, "Link", R"(The Link object represents a kinematic link in the scene.

It gives access to the link's name, index, joint indices, number of joints and joints.
)");
    cls.def_property_readonly(
           "name", [](const PyLink& l) { return record_of(l).name; }, "Optional[str]: the link's name.")
        .def_property_readonly("joint_indices", &joint_indices, "List[int]: the indices of the link's joints.")
        .def_property_readonly(
            "num_joints", [](const PyLink& l) { return joint_indices(l).size(); }, "int: the number of joints.")
        .def_property_readonly(
            "joints", [](const PyLink& l) { return items_of(l.scene_model().joints, joint_indices(l)); },
            "List[Joint]: the link's joints.")
        .def(
            "get_joint",
            [](const PyLink& l, std::size_t index) -> py::object {
                const std::vector<std::size_t> joints = joint_indices(l);
                // `index` counts within this link, not within the model: with joints 4, 5, 6,
                // index 1 gives joint 5 and index 3 gives None.
                if (index >= joints.size()) return py::none();
                return item_of(l.scene_model().joints, joints[index]);
            },
            py::arg("index"),
            "get_joint($self, index)\n--\n\nGet the joint at the specified index if the link has multiple joints.")
        .def_property_readonly(
            "geoms", [](const PyLink& l) { return items_of(l.scene_model().geoms, record_of(l).geoms); },
            "List[Geom]: the geometries attached to the link.")
        .def_property_readonly(
            "body", [](const PyLink& l) { return item_of(l.scene_model().bodies, record_of(l).body); },
            "Body: the body the link belongs to.")
        .def_property_readonly(
            "parent",
            [](const PyLink& l) -> py::object {
                const auto parent = record_of(l).parent;
                // Tests whether a parent is present, not its value, so a parent with index 0 is
                // still found.
                return parent ? item_of(l.scene_model().links, *parent) : py::none();
            },
            "Optional[Link]: the parent link, None for a root link.")
        .def_property_readonly(
            "children", [](const PyLink& l) { return items_of(l.scene_model().links, record_of(l).children); },
            "List[Link]: the direct children.")
        .def_property_readonly(
            "local_pose",
            [](const PyLink& l) {
                const auto& r = record_of(l);
                const auto& t = r.local_translation;
                const auto& q = r.local_rotation;
                // The quaternion is written with w last: a link at (1, 0, 2) with no rotation
                // gives [1, 0, 2, 0, 0, 0, 1].
                return floats({t.x(), t.y(), t.z(), q.x(), q.y(), q.z(), q.w()});
            },
            "NDArray[float]: the initial pose [x, y, z, qx, qy, qz, qw] relative to the parent link or the world.")
        .def_property_readonly(
            "mass",
            [](const PyLink& l) {
                const SceneTreeViewer viewer(l.scene_model().model());
                return vorrik_utils::check::at(
                           viewer.model().components().get<rararerud_hl::model::link::ApparentLinkInertias>().inertias,
                           l.index)
                    .mass;
            },
            "float: the link's mass in the model (not a per-world override).")
        .def_property_readonly(
            "center_of_mass",
            [](const PyLink& l) {
                const auto& inertias =
                    l.scene_model().model().components().get<rararerud_hl::model::link::ApparentLinkInertias>();
                // Naming the vector type makes `c` own its three floats, whatever kind of Eigen
                // value the call returns.
                const Eigen::Vector3f c = vorrik_utils::check::at(inertias.inertias, l.index).center_of_mass();
                return floats({c.x(), c.y(), c.z()});
            },
            "NDArray[float]: the model's centre of mass in the link frame.");
    for (const Getter& getter : kGetters) {
        const k::LinkRecord record = getter.record;
        // `record` is captured by value because the bound method is called long after this loop
        // has ended.
        cls.def(
            getter.name, [record](const PyLink& l, const py::object& data) { return link_record(l, data, record); },
            py::arg("data"), getter.doc);
    }
    cls.def("add_external_force", &add_external_force, py::arg("data"), py::arg("force"),
            py::arg("point") = py::none(), py::arg("local") = true,
            R"(add_external_force($self, data, force, point=None, local=True)
--

Add a force for the next step in every selected world.

Args:
    data: the scene data.
    force: shape (*data.shape, 3), one row per selected world.
    point: where the force acts, shape (*data.shape, 3). Without a point the force acts through the link's centre of
        mass (this world's own when overridden) and turns nothing.
    local: Whether the force and point are in local coordinates (the link frame); otherwise both are in world
        coordinates. Defaults to True.

Forces add up until the step consumes them. Mocap links ignore forces.

Raises:
    ValueError: a wrongly shaped or non-finite force or point; nothing is written.
)");
    cls.def("add_external_torque", &add_external_torque, py::arg("data"), py::arg("torque"), py::arg("local") = true,
            R"(add_external_torque($self, data, torque, local=True)
--

Add a torque for the next step in every selected world.

Args:
    data: the scene data.
    torque: shape (*data.shape, 3), one row per selected world.
    local: Whether the torque is in local coordinates (the link frame). Defaults to True.

Torques add up until the step consumes them. Mocap links ignore torques.
)");
    // The property returns another reference to the model's own list, not a copy.
    module.attr("SceneModel").cast<py::class_<SceneModel>>().def_property_readonly(
        "links", [](const SceneModel& m) { return m.links; }, "list[Link]: the model's links in index order.");
    // Only records the maker; the views themselves are made later, when a model is created.
    add_view_maker(&make_links);
}

}  // namespace rararerud_py::model
