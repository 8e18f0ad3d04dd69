/*
 * Creates the worlds of a model and gives Python views of them that share one storage. Each
 * `SceneData` pairs that storage with a selection: one world, all worlds, or a list of distinct
 * ones. Indexing copies no world; it resolves positions through the current selection and returns
 * a new object with the resulting one. `read` and `write` turn the selection into a world view,
 * tied to the storage's borrow, when access is needed.
 */
#include "data/scene_data.hpp"

#include "args.hpp"
#include "data/low_data.hpp"
#include "data/selection_args.hpp"
#include "model/scene_model.hpp"

#include <rararerud_actuator/apparent.hpp>
#include <rararerud_core/model/scene.hpp>
#include <rararerud_hl/data.hpp>

#include <pybind11/stl.h>

#include <string>
#include <utility>

namespace py = pybind11;

namespace rararerud_py::data {

namespace {

constexpr const char* scene_data_doc =
    "The simulation state of a model: one world, or a batch of independent worlds stepped together.\n\n"
    "Dynamic state such as joint positions and velocities can be queried or modified, reset to the initial\n"
    "state, and reached through a low-level data object for advanced use.";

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

// `World` is const for readers and mutable for writers, so both share this mapping. The last
// branch takes the one remaining alternative, `DisjointIndices`.
template <class World>
parallel::WorldView<World> view_of(std::span<World> worlds, const Selection& selection) {
    return std::visit(
        [&](const auto& s) {
            using S = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<S, AllWorlds>) return parallel::WorldView<World>::run(worlds, 0, worlds.size());
            else if constexpr (std::is_same_v<S, std::uint64_t>) return parallel::WorldView<World>::single(worlds, s);
            else return parallel::WorldView<World>::list(worlds, s.indices());
        },
        selection);
}

[[noreturn]] void world_index_out_of_range() { throw py::index_error("world index out of range"); }

// None and an empty sequence both give an empty result, which means a single unbatched world.
std::vector<std::uint64_t> read_batch(const py::handle batch) {
    if (batch.is_none()) return {};
    // A string passes the sequence test below, so it is turned away first with its own message.
    if (py::isinstance<py::str>(batch)) throw py::type_error("argument 'batch': Can't extract `str` to `Vec`");
    if (!PySequence_Check(batch.ptr())) throw py::type_error("argument 'batch': expected a sequence of non-negative ints");
    try {
        // Negative or non-integer items fail this cast and are reported as the argument's
        // TypeError.
        return batch.cast<std::vector<std::uint64_t>>();
    } catch (const py::cast_error&) {
        throw py::type_error("argument 'batch': expected a sequence of non-negative ints");
    }
}

// `batch=None` makes one world of shape (), `(1,)` makes one world of shape (1,), and `(8,)` makes
// eight. The first two differ only in their selection.
SceneData make_scene_data(const py::handle model_arg, const py::handle batch_arg) {
    model::SceneModel& scene_model = model::scene_model_arg(model_arg, "model");
    const std::vector<std::uint64_t> batch = read_batch(batch_arg);
    if (batch.size() > 1) throw py::type_error("currently the dim of batch must be 0 or 1.");
    // Held until return, because `model` and `scene` are references into the model object.
    const auto model_borrow = scene_model.object_borrow().shared();
    const rararerud_core::model::Model& model = scene_model.model();
    const auto& scene = model.components().get<rararerud_core::model::scene::LowPhyScene>();
    DataCore core{scene_model.shared_model(), std::make_shared<WorldStorage>(), scene.num_dof_pos, scene.num_dof_vel,
                  model.components().get<rararerud_actuator::apparent::ApparentActuatorSet>().actuators.size()};
    const std::size_t count = batch.empty() ? 1 : batch.front();
    const rararerud_core::data::InstanceState start = rararerud_hl::data::make_data(model);
    // The start state is computed once and copied into each world, so they begin identical and
    // then evolve independently.
    core.storage->worlds.assign(count, start);
    Selection selection = batch.empty() ? Selection(std::uint64_t{0}) : Selection(AllWorlds{});
    // Made while `core` and `selection` are still intact; the next statement moves from both.
    py::object low = make_low_data(core, selection);
    return SceneData(std::move(core), std::move(selection), std::move(low));
}

}  // namespace

Reader SceneData::read() {
    // The span of const states gives the reader a view through which the worlds cannot be changed.
    WorldStorage& storage = *core_.storage;
    return Reader(storage.borrow, view_of(std::span<const InstanceState>(storage.worlds), selection_));
}

Writer SceneData::write() {
    WorldStorage& storage = *core_.storage;
    return Writer(storage.borrow, view_of(std::span<InstanceState>(storage.worlds), selection_));
}

std::vector<std::size_t> SceneData::shape() const {
    const std::optional<std::size_t> batch = batch_size();
    return batch ? std::vector<std::size_t>{*batch} : std::vector<std::size_t>{};
}

// No value means unbatched, which differs from a batch of one: selecting world 3 by int gives
// none, while a list holding only world 3 gives 1.
std::optional<std::size_t> SceneData::batch_size() const {
    return std::visit(
        [&](const auto& s) -> std::optional<std::size_t> {
            using S = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<S, AllWorlds>) return world_count();
            else if constexpr (std::is_same_v<S, std::uint64_t>) return std::nullopt;
            else return s.size();
        },
        selection_);
}

// Maps a position within this object to a world in storage. With worlds 5, 2 and 7 selected, index
// 1 gives 2 and index 3 is out of range, however many worlds the storage has.
std::uint64_t SceneData::underlying_world_index_for_public_api(std::uint64_t index) const {
    if (std::holds_alternative<AllWorlds>(selection_)) {
        if (index >= world_count()) world_index_out_of_range();
        return index;
    }
    if (const auto* single = std::get_if<std::uint64_t>(&selection_)) {
        // A single world answers to position 0 alone, whatever its own number in storage.
        if (index != 0) throw py::index_error("world index out of range for non-batched SceneData");
        return *single;
    }
    const auto indices = std::get<DisjointIndices>(selection_).indices();
    if (index >= indices.size()) world_index_out_of_range();
    return indices[index];
}

// The copy of `core_` shares the storage pointer, so the new object sees the same worlds and keeps
// them alive even if this one is destroyed.
py::object SceneData::with_selection(Selection selection) const {
    return py::cast(SceneData(core_, std::move(selection), low_));
}

py::object SceneData::get(const py::handle index) {
    // Keeps this object under a shared borrow while its selection is read, including inside
    // `get_multi`, which takes no borrow itself.
    const auto guard = borrow_.shared();
    if (const DisjointIndices* set = disjoint_indices_arg(index)) return get_multi(*set);
    if (const auto position = index_arg(index)) {
        // An int on unbatched data is refused even when it is 0, unlike in
        // `underlying_world_index_for_public_api`.
        if (std::holds_alternative<std::uint64_t>(selection_)) {
            throw py::index_error("cannot index a non-batched SceneData");
        }
        if (std::holds_alternative<AllWorlds>(selection_)) {
            // Refused here, not at the first use of the world.
            if (*position >= world_count()) world_index_out_of_range();
            // With all worlds selected, position and world number coincide. The result is
            // unbatched, so it cannot be indexed again.
            return with_selection(*position);
        }
        const auto indices = std::get<DisjointIndices>(selection_).indices();
        if (*position >= indices.size()) {
            vorrik_utils::panic("index out of bounds: the len is {} but the index is {}", indices.size(), *position);
        }
        // The position counts within the selection: with worlds 4, 6 and 9 selected, index 2 gives
        // world 9, not world 2.
        return with_selection(indices[*position]);
    }
    // A mask arrives as a set of indices and from here follows the same path as an explicit
    // `DisjointIndices`.
    if (const auto mask = mask_arg(index)) return get_multi(*mask);
    throw py::type_error("invalid index type");
}

py::object SceneData::get_multi(const DisjointIndices& indices) {
    if (std::holds_alternative<std::uint64_t>(selection_)) throw py::index_error("not supported in non-batch data");
    if (std::holds_alternative<AllWorlds>(selection_)) {
        // The whole set is checked before any object is made, so one bad index refuses the entire
        // selection.
        for (const std::uint64_t world : indices.indices()) {
            if (world >= world_count()) world_index_out_of_range();
        }
        return with_selection(indices);
    }
    // Composes two selections: positions 2 and 0 within worlds 4, 6 and 9 give worlds 9 and 4. The
    // result holds storage indices again, so chained selections need no link to their parents.
    const auto current = std::get<DisjointIndices>(selection_).indices();
    DisjointIndices composed = DisjointIndices::with_capacity(indices.size());
    for (const std::uint64_t position : indices.indices()) {
        if (position >= current.size()) {
            vorrik_utils::panic("index out of bounds: the len is {} but the index is {}", current.size(), position);
        }
        // Distinct positions in a list of distinct worlds give distinct worlds, so composing
        // introduces no duplicates.
        composed.insert(current[position]);
    }
    return with_selection(std::move(composed));
}

// The reference points into the Python object, so it is valid only while the caller keeps that
// object alive.
SceneData& scene_data_arg(const py::handle data, const char* name) {
    return instance_arg<SceneData>(data, name, "SceneData").cast<SceneData&>();
}

void register_scene_data(py::module_& module) {
    py::options options;
    // The docs of `__init__` and `get` open with their own signature and a `--` line, which Python
    // reads as the text signature; generated signatures would come before it. The setting ends
    // with `options`' scope.
    options.disable_function_signatures();
    py::class_<SceneData>(module, "SceneData", scene_data_doc)
        .def(py::init([](const py::object& model, const py::object& batch) { return make_scene_data(model, batch); }),
             py::arg("model").none(true), py::arg("batch") = py::none(),
             "__init__(self, model, batch=None)\n--\n\nMake the worlds of a model: one world, or a batch when "
             "`batch` (Optional[Tuple[int]]) holds its size, for simulating many independent instances in parallel.")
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
