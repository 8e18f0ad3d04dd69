/*
 * Exposes one link of a model to Python as a view holding the model object and a link index.
 * Static properties read the model's records directly, whereas the getters take a `SceneData` and
 * fill one row per selected world through the kernels. The setters follow one path: build a
 * `WriteCall`, turn the Python value into per-world rows, check these, then run a small write
 * function over the worlds. Relations such as joints, parent and children are looked up in the
 * view lists stored on the `SceneModel`, so they return the objects already kept there.
 */
#include "rararerud_py/model/link.hpp"

#include "rararerud_py/binding/element_view.hpp"
#include "rararerud_py/binding/override_values.hpp"
#include "rararerud_py/binding/view_call.hpp"
#include "rararerud_py/model/stepping.hpp"

#include <rararerud_hl/model/apparent.hpp>
#include <rararerud_per_world_kernels/link_inputs.hpp>
#include <rararerud_per_world_kernels/link_states.hpp>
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

// Adds nothing to the base, but being a type of its own lets pybind11 tell a link from other
// element views, which `link_index_arg` relies on.
struct PyLink : ElementView {};

// Returns a reference into the model's components, not a copy. It must not be kept beyond the life
// of the model that the view holds.
const rararerud_hl::model::link::ApparentLink& record_of(const PyLink& link) {
    const auto& apparent = link.scene_model().model().components().get<rararerud_hl::model::apparent::ApparentModel>();
    return vorrik_utils::check::at(apparent.links, link.index);
}

// Turns a model-wide index into the stored view object. An index past the end gives None instead
// of an exception, so relation properties still work when the list is empty.
py::object item_of(const py::list& views, std::size_t index) {
    // A kind whose views are not built reads as None.
    if (!views || index >= views.size()) return py::none();
    return views[index];
}

// Keeps the order and the number of indices, putting None where a view is absent. With five views,
// the indices {4, 5} give [view 4, None].
py::list items_of(const py::list& views, const std::vector<std::size_t>& indices) {
    py::list out;
    for (const std::size_t i : indices) out.append(item_of(views, i));
    return out;
}

// Expands the link's contiguous joint range into model-wide indices: first 4 and count 3 give 4,
// 5, 6. A link without a range gives an empty vector, which is why `num_joints` is then 0.
std::vector<std::size_t> joint_indices(const PyLink& link) {
    std::vector<std::size_t> out;
    if (const auto& range = record_of(link).joints) {
        for (std::size_t j = 0; j < range->count; ++j) out.push_back(range->first + j);
    }
    return out;
}

/// Model and data checked, the model shared for the call.
struct Call {
    Call(const PyLink& link, const py::object& data_obj)
        : model(link.scene_model()), data(data::scene_data_arg(data_obj, "data")) {
        // Runs before the caller builds a viewer or uses the link index on the data, since an
        // index has a meaning only within its own model.
        check_same_model(model, data);
    }
    // Both members are references, so a `Call` has to stay within the function whose Python
    // arguments own the two objects. The constructor takes no borrow; `link_record` and
    // `mass_record` each take a shared one afterwards.
    SceneModel& model;
    SceneData& data;
};

// Shared body of the pose and velocity getters; `record` selects both the quantity and the shape
// of a row.
py::array_t<float> link_record(const PyLink& link, const py::object& data_obj, k::LinkRecord record) {
    Call call(link, data_obj);
    const auto borrow = call.model.object_borrow().shared();
    const SceneTreeViewer viewer(call.model.model());
    const std::uint64_t index = link.index;
    // The trailing shape of the result. A rotation matrix gets two axes, so its nine floats read
    // as (*data.shape, 3, 3), while the other records get a single axis as wide as the record.
    const std::vector<std::size_t> item = record == k::LinkRecord::RotationMat
                                              ? std::vector<std::size_t>{3, 3}
                                              : std::vector<std::size_t>{k::record_width(record)};
    return arrays::build_ndarray(call.data, item, [&](const InstanceState& world, std::span<float> row) {
        // The kernel takes a list of links, so the single index is passed as a span of length one.
        // The span points at the local `index`, which therefore has to outlive the `build_ndarray`
        // call.
        k::write_link_records(record, viewer, std::span(&index, 1), world, row);
    });
}

py::array_t<float> mass_record(const PyLink& link, const py::object& data_obj, k::MassRecord record) {
    Call call(link, data_obj);
    const auto borrow = call.model.object_borrow().shared();
    const SceneTreeViewer viewer(call.model.model());
    // Left empty for the mass, which makes the result exactly data.shape with no trailing axis.
    // The centre of mass adds an axis of 3 and the inertia one of 6.
    std::vector<std::size_t> item;
    if (record == k::MassRecord::CenterOfMass) item = {3};
    if (record == k::MassRecord::Inertia) item = {6};
    return arrays::build_ndarray(call.data, item, [&](const InstanceState& world, std::span<float> row) {
        k::write_mass_record(record, viewer, link.index, world, row);
    });
}

/// Wrench rows: one per selected world (batched data takes no single row
/// for all worlds), every value finite, all checked before any world changes.
binding::PerWorldRows wrench_rows(const binding::WriteCall& call, const py::handle& value, const char* name) {
    const std::array<std::size_t, 1> item{3};
    binding::PerWorldRows rows = call.rows(value, name, item, binding::RowsForm::PerWorldOnly);
    // Values are checked here as well as the shape, so callers that convert all their rows before
    // `call.run` cannot stop halfway with some worlds already changed.
    rows.check_finite(name, call.data);
    return rows;
}

// Adds to the force gathered for the next step. `local` applies to force and point together, so
// the two cannot be given in different frames.
void add_external_force(const PyLink& link, const py::object& data_obj, const py::object& force,
                        const py::object& point, bool local) {
    const binding::WriteCall call(link.scene_model(), data_obj);
    const binding::PerWorldRows forces = wrench_rows(call, force, "force");
    // Stays empty when Python passes None, which is different from a point at the origin. A given
    // point goes through the same checks as the force, before any write, so a bad point also keeps
    // the force from being added.
    std::optional<binding::PerWorldRows> points;
    if (!point.is_none()) points.emplace(wrench_rows(call, point, "point"));
    const SceneTreeViewer viewer(call.model.model());
    const LinkView view = viewer.link(link.index);
    if (points) {
        call.run(
            [&](InstanceState& world, std::span<const float> f, std::span<const float> p) {
                k::add_link_force(viewer, view, world, f, p, local);
            },
            forces.part(), points->part());
    } else {
        // Without a point there is no second set of rows to hand out, so the write function takes
        // one row and passes `std::nullopt`, leaving the kernel to act through the centre of mass.
        call.run(
            [&](InstanceState& world, std::span<const float> f) {
                k::add_link_force(viewer, view, world, f, std::nullopt, local);
            },
            forces.part());
    }
}

// Follows the same order as `add_external_force`, but a torque has no point of application, so a
// single set of rows is enough.
void add_external_torque(const PyLink& link, const py::object& data_obj, const py::object& torque, bool local) {
    const binding::WriteCall call(link.scene_model(), data_obj);
    const binding::PerWorldRows torques = wrench_rows(call, torque, "torque");
    const SceneTreeViewer viewer(call.model.model());
    const LinkView view = viewer.link(link.index);
    call.run([&](InstanceState& world, std::span<const float> t) { k::add_link_torque(view, world, t, local); },
             torques.part());
}

// Names the link in the messages of the override checks. An unnamed link gives "link ''" because a
// missing name is replaced by an empty string.
std::string element_text(const PyLink& link) { return fmt::format("link '{}'", record_of(link).name.value_or("")); }

/// Writes one override per selected world with `apply(view, world, row)`,
/// once every row passed `rule`.
template <class Apply>
void set_override(const PyLink& link, const py::object& data_obj, const py::object& value, const char* name,
                  std::span<const std::size_t> item, binding::ValueRule rule, const Apply& apply) {
    // The order matters: rows are shaped and checked before the viewer is built and `call.run`
    // starts writing. Unlike `wrench_rows`, this call to `rows` does not ask for `PerWorldOnly`,
    // so one value can serve all selected worlds.
    const binding::WriteCall call(link.scene_model(), data_obj);
    const binding::PerWorldRows rows = call.rows(value, name, item);
    binding::check_override_rows(rows, call.data, name, element_text(link), rule);
    const SceneTreeViewer viewer(call.model.model());
    const LinkView view = viewer.link(link.index);
    call.run([&](InstanceState& world, std::span<const float> row) { apply(view, world, row); }, rows.part());
}

void set_mass(const PyLink& link, const py::object& data, const py::object& mass) {
    // The empty item shape means a plain number per world, so each row holds one float and `m[0]`
    // is the whole of it.
    set_override(link, data, mass, "mass", {}, binding::ValueRule::FinitePositive,
                 [](const LinkView& v, InstanceState& w, std::span<const float> m) { v.override_mass(w, m[0]); });
}

void set_center_of_mass(const PyLink& link, const py::object& data, const py::object& center) {
    const std::array<std::size_t, 1> item{3};
    set_override(link, data, center, "center_of_mass", item, binding::ValueRule::Finite,
                 [](const LinkView& v, InstanceState& w, std::span<const float> c) {
                     v.override_center_of_mass(w, Eigen::Vector3f(c[0], c[1], c[2]));
                 });
}

void set_inertia(const PyLink& link, const py::object& data, const py::object& inertia) {
    const std::array<std::size_t, 1> item{6};
    // The rule asks only for finite components, not positive ones, because the off-diagonal terms
    // of a valid inertia tensor may be negative. Conditions on the principal moments concern the
    // tensor as a whole and cannot be tested one component at a time.
    set_override(link, data, inertia, "inertia", item, binding::ValueRule::Finite,
                 [](const LinkView& v, InstanceState& w, std::span<const float> t) {
                     // `override_inertia` is given a fixed array of six, so the row is copied
                     // without changing its order: Ixx, Iyy, Izz, Ixy, Ixz, Iyz.
                     std::array<float, 6> tensor{};
                     std::copy_n(t.begin(), 6, tensor.begin());
                     v.override_inertia(w, tensor);
                 });
}

// Takes two independent arguments, each either one row for all worlds or one row per world, so
// shared axes can be combined with different moments and the other way round. Moments must be
// positive, whereas quaternion components may have either sign and need only be finite.
void set_principal_inertia(const PyLink& link, const py::object& data_obj, const py::object& moments_obj,
                           const py::object& axes_obj) {
    const binding::WriteCall call(link.scene_model(), data_obj);
    const std::array<std::size_t, 1> moments_item{3}, axes_item{4};
    const binding::PerWorldRows moments = call.rows(moments_obj, "principal_moments", moments_item);
    const binding::PerWorldRows axes = call.rows(axes_obj, "principal_axes", axes_item);
    binding::check_override_rows(moments, call.data, "principal_moments", element_text(link), binding::ValueRule::FinitePositive);
    binding::check_override_rows(axes, call.data, "principal_axes", element_text(link), binding::ValueRule::Finite);
    // One set of axes for all worlds is checked once; bad axes write nothing.
    std::array<float, 4> shared_axes{};
    if (axes.broadcast()) {
        const auto q = k::principal_rotation(axes.values().first<4>());
        // Returns without an exception and before `call.run`, so the moments are not written
        // either. With axes given per world the same test is made inside the loop and skips just
        // the world concerned.
        if (!q) return;
        // Stored in the order x, y, z, w, the same as the Python argument, because the loop below
        // reads this row again through `principal_rotation`.
        shared_axes = {q->x(), q->y(), q->z(), q->w()};
    }
    // For shared axes the rows point at the one normalised quaternion: the length still matches
    // the selected worlds, and the step of 0 keeps each world on the same four floats.
    // `shared_axes` is a local array that these rows refer to, so it must live until `call.run`
    // has returned.
    const binding::RowsPart axis_rows =
        axes.broadcast() ? binding::RowsPart(shared_axes.data(), axes.part().len(), 4, 0) : axes.part();
    const SceneTreeViewer viewer(call.model.model());
    const LinkView view = viewer.link(link.index);
    call.run(
        [&](InstanceState& world, std::span<const float> m, std::span<const float> a) {
            // Repeated for each world because rows given per world have not been through it yet.
            // Moments and axes are written in one call or not at all, so a world never gets new
            // moments with its old axes.
            const auto q = k::principal_rotation(a.first<4>());
            if (q) view.override_principal_inertia(world, Eigen::Vector3f(m[0], m[1], m[2]), *q);
        },
        moments.part(), axis_rows);
}

void make_links(const py::object& self, SceneModel& model) {
    const auto& apparent = model.model().components().get<rararerud_hl::model::apparent::ApparentModel>();
    // Appends in link order, so the position in `model.links` equals the link index. `item_of` and
    // `link_of` depend on that, and a skipped or reordered entry would make parents and children
    // point at the wrong links.
    for (std::size_t i = 0; i < apparent.links.size(); ++i) model.links.append(py::cast(PyLink{{self, i}}));
}

// One row of the table from which the per-world getters are registered. A new record kind needs an
// entry here and a row shape that `link_record` can give it.
struct Getter {
    const char* name;
    k::LinkRecord record;
    const char* doc;
};

constexpr Getter kGetters[] = {
    {"get_pose", k::LinkRecord::Pose,
     "get_pose(self, data)\n--\n\nWorld pose [x, y, z, qx, qy, qz, qw] of the link, shape (*data.shape, 7)."},
    {"get_position", k::LinkRecord::Position,
     "get_position(self, data)\n--\n\nWorld position [x, y, z] of the link origin, shape (*data.shape, 3)."},
    {"get_rotation", k::LinkRecord::Rotation,
     "get_rotation(self, data)\n--\n\nWorld rotation quaternion [qx, qy, qz, qw], shape (*data.shape, 4)."},
    {"get_rotation_mat", k::LinkRecord::RotationMat,
     "get_rotation_mat(self, data)\n--\n\nWorld rotation matrix R (link axes to world axes), shape "
     "(*data.shape, 3, 3)."},
    {"get_linear_velocity", k::LinkRecord::LinearVel,
     "get_linear_velocity(self, data)\n--\n\nWorld linear velocity of the link origin, shape (*data.shape, 3); zero "
     "for a mocap link."},
    {"get_angular_velocity", k::LinkRecord::AngularVel,
     "get_angular_velocity(self, data)\n--\n\nWorld angular velocity, shape (*data.shape, 3); zero for a mocap "
     "link."},
};

}  // namespace

// Turns a Python argument into a link index for `model`. None also fails the type test and raises
// the TypeError, so a caller that accepts None has to handle it before calling this.
std::size_t link_index_arg(const py::handle& value, const py::object& model, const char* name) {
    if (!py::isinstance<PyLink>(value)) {
        throw py::type_error(fmt::format("argument '{}': expected Link or None, got {}", name,
                                         py::str(py::type::handle_of(value)).cast<std::string>()));
    }
    const PyLink& link = value.cast<const PyLink&>();
    // Compares object identity, not content. An index from another model could be in range here
    // and would silently select an unrelated link.
    if (!link.model.is(model)) throw py::value_error(fmt::format("argument '{}': the link belongs to another model", name));
    return link.index;
}

py::object link_of(const py::object& model, std::optional<std::size_t> index) {
    // No index gives None, and `item_of` also gives None for an index without a view, so the two
    // cases look the same to the caller.
    if (!index) return py::none();
    return item_of(model.cast<SceneModel&>().links, *index);
}

void register_link(py::module_& module) {
    py::options options;
    // The docstrings below write their own signature followed by "--", the form from which Python
    // reads a text signature. A generated line in front of it would spoil that.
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
                // `index` counts within this link, not within the model. For a link with joints 4,
                // 5 and 6, index 1 returns the model's joint 5 and index 3 returns None. A
                // negative number does not convert to the unsigned parameter and raises a
                // TypeError.
                if (index >= joints.size()) return py::none();
                return item_of(l.scene_model().joints, joints[index]);
            },
            py::arg("index"),
            "get_joint(self, index)\n--\n\nGet the joint at the specified index if the link has multiple joints.")
        .def_property_readonly(
            "geoms", [](const PyLink& l) { return items_of(l.scene_model().geoms, record_of(l).geoms); },
            "List[Geom]: the geometries attached to the link.")
        .def_property_readonly(
            "body", [](const PyLink& l) { return item_of(l.scene_model().bodies, record_of(l).body); },
            "Body: the body the link belongs to.")
        .def_property_readonly(
            "parent",
            [](const PyLink& l) -> py::object {
                // An empty value marks a root link. It has to be tested before the dereference in
                // the next line.
                const auto parent = record_of(l).parent;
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
                // Components are picked by name, so the scalar part w comes last whatever the
                // storage order of the quaternion. This matches the layout documented for
                // `get_pose`.
                const std::array<float, 7> pose{t.x(), t.y(), t.z(), q.x(), q.y(), q.z(), q.w()};
                return float_array(pose);
            },
            "NDArray[float]: the initial pose [x, y, z, qx, qy, qz, qw] relative to the parent link or the world.")
        .def_property_readonly(
            "mass",
            [](const PyLink& l) {
                const SceneTreeViewer viewer(l.scene_model().model());
                // The inertias sit in a component separate from the link records but are read with
                // the same link index. No world is involved, so the value stays the same after
                // `set_mass_override`.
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
                // Held in a local vector so that the span points at three floats that stay alive
                // until `float_array` has returned.
                const Eigen::Vector3f c = vorrik_utils::check::at(inertias.inertias, l.index).center_of_mass();
                return float_array(std::span<const float>(c.data(), 3));
            },
            "NDArray[float]: the model's centre of mass in the link frame.");
    for (const Getter& getter : kGetters) {
        // Captured by value, so the registered function keeps its own record kind and does not
        // refer back to the table entry. The string from `last_step_doc` is a temporary that lives
        // until `def` returns, which is enough because pybind11 copies docstrings.
        const k::LinkRecord record = getter.record;
        cls.def(
            getter.name, [record](const PyLink& l, const py::object& data) { return link_record(l, data, record); },
            py::arg("data"), last_step_doc(getter.doc).c_str());
    }
    cls.def("add_external_force", &add_external_force, py::arg("data"), py::arg("force"),
            py::arg("point") = py::none(), py::arg("local") = true,
            R"(add_external_force(self, data, force, point=None, local=True)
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
    // A separate table because these getters go through `mass_record` and pass their docstrings on
    // unchanged, without `last_step_doc`. The array is local to this function, so the loop copies
    // `record` before the lambda captures it; a captured reference would dangle once registration
    // ends.
    const struct {
        const char* name;
        k::MassRecord record;
        const char* doc;
    } mass_getters[] = {
        {"get_mass_override", k::MassRecord::Mass,
         "get_mass_override(self, data)\n--\n\nThe mass in effect in each selected world, shape data.shape."},
        {"get_center_of_mass_override", k::MassRecord::CenterOfMass,
         "get_center_of_mass_override(self, data)\n--\n\nThe centre of mass in effect, link frame, shape "
         "(*data.shape, 3)."},
        {"get_inertia_override", k::MassRecord::Inertia,
         "get_inertia_override(self, data)\n--\n\nThe inertia tensor in effect about the centre of mass, link axes, "
         "[Ixx, Iyy, Izz, Ixy, Ixz, Iyz], shape (*data.shape, 6)."},
    };
    for (const auto& getter : mass_getters) {
        const k::MassRecord record = getter.record;
        cls.def(
            getter.name, [record](const PyLink& l, const py::object& data) { return mass_record(l, data, record); },
            py::arg("data"), getter.doc);
    }
    cls.def("set_mass_override", &set_mass, py::arg("data"), py::arg("mass"), R"(set_mass_override(self, data, mass)
--

Give the link its own mass in the selected worlds: one value for all, or one per world.

A mass that is not positive and finite is ignored in its world, as is any override of a mocap link or of a link fixed
to the world.
)");
    cls.def("set_center_of_mass_override", &set_center_of_mass, py::arg("data"), py::arg("center_of_mass"),
            R"(set_center_of_mass_override(self, data, center_of_mass)
--

Move the link's centre of mass (link frame) in the selected worlds: shape (3,) for all, or (*data.shape, 3).

A centre with a non-finite component is ignored in its world, as is any override of a mocap link or of a link fixed
to the world. The inertia about the centre of mass is kept.
)");
    cls.def("set_inertia_override", &set_inertia, py::arg("data"), py::arg("inertia"),
            R"(set_inertia_override(self, data, inertia)
--

Give the link its own inertia tensor about its centre of mass, link axes, [Ixx, Iyy, Izz, Ixy, Ixz, Iyz]: shape (6,)
for all selected worlds, or (*data.shape, 6).

A tensor is ignored in its world when a value is not finite, a principal moment is not positive, or one principal
moment exceeds the sum of the other two by more than 2^-16 times the largest component.
)");
    cls.def("set_principal_inertia_override", &set_principal_inertia, py::arg("data"), py::arg("principal_moments"),
            py::arg("principal_axes"), R"(set_principal_inertia_override(self, data, principal_moments, principal_axes)
--

Write the inertia as R · diag(principal_moments) · Rᵀ, R the rotation of the quaternion principal_axes [x, y, z, w]
(normalised here), through set_inertia_override. Each argument is one row for all worlds or one row per world.

A world gets neither when its moments are not positive and finite or break the triangle rule, or when its axes hold
a non-finite value or have a squared norm below 1e-12.
)");
    cls.def("add_external_torque", &add_external_torque, py::arg("data"), py::arg("torque"), py::arg("local") = true,
            R"(add_external_torque(self, data, torque, local=True)
--

Add a torque for the next step in every selected world.

Args:
    data: the scene data.
    torque: shape (*data.shape, 3), one row per selected world.
    local: Whether the torque is in local coordinates (the link frame). Defaults to True.

Torques add up until the step consumes them. Mocap links ignore torques.
)");
    add_view_list(module, "links", &SceneModel::links, "list[Link]: the link views, in link order.");
    // The function is handed over here, not called: no views exist until it is run with a wrapped
    // model, and before that `links` has nothing to return.
    add_view_maker(&make_links);
}

}  // namespace rararerud_py::model
