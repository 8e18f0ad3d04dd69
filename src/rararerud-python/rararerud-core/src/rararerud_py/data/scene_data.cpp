/*
 * Makes the Python `SceneData` object and registers its class. Construction reads the batch
 * argument, builds one starting world from the model, tries to pose its links, checks that the
 * requested number of copies fits in memory, and then fills the shared storage with copies. The
 * selection chosen at the end decides whether Python sees a single world or a batch, and the
 * low-level object is made from the same core and selection.
 */
#include "rararerud_py/data/scene_data.hpp"

#include "rararerud_py/binding/scene_model.hpp"
#include "rararerud_py/data/batch_memory.hpp"

#include <rararerud/simulator.hpp>
#include <rararerud_actuator/apparent.hpp>
#include <rararerud_core/model/scene.hpp>
#include <rararerud_hl/data.hpp>

#include <pybind11/stl.h>

#include <exception>
#include <string>
#include <utility>

namespace py = pybind11;

namespace rararerud_py::data {

namespace {

constexpr const char* scene_data_doc =
    "The simulation state of a model: one world, or a batch of independent worlds stepped together.\n\n"
    "Dynamic state such as joint positions and velocities can be queried or modified, reset to the initial\n"
    "state, and reached through a low-level data object for advanced use.";

// The first line and the `--` follow the form from which CPython derives a text signature, so they
// must stay at the very start of the string.
constexpr const char* get_doc = R"(get(self, index)
--

Alias of subscription: get sub-data by index.

Args:
    index (int | ndarray[bool] | DisjointIndices): an int selects one world and is an error
        when the data has no batch dimension; a bool array selects by mask; a DisjointIndices
        selects several worlds in its order.

Returns:
    SceneData: the selected worlds, sharing this data's storage.
)";

// None gives an empty vector, as does an empty tuple. A str is refused by name first, because it
// would pass the sequence check. Elements that do not convert to unsigned 64-bit integers, such as
// -1, end in the TypeError below instead of pybind11's own cast error.
std::vector<std::uint64_t> read_batch(const py::handle batch) {
    if (batch.is_none()) return {};
    if (py::isinstance<py::str>(batch)) throw py::type_error("argument 'batch': Can't extract `str` to `Vec`");
    if (!PySequence_Check(batch.ptr())) throw py::type_error("argument 'batch': expected a sequence of non-negative ints");
    try {
        return batch.cast<std::vector<std::uint64_t>>();
    } catch (const py::cast_error&) {
        throw py::type_error("argument 'batch': expected a sequence of non-negative ints");
    }
}

// Without a batch size one world is made and selected by index; (1,) also makes one world but
// selects it as a batch, so its shape is (1,) and not (). A size of (0,) gives a batch without
// worlds.
SceneData make_scene_data(const py::handle model_arg, const py::handle batch_arg) {
    model::SceneModel& scene_model = model::scene_model_arg(model_arg, "model");
    const std::vector<std::uint64_t> batch = read_batch(batch_arg);
    if (batch.size() > 1) throw py::type_error("currently the dim of batch must be 0 or 1.");
    // The shared borrow lasts to the end of the function, covering the reads of the model and the
    // making of the starting world.
    const auto model_borrow = scene_model.object_borrow().shared();
    const rararerud_core::model::Model& model = scene_model.model();
    const auto& scene = model.components().get<rararerud_core::model::scene::LowPhyScene>();
    DataCore core{scene_model.shared_model(), std::make_shared<WorldStorage>(), scene.num_dof_pos, scene.num_dof_vel,
                  model.components().get<rararerud_actuator::apparent::ApparentActuatorSet>().actuators.size()};
    const std::size_t count = batch.empty() ? 1 : batch.front();
    rararerud_core::data::InstanceState start = rararerud_hl::data::make_data(model);
    // A new world's link poses already match its positions, so that a picture
    // taken before any step shows the links where the positions put them. A
    // world whose kinematics fail (a pile beyond the step's working-set
    // budget) starts without them, and its first step reports the failure.
    {
        // Kinematics run on a copy, so a failure partway leaves `start` as `make_data` returned
        // it; the posed world replaces it only on success.
        rararerud_core::data::InstanceState posed = start;
        try {
            rararerud::simulator::forward_kinematic(model, posed);
            start = std::move(posed);
        } catch (const std::exception&) {
        }
    }
    // Measured after posing, so the estimate includes whatever the kinematics allocated, and
    // before the assignment below, which is the large allocation.
    check_batch_fits(count, world_bytes(start));
    core.storage->worlds.assign(count, start);
    Selection selection = batch.empty() ? Selection(std::uint64_t{0}) : Selection(AllWorlds{});
    // This call needs `core` and `selection` intact, so it must come before the moves in the
    // return statement.
    py::object low = make_low_data(core, selection);
    return SceneData(std::move(core), std::move(selection), std::move(low));
}

}  // namespace

void register_scene_data(py::module_& module) {
    py::options options;
    // Signatures generated by pybind11 would be put in front of the handwritten ones in the
    // docstrings. The setting ends when `options` goes out of scope.
    options.disable_function_signatures();
    py::class_<SceneData>(module, "SceneData", scene_data_doc)
        .def(py::init([](const py::object& model, const py::object& batch) { return make_scene_data(model, batch); }),
             py::arg("model").none(true), py::arg("batch") = py::none(),
             "__init__(self, model, batch=None)\n--\n\nMake the worlds of a model: one world, or a batch when "
             "`batch` (Optional[Tuple[int]]) holds its size, for simulating many independent instances in parallel. "
             "A batch whose estimated size exceeds the memory the process can have is refused with MemoryError "
             "before any world is made.")
        .def_property_readonly(
            "shape", [](const SceneData& d) { return py::tuple(py::cast(d.shape())); },
            "Tuple[int]: () for one unbatched world, (n,) for n selected worlds.")
        .def_property_readonly(
            "ndim", [](const SceneData& d) { return d.shape().size(); }, "int: 0 for one unbatched world, 1 otherwise.")
        .def_property_readonly(
            "low", [](const SceneData& d) { return d.low(); },
            "LowData: the low-level data object for advanced simulation control. Changing low-level data without "
            "understanding the consequences can make the simulation unstable.")
        .def("get", &SceneData::get, py::arg("index").none(true), get_doc)
        .def("__getitem__", &SceneData::get, py::arg("index").none(true));
}

}  // namespace rararerud_py::data
