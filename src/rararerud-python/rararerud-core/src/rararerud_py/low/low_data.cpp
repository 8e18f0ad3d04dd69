/*
 * Gives Python raw access to the DOF state, contacts and constraint counts of the worlds behind a
 * SceneData. Array setters check the input's length, then copy one row into each world in parallel
 * under an exclusive borrow. The contact and constraint getters work on a single unbatched world
 * under a shared borrow and return copies. Registration also installs the maker that builds a
 * LowData from a core and a selection.
 */
#include "rararerud_py/low/low_data.hpp"

#include "rararerud_py/binding/batched.hpp"
#include "rararerud_py/binding/float_values.hpp"
#include "rararerud_py/binding/settable_property.hpp"
#include "rararerud_py/binding/state_rows.hpp"
#include "rararerud_py/low/records.hpp"

#include <rararerud_collision/low/data.hpp>
#include <rararerud_core/pipeline/constraints/constraints.hpp>
#include <rararerud_per_world_kernels/world_state.hpp>

#include <fmt/format.h>
#include <pybind11/stl.h>

#include <array>
#include <vector>

namespace py = pybind11;

namespace rararerud_py::data {

namespace {

namespace k = kernels;
using rararerud_collision::low::data::ContactData;

constexpr const char* low_data_doc = R"(The low-level data of a SceneData, for advanced simulation control.

A LowData addresses every world of the SceneData that made it: the low of a world indexed or selected out of a
batch is the batch's LowData, so its arrays have one row per world of the whole batch, not of the selection.
)";

constexpr const char* dof_positions_doc = R"(NDArray[float]: The raw DOF positions, shape (*shape, num_dof_pos).

Per world the position coordinates of every DOF in position-index order: a floating base 7 values [tx, ty, tz, qx,
qy, qz, qw], a ball joint 4 values [qx, qy, qz, qw], a hinge or slide joint 1 value.
)";

constexpr const char* dof_velocities_doc = R"(NDArray[float]: The raw DOF velocities, shape (*shape, num_dof_vel).

Per world one value per velocity DOF in velocity-index order. Setting takes `vels` (ndarray[float]) of any shape
whose element count is num_dof_vel times the number of worlds, copied row by row in logical (C) order.
)";

// The first line and the "--" below it form the text signature that Python splits off the
// docstring, so they must stay at the very start.
constexpr const char* set_positions_doc = R"(set_dof_positions_unchecked(self, pos)
--

Copy raw DOF positions into every world, unchecked: `pos` may have any shape whose element count is num_dof_pos
times the number of worlds; rows are taken in logical (C) order and stored as they are (a quaternion is not normalised).
Nothing else in the worlds is updated.
)";

/// The rows of a writer input: `width` values per world, one row per world.
binding::FloatValues rows_of(SceneData& data, const py::handle value, std::size_t width) {
    binding::FloatValues values(value);
    const std::size_t length = values.values().size();
    // A zero width is caught first because the modulo would divide by zero. With width 7, 20
    // values fail here, while 14 values pass and are then held against the number of worlds.
    if (width == 0 || length % width != 0) {
        throw py::value_error(fmt::format("data length {} is not divisible by chunk size {}", length, width));
    }
    // Unbatched data has no batch size and counts as one world. Empty input passes the
    // divisibility test but yields 0 rows, so it fails the comparison below.
    const std::size_t worlds = data.batch_size().value_or(1);
    if (length / width != worlds) throw py::value_error("ParallelZip: inconsistent length");
    return values;
}

// The kernel is a template argument, so the row lambda needs no capture and each kernel gets its
// own instance.
template <auto Write>
void write_rows(LowData& low, const py::handle value, std::size_t width) {
    SceneData& data = low.data();
    const auto object_borrow = data.object_borrow().exclusive();
    // The input is converted and checked before the writer is taken, so a bad length throws with
    // no world changed.
    const binding::FloatValues values = rows_of(data, value, width);
    const Writer writer = data.write();
    // Pairs world i with values [i * width, (i + 1) * width). rows_of has already made the two
    // counts equal, and values must stay alive until the loop ends because the rows are spans.
    parallel::parallel_for([](InstanceState& world, std::span<const float> row) { Write(world, row); }, writer.view,
                           parallel::chunked_slice(values.values(), width));
}

/// `read(world)` of the one unbatched world under a shared borrow.
template <class F>
auto read_single(LowData& low, F&& read) {
    SceneData& data = low.data();
    // The selection holds a plain index only for an unbatched world. A batch is refused even when
    // it has one world, and the IndexError comes before any borrow is taken.
    const auto* single = std::get_if<std::uint64_t>(&data.selection());
    if (!single) throw py::index_error("This API is not supported in batched data");
    const auto object_borrow = data.object_borrow().shared();
    // The reader is not used by name, but it has to live until read returns, as does the borrow
    // above it. For the same reason the callback should return a copy and no reference into the
    // world.
    const Reader reader = data.read();
    return read(data.core().storage->worlds[*single]);
}

std::vector<low::PyLowContact> get_contacts(LowData& low) {
    return read_single(low, [](const InstanceState& world) {
        std::vector<low::PyLowContact> out;
        for (const auto& c : world.components.get<ContactData>().set.contacts) {
            // Contacts are copied field by field, so the returned list does not change when the
            // world is stepped again.
            out.push_back({c.collider_a, c.collider_b, {c.normal.x(), c.normal.y(), c.normal.z()}, c.depth});
        }
        return out;
    });
}

low::ConstraintDebugData get_debug_constraints(LowData& low) {
    return read_single(low, [](const InstanceState& world) {
        low::ConstraintDebugData out;
        // This counts the active contacts only, so it can differ from the length of the list
        // get_contacts returns.
        out.num_active_contacts = world.components.get<ContactData>().set.active_contacts.size();
        // The report is optional. Without it the two row counts keep the record's initial values.
        if (const auto* report = world.components.find<rararerud_core::pipeline::constraints::SolveConstraintsReport>()) {
            out.num_equations = report->num_equality;
            out.num_unilaterals = report->num_unilateral;
        }
        return out;
    });
}

/// A new `LowData` object over `selection` of `core`'s storage.
py::object new_low_data(const DataCore& core, const Selection& selection) {
    // Wraps a new SceneData over the given core and selection, passing an empty object as its
    // third argument, so no existing SceneData object is referenced.
    return py::cast(LowData(SceneData(core, selection, py::object())));
}

}  // namespace

void register_low_data(py::module_& low) {
    // Hands SceneData a function pointer for making LowData objects, so that side needs no
    // knowledge of this class.
    set_low_data_maker(&new_low_data);
    py::options options;
    // Generated signatures would come before the handwritten ones in the docstrings and keep
    // Python from recognising them. The setting lasts as long as the options object.
    options.disable_function_signatures();
    py::class_<LowData> cls(low, "LowData", low_data_doc);
    model::def_no_constructor(cls, "LowData");
    cls.def_property_readonly(
        "dof_positions", [](LowData& l) { return read_rows<k::read_dof_pos>(l.data(), l.data().core().num_dof_pos); },
        dof_positions_doc);
    // The width is read from the core on each call, and the setter goes through write_rows, so
    // assigning an array copies it and keeps no link to it.
    model::def_settable(
        cls, "dof_velocities", [](LowData& l) { return read_rows<k::read_dof_vel>(l.data(), l.data().core().num_dof_vel); },
        [](LowData& l, const py::object& vels) { write_rows<k::write_dof_vel>(l, vels, l.data().core().num_dof_vel); },
        dof_velocities_doc);
    // Positions get a named method instead of a setter on dof_positions, which stays read-only.
    // The copy is raw, so a caller must supply unit quaternions where they are needed.
    cls.def(
           "set_dof_positions_unchecked",
           [](LowData& l, const py::object& pos) { write_rows<k::write_dof_pos>(l, pos, l.data().core().num_dof_pos); },
           py::arg("pos"), set_positions_doc)
        .def("get_contacts", &get_contacts,
             "get_contacts(self)\n--\n\nList[LowContact]: the contacts of the last step, in stored order. Only for "
             "the LowData of an unbatched SceneData (IndexError otherwise).")
        .def("get_debug_constraints", &get_debug_constraints,
             "get_debug_constraints(self)\n--\n\nConstraintDebugData: the constraint rows of the latest solve (0 "
             "unless LowSceneModel.constraints_report was on) and the active contacts. Only for the LowData of an "
             "unbatched SceneData (IndexError otherwise).");
}

}  // namespace rararerud_py::data
