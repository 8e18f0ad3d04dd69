/*
 * Gives Python a view of one rigid body, held as a model reference and a body index, and looks
 * everything else up when a getter is called. Reads go through `with_body`, which keeps a shared
 * borrow of the model while a callback works on the body's record. The setters borrow the scene
 * data exclusively first, then the model, check the rows, and only then open a writer and fill the
 * worlds in parallel. Link, joint, actuator and DOF numbers are model-wide, so a body-local index
 * has to be shifted by the body's first index before use.
 */
#include "rararerud_py/model/body.hpp"

#include "rararerud_py/binding/ctrl_rows.hpp"
#include "rararerud_py/binding/dof_rows.hpp"
#include "rararerud_py/binding/element_view.hpp"
#include "rararerud_py/binding/per_world_rows.hpp"
#include "rararerud_py/model/mocap.hpp"
#include "rararerud_py/model/stepping.hpp"

#include <rararerud_actuator/body_map.hpp>
#include <rararerud_actuator/low/data.hpp>
#include <rararerud_core/data/kinematics.hpp>
#include <rararerud_hl/model/views.hpp>
#include <rararerud_per_world_kernels/link_states.hpp>
#include <vorrik_utils/check.hpp>

#include <fmt/format.h>
#include <pybind11/numpy.h>

#include <array>
#include <optional>
#include <vector>

namespace py = pybind11;

namespace rararerud_py::model {
namespace {

using rararerud_hl::model::apparent::ApparentBody;
using rararerud_hl::model::apparent::ApparentModel;
using rararerud_hl::model::apparent::BodyKind;
using rararerud_hl::model::views::BodyView;
using rararerud_hl::model::views::IndexSpan;
using rararerud_hl::model::viewer::SceneTreeViewer;

// Adds no state to `ElementView`: a body is the model object plus an index, so copies of a view
// refer to the same body. The separate type is what lets pybind11 register `Body` as a class of
// its own.
struct PyBody : ElementView {};

// The reference points into the model's components, so it must not outlive the model.
const ApparentModel& apparent(const SceneModel& m) { return m.model().components().get<ApparentModel>(); }
const ApparentBody& record(const SceneModel& m, std::size_t index) {
    // The checked `at` makes an index past the body list fail here instead of reading beyond its
    // end.
    return vorrik_utils::check::at(apparent(m).bodies, index);
}

/// Runs `f(model, body record)` under a shared borrow of the model.
template <class F>
auto with_body(const PyBody& view, const F& f) {
    SceneModel& m = view.scene_model();
    // The borrow must be taken before `record` reads the body list and must last until `f`
    // returns, because `f` works on references into the model. The plain `auto` return type hands
    // the result back by value, so a callback should return copies or Python objects, not pointers
    // into the model.
    const auto borrow = m.object_borrow().shared();
    return f(m, record(m, view.index));
}

// All three conditions count: a fixed body flagged as mocap but carrying a joint does not qualify,
// nor does a floating one. The `is_mocap` and `mocap` properties share this test, so they agree on
// which bodies qualify.
bool is_mocap(const ApparentBody& body) { return body.kind == BodyKind::Fixed && body.mocap && body.joints.count == 0; }

/// The body's actuator indices, in actuator order; empty without an entry.
std::span<const std::uint64_t> actuator_indices(const SceneModel& m, std::size_t body) {
    // The map keeps one flat index list, and a body's entry is a (first, count) pair into it: an
    // entry of (4, 2) yields `indices[4]` and `indices[5]`. The span points into the model's
    // component, so callers use it inside `with_body` and do not keep it.
    const auto& map = m.model().components().get<rararerud_actuator::body_map::Body2Actuators>();
    const auto found = map.body_ranges.find(body);
    if (found == map.body_ranges.end()) return {};
    return std::span<const std::uint64_t>(map.indices).subspan(found->second.first, found->second.second);
}

// Returns (first, count) into the model-wide position or velocity array. The two arrays need
// separate spans, since a quaternion takes four position entries and offsets in one array need not
// match the other. Never reuse a position span for velocities.
IndexSpan dof_span(const SceneModel& m, std::size_t body, bool velocities, bool include_floating_base) {
    const SceneTreeViewer viewer(m.model());
    const BodyView view(viewer, body);
    if (include_floating_base) return velocities ? view.dof_vel_indices() : view.dof_pos_indices();
    return velocities ? view.joint_dof_vel_indices() : view.joint_dof_pos_indices();
}

// Collects the existing view objects in a new list, so changing the result leaves the model's own
// list alone. The range is cut at the end of `views`: first 3 and count 4 over five views gives
// views 3 and 4.
py::list views_at(const py::list& views, std::size_t first, std::size_t count) {
    py::list picked;
    for (std::size_t i = first; i < first + count && i < views.size(); ++i) picked.append(views[i]);
    return picked;
}

/// A body-local lookup among `views` at [first, first + count): a name must
/// name an element of this body.
py::object local_lookup(const PyBody& view, const py::handle arg, const py::list SceneModel::*views,
                        std::size_t (*first)(const ApparentBody&), std::size_t (*count)(const ApparentBody&),
                        const std::unordered_map<std::string, std::size_t> ApparentModel::*names) {
    // The `first` and `count` functions pick the body's range for one element type, which lets
    // links, joints and geometries share this code. With first 5 and count 3, a name stored as 6
    // is accepted, a name stored as 8 gives None, and local index 2 becomes global index 7.
    return with_body(view, [&](SceneModel& m, const ApparentBody& body) -> py::object {
        std::optional<std::size_t> global;
        if (py::isinstance<py::str>(arg)) {
            const auto& table = apparent(m).*names;
            const auto found = table.find(arg.cast<std::string>());
            if (found != table.end() && found->second >= first(body) && found->second < first(body) + count(body)) {
                global = found->second;
            }
        } else {
            // Strings were handled above, so the name resolver given to `key_index` is a stub that
            // finds nothing. A local index equal to the count or larger leaves `global` empty,
            // which keeps it from reaching the next body's elements.
            const auto local = key_index(m, arg, [](const SceneModel&, const std::string&) { return std::nullopt; });
            if (local && *local < count(body)) global = first(body) + *local;
        }
        const py::list& list = m.*views;
        // Covers a failed lookup as well as an index beyond the view list; both give None rather
        // than an exception.
        if (!global || *global >= list.size()) return py::none();
        return list[*global];
    });
}

/// A record of the base link (pose or rotation matrix), or the part of it from `first` on that `item` holds.
py::array_t<float> base_link_record(const PyBody& view, const py::object& data_obj, kernels::LinkRecord record,
                                    std::size_t first, std::span<const std::size_t> item) {
    data::SceneData& data = data::scene_data_arg(data_obj, "data");
    return with_body(view, [&](SceneModel& m, const ApparentBody& body) {
        check_same_model(m, data);
        // The viewer, link index and record width do not depend on the world, so they are set up
        // once and the row callback just reads them.
        const SceneTreeViewer viewer(m.model());
        const std::array<std::uint64_t, 1> links{body.base_link};
        const std::size_t width = kernels::record_width(record);
        return arrays::build_ndarray(data, item, [&](const data::InstanceState& world, std::span<float> row) {
            // The kernel fills a whole record of `width` floats, at most 13, and the row then
            // takes its part. For `get_rotation`, `first` is 3 and the row has four floats, so
            // entries 3 to 6 of the pose (qx, qy, qz, qw) are copied. `first` plus the row size
            // must stay within the record, because the buffer is zero beyond it.
            std::array<float, 13> full{};
            kernels::write_link_records(record, viewer, links, world, std::span(full).first(width));
            std::copy_n(full.begin() + static_cast<std::ptrdiff_t>(first), row.size(), row.begin());
        });
    });
}

py::array_t<float> joint_dofs(const PyBody& view, const py::object& data_obj, const py::object& out, bool velocities) {
    data::SceneData& data = data::scene_data_arg(data_obj, "data");
    auto out_array = arrays::out_arg(out);
    return with_body(view, [&](SceneModel& m, const ApparentBody&) {
        check_same_model(m, data);
        // The last argument leaves the floating base out, so the span starts at the body's first
        // joint DOF. Its count becomes the last axis of the result, which has length 0 for a body
        // without joint DOFs.
        const IndexSpan span = dof_span(m, view.index, velocities, false);
        const std::array<std::size_t, 1> item{span.second};
        return arrays::build_ndarray(
            data, item,
            [&](const data::InstanceState& world, std::span<float> row) {
                const auto& k = world.components.get<rararerud_core::data::kinematics::DofKinematics>();
                const std::vector<float>& from = velocities ? k.vel : k.pos;
                // `copy_n` checks no bounds, so the end of the span is compared with this world's
                // array first: a span of (7, 12) needs at least 19 entries.
                vorrik_utils::check::range_end(span.first + span.second, from.size());
                std::copy_n(from.begin() + static_cast<std::ptrdiff_t>(span.first), row.size(), row.begin());
            },
            std::move(out_array));
    });
}

void set_dofs(const PyBody& view, const py::object& data_obj, const py::object& values_obj, bool include_floating_base,
              bool velocities) {
    data::SceneData& data = data::scene_data_arg(data_obj, "data");
    // Held for the whole call, so the data cannot be borrowed elsewhere between the checks and the
    // write. Both setters borrow the data before the model; keep that order in new ones.
    const auto object_borrow = data.object_borrow().exclusive();
    with_body(view, [&](SceneModel& m, const ApparentBody&) {
        check_same_model(m, data);
        const IndexSpan span = dof_span(m, view.index, velocities, include_floating_base);
        // The row width is the span's count, so `include_floating_base` also decides how many
        // values the caller must pass per world.
        const binding::PerWorldRows rows = binding::rows_in_any_shape(values_obj, data.batch_size(), span.second);
        const std::span<const float> values = rows.values();
        // `BodyView` is built on the viewer, and the parallel callback uses `body` by reference,
        // so both must live until `parallel_for` returns.
        const SceneTreeViewer viewer(m.model());
        const BodyView body(viewer, view.index);
        if (!velocities) {
            // Every world is checked before any is written.
            for (std::size_t start = 0; start < values.size(); start += span.second) {
                // The rows lie back to back in `values`: with 7 positions per row and 14 values,
                // the rows starting at 0 and 7 are checked. Empty values end the loop at once.
                if (auto error = body.check_dof_pos(values.subspan(start, span.second), include_floating_base)) {
                    throw py::value_error(fmt::format("invalid dof pos format for body {}", *error));
                }
            }
        }
        // Applies to positions and velocities alike. It must stay ahead of `data.write()`, or a
        // bad value could be found after some worlds had changed.
        binding::check_finite_dofs(rows, data, velocities, span.first);
        const data::Writer writer = data.write();
        parallel::parallel_for(
            [&](data::InstanceState& world, std::span<const float> row) {
                if (!velocities) {
                    // Relies on the `check_dof_pos` loop above. Reaching this call without that
                    // loop could store a quaternion that is not of unit length.
                    body.set_dof_pos_unchecked(world, row, include_floating_base);
                    return;
                }
                auto& vel = world.components.get_mut<rararerud_core::data::kinematics::DofKinematics>().vel;
                // The body's velocities are one contiguous run, so a checked end and a plain copy
                // are enough: with first 6 and three values, entries 6, 7 and 8 change.
                vorrik_utils::check::range_end(span.first + row.size(), vel.size());
                std::copy(row.begin(), row.end(), vel.begin() + static_cast<std::ptrdiff_t>(span.first));
            },
            writer.view, rows.part());
        return 0;
    });
}

void set_actuator_ctrls(const PyBody& view, const py::object& data_obj, const py::object& ctrls_obj) {
    data::SceneData& data = data::scene_data_arg(data_obj, "data");
    const auto object_borrow = data.object_borrow().exclusive();
    with_body(view, [&](SceneModel& m, const ApparentBody&) {
        check_same_model(m, data);
        const std::span<const std::uint64_t> actuators = actuator_indices(m, view.index);
        // A body without actuators has a row width of 0, and the write loop below then stores
        // nothing.
        const binding::PerWorldRows rows = binding::rows_in_any_shape(ctrls_obj, data.batch_size(), actuators.size());
        binding::check_ctrl_rows(rows, data, actuators);
        const data::Writer writer = data.write();
        parallel::parallel_for(
            [&](data::InstanceState& world, std::span<const float> row) {
                auto& to = world.components.get_mut<rararerud_actuator::low::data::ActuatorData>().ctrls;
                // Actuator indices need not be contiguous, so values are scattered one by one.
                // With actuators {2, 5} and the row {0.1, 0.4}, `ctrls[2]` becomes 0.1 and
                // `ctrls[5]` becomes 0.4; the caller's column order is therefore the order of the
                // body's entry in the map.
                for (std::size_t k = 0; k < actuators.size(); ++k) vorrik_utils::check::at(to, actuators[k]) = row[k];
            },
            writer.view, rows.part());
        return 0;
    });
}

// Spells the span out as an array usable for NumPy indexing: (7, 3) becomes [7, 8, 9], and a count
// of 0 gives an empty array.
py::array_t<std::uint32_t> index_array(IndexSpan span) {
    py::array_t<std::uint32_t> indices(static_cast<py::ssize_t>(span.second));
    for (std::size_t i = 0; i < span.second; ++i) indices.mutable_at(static_cast<py::ssize_t>(i)) = static_cast<std::uint32_t>(span.first + i);
    return indices;
}

py::object index_slice(IndexSpan span) {
    // An empty span is normalised to start 0, whatever its first index, so callers see one form of
    // empty slice. A span of (7, 3) becomes slice(7, 10).
    const std::uint64_t start = span.second == 0 ? 0 : span.first;
    // `PySlice_New` returns a new reference, which `reinterpret_steal` takes over without raising
    // the count again; borrowing it instead would leak the slice.
    return py::reinterpret_steal<py::object>(
        PySlice_New(py::int_(start).ptr(), py::int_(start + span.second).ptr(), nullptr));
}

// Appends in index order, so position i of `m.bodies` holds the view with index i. Links and
// joints are not touched here, because the getters read those lists when they are called.
void make_bodies(const py::object& self, SceneModel& m) {
    for (std::size_t i = 0; i < apparent(m).bodies.size(); ++i) m.bodies.append(py::cast(PyBody{{self, i}}));
}

std::size_t link_first(const ApparentBody& b) { return b.base_link; }
std::size_t link_count(const ApparentBody& b) { return b.link_count; }
std::size_t joint_first(const ApparentBody& b) { return b.joints.first; }
std::size_t joint_count(const ApparentBody& b) { return b.joints.count; }
std::size_t geom_first(const ApparentBody& b) { return b.geometries.first; }
std::size_t geom_count(const ApparentBody& b) { return b.geometries.count; }

constexpr const char* include_doc =
    "include_floatingbase selects the floating base's coordinates too (first); it is a bool.";

}  // namespace

void register_body(py::module_& module) {
    // The docstrings carry their own signature line ending in `--`, which Python reads as the text
    // signature, so pybind11's generated ones are turned off. The setting lasts until `options`
    // goes out of scope.
    py::options options;
    options.disable_function_signatures();
    auto cls = view_class<PyBody>(module, "Body",
                                  "A rigid body of the scene: its name, floating base, pose, and DOF positions and "
                                  "velocities.");
    // Wraps a reader so that it runs inside `with_body`, which gives every property made this way
    // the shared borrow and the checked record. `read` is captured by value because the getter
    // outlives this function.
    const auto prop = [&cls](const char* name, auto read, const char* doc) {
        cls.def_property_readonly(
            name, [read](const PyBody& v) { return with_body(v, [&](SceneModel& m, const ApparentBody& b) { return read(v, m, b); }); },
            doc);
    };
    prop("floatingbase",
         [](const PyBody&, SceneModel& m, const ApparentBody& b) -> py::object {
             if (b.kind != BodyKind::Floating || !b.floating_base || *b.floating_base >= m.floating_bases.size()) {
                 return py::none();
             }
             return m.floating_bases[*b.floating_base];
         },
         "Optional[FloatingBase]: the body's floating base; None unless it moves freely.");
    prop("name", [](const PyBody&, SceneModel&, const ApparentBody& b) { return b.name; },
         "Optional[str]: the body's name; None when it has none.");
    prop("is_mocap", [](const PyBody&, SceneModel&, const ApparentBody& b) { return is_mocap(b); },
         "bool: whether the body is a mocap body, posed from outside.");
    prop("mocap",
         [](const PyBody& v, SceneModel&, const ApparentBody& b) -> py::object {
             if (!is_mocap(b)) return py::none();
             // `py::cast(v)` makes a new Python object from a copy of the view, so the mocap's
             // body is not the identical object the caller holds, though it names the same body.
             return new_mocap(v.model, py::cast(v), v.index);
         },
         "Optional[Mocap]: a new Mocap view of a mocap body; None for any other body.");
    prop("num_links", [](const PyBody&, SceneModel&, const ApparentBody& b) { return b.link_count; },
         "int: the body's link count.");
    prop("links", [](const PyBody&, SceneModel& m, const ApparentBody& b) { return views_at(m.links, b.base_link, b.link_count); },
         "list[Link]: the body's links, base link first.");
    prop("base_link",
         [](const PyBody&, SceneModel& m, const ApparentBody& b) -> py::object {
             return b.base_link < m.links.size() ? py::object(m.links[b.base_link]) : py::none();
         },
         "Link: the body's base link.");
    prop("num_joints", [](const PyBody&, SceneModel&, const ApparentBody& b) { return b.joints.count; },
         "int: the body's joint count; a floating base is not a joint.");
    prop("joints",
         [](const PyBody&, SceneModel& m, const ApparentBody& b) { return views_at(m.joints, b.joints.first, b.joints.count); },
         "list[Joint]: the body's joints, in joint order.");
    prop("num_joint_dof_pos", [](const PyBody& v, SceneModel& m, const ApparentBody&) { return dof_span(m, v.index, false, false).second; },
         "int: the body's joint DOF positions, floating base excluded.");
    // This can differ from `num_joint_dof_pos`, so size velocity rows with this count and position
    // rows with the other.
    prop("num_joint_dof_vel", [](const PyBody& v, SceneModel& m, const ApparentBody&) { return dof_span(m, v.index, true, false).second; },
         "int: the body's joint DOF velocities, floating base excluded.");
    prop("actuators",
         [](const PyBody& v, SceneModel& m, const ApparentBody&) {
             py::list picked;
             for (const std::uint64_t a : actuator_indices(m, v.index)) {
                 if (a < m.actuators.size()) picked.append(m.actuators[a]);
             }
             return picked;
         },
         "list[Actuator]: the actuators driving the body's joints, in actuator order.");
    prop("num_actuators", [](const PyBody& v, SceneModel& m, const ApparentBody&) { return actuator_indices(m, v.index).size(); },
         "int: the number of actuators driving the body's joints.");

    cls.def("get_link",
            [](const PyBody& v, const py::object& arg) {
                return local_lookup(v, arg, &SceneModel::links, link_first, link_count, &ApparentModel::link_names);
            },
            py::arg("arg").none(true), "get_link(self, arg)\n--\n\nThe body's link of a name or body-local index, or None.");
    cls.def("get_joint",
            [](const PyBody& v, const py::object& arg) {
                return local_lookup(v, arg, &SceneModel::joints, joint_first, joint_count, &ApparentModel::joint_names);
            },
            py::arg("arg").none(true), "get_joint(self, arg)\n--\n\nThe body's joint of a name or body-local index, or None.");
    cls.def("get_geom",
            [](const PyBody& v, const py::object& arg) {
                return local_lookup(v, arg, &SceneModel::geoms, geom_first, geom_count, &ApparentModel::geometry_names);
            },
            py::arg("arg").none(true),
            "get_geom(self, arg)\n--\n\nThe body's geometry of a name or body-local index, or None.");

    using kernels::LinkRecord;
    // Static storage lets the captureless lambdas below use these shapes, and keeps valid the
    // spans that `base_link_record` receives.
    static constexpr std::array<std::size_t, 1> seven{7}, three{3}, four{4};
    static constexpr std::array<std::size_t, 2> matrix{3, 3};
    cls.def("get_pose", [](const PyBody& v, const py::object& d) { return base_link_record(v, d, LinkRecord::Pose, 0, seven); },
            py::arg("data"), last_step_doc("get_pose(self, data)\n--\n\nWorld pose of the base link [x, y, z, qx, qy, qz, qw], shape (*data.shape, 7).").c_str());
    cls.def("get_position", [](const PyBody& v, const py::object& d) { return base_link_record(v, d, LinkRecord::Pose, 0, three); },
            py::arg("data"), last_step_doc("get_position(self, data)\n--\n\nWorld position of the base link, shape (*data.shape, 3).").c_str());
    cls.def("get_rotation", [](const PyBody& v, const py::object& d) { return base_link_record(v, d, LinkRecord::Pose, 3, four); },
            py::arg("data"), last_step_doc("get_rotation(self, data)\n--\n\nWorld rotation of the base link [qx, qy, qz, qw], shape (*data.shape, 4).").c_str());
    cls.def("get_rotation_mat",
            [](const PyBody& v, const py::object& d) { return base_link_record(v, d, LinkRecord::RotationMat, 0, matrix); },
            py::arg("data"), last_step_doc("get_rotation_mat(self, data)\n--\n\nWorld rotation matrix of the base link, shape (*data.shape, 3, 3).").c_str());
    cls.def("get_joint_dof_pos",
            [](const PyBody& v, const py::object& d, const py::object& out) { return joint_dofs(v, d, out, false); },
            py::arg("data"), py::arg("out") = py::none(),
            "get_joint_dof_pos(self, data, out=None)\n--\n\nThe body's joint DOF positions, shape (*data.shape, num_joint_dof_pos); "
            "written into out and out returned when given.");
    cls.def("get_joint_dof_vel",
            [](const PyBody& v, const py::object& d, const py::object& out) { return joint_dofs(v, d, out, true); },
            py::arg("data"), py::arg("out") = py::none(),
            "get_joint_dof_vel(self, data, out=None)\n--\n\nThe body's joint DOF velocities, shape (*data.shape, num_joint_dof_vel); "
            "written into out and out returned when given.");
    // `noconvert` on the flag refuses values that are merely truthy, such as 1 or a string, so an
    // argument in the wrong place raises a TypeError instead of silently choosing a row width.
    cls.def("set_dof_pos",
            [](const PyBody& v, const py::object& d, const py::object& p, bool fb) { set_dofs(v, d, p, fb, false); },
            py::arg("data"), py::arg("dof_pos"), py::arg("include_floatingbase").noconvert() = true,
            fmt::format("set_dof_pos(self, data, dof_pos, include_floatingbase=True)\n--\n\nWrites one row of the body's DOF "
                        "positions per selected world. Every quaternion (the floating base's, each ball joint's) must "
                        "have a norm within 1e-6 of 1 and every value must be finite in every world (ValueError), else "
                        "nothing is written. {}",
                        include_doc).c_str());
    cls.def("set_dof_vel",
            [](const PyBody& v, const py::object& d, const py::object& p, bool fb) { set_dofs(v, d, p, fb, true); },
            py::arg("data"), py::arg("dof_vel"), py::arg("include_floatingbase").noconvert() = true,
            fmt::format("set_dof_vel(self, data, dof_vel, include_floatingbase=True)\n--\n\nWrites one row of the body's DOF "
                        "velocities per selected world; a value that is not finite is a ValueError naming the world, "
                        "and nothing is written. {}",
                        include_doc).c_str());
    cls.def("set_actuator_ctrls", &set_actuator_ctrls, py::arg("data"), py::arg("ctrls"),
            "set_actuator_ctrls(self, data, ctrls)\n--\n\nWrites the controls of the body's actuators, one row per selected "
            "world in actuator order; NaN, or an infinity for an actuator without a ctrlrange, is a ValueError naming "
            "the actuator and the world, and nothing is written.");
    const struct {
        const char* name;
        bool velocities;
    } index_queries[] = {{"get_dof_pos_indices", false}, {"get_dof_vel_indices", true}};
    for (const auto& q : index_queries) {
        // Copied to a local so the lambda captures a plain bool by value; a reference to `q` would
        // dangle once this function returns, while the binding lives on.
        const bool velocities = q.velocities;
        cls.def(
            q.name,
            [velocities](const PyBody& v, bool fb) {
                return with_body(v, [&](SceneModel& m, const ApparentBody&) { return index_array(dof_span(m, v.index, velocities, fb)); });
            },
            py::arg("include_floatingbase").noconvert() = true,
            fmt::format("{}(self, include_floatingbase=True)\n--\n\nThe body's DOF {} indices as uint32.", q.name,
                        velocities ? "velocity" : "position")
                .c_str());
    }
    const struct {
        const char* name;
        bool velocities;
    } range_queries[] = {{"dof_pos_range", false}, {"dof_vel_range", true}};
    for (const auto& q : range_queries) {
        const bool velocities = q.velocities;
        cls.def(
            q.name,
            [velocities](const PyBody& v, bool fb) {
                // Uses the same `dof_span` as the index arrays, so for equal flags the slice and
                // the array select the same entries.
                return with_body(v, [&](SceneModel& m, const ApparentBody&) { return index_slice(dof_span(m, v.index, velocities, fb)); });
            },
            py::arg("include_floatingbase").noconvert() = true,
            fmt::format("{}(self, include_floatingbase=True)\n--\n\nThe body's DOF {} indices as a slice; slice(0, 0) when empty.",
                        q.name, velocities ? "velocity" : "position")
                .c_str());
    }
    add_view_maker(&make_bodies);
    add_view_list(module, "bodies", &SceneModel::bodies, "list[Body]: the body views, in body order.");
}

}  // namespace rararerud_py::model
