/*
 * Resolves which worlds a SceneData covers and opens them for reading or writing. Indexing never
 * touches world state: it translates positions within the current selection into storage indices
 * and wraps them in a new SceneData over the same core. Range checks happen at that moment, which
 * keeps stored indices below the world count, so building a view later needs no check here. Reads
 * and writes pair such a view with a borrow of the whole storage.
 */
#include "rararerud_py/binding/scene_data.hpp"

#include "rararerud_py/binding/args.hpp"
#include "rararerud_py/binding/selection_args.hpp"

#include <span>
#include <type_traits>
#include <utility>

namespace py = pybind11;

namespace rararerud_py::data {

namespace {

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

// Null until set_low_data_maker runs. make_low_data calls through it without a test, so the maker
// must be set first.
LowDataMaker low_data_maker = nullptr;

}  // namespace

void set_low_data_maker(LowDataMaker maker) { low_data_maker = maker; }

py::object make_low_data(const DataCore& core, const Selection& selection) { return low_data_maker(core, selection); }

// The borrow belongs to the storage, not to this selection: a Reader of world 2 and a Writer of
// world 5 in one batch still contend for it.
Reader SceneData::read() {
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

// A list holding one world is still a batch and gives 1; only the single-index selection gives
// none, which is how shape tells [1] from [].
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

// For the selection [5, 17], index 1 gives 17. A lone world accepts only index 0 and answers with
// its own storage index.
std::uint64_t SceneData::underlying_world_index_for_public_api(std::uint64_t index) const {
    if (std::holds_alternative<AllWorlds>(selection_)) {
        if (index >= world_count()) world_index_out_of_range();
        return index;
    }
    if (const auto* single = std::get_if<std::uint64_t>(&selection_)) {
        if (index != 0) throw py::index_error("world index out of range for non-batched SceneData");
        return *single;
    }
    const auto indices = std::get<DisjointIndices>(selection_).indices();
    if (index >= indices.size()) world_index_out_of_range();
    return indices[index];
}

// The copy shares the same low object as its parent but starts with a fresh object borrow of its
// own.
py::object SceneData::with_selection(Selection selection) const {
    return py::cast(SceneData(core_, std::move(selection), low_));
}

py::object SceneData::get(const py::handle index) {
    const auto guard = borrow_.shared();
    if (const DisjointIndices* set = disjoint_indices_arg(index)) return get_multi(*set);
    // The order of these attempts matters. A Python bool counts as an int here, so True selects
    // position 1. A negative int is no index and no mask either, so it ends in the TypeError
    // rather than counting from the end.
    if (const auto position = index_arg(index)) {
        if (std::holds_alternative<std::uint64_t>(selection_)) {
            throw py::index_error("cannot index a non-batched SceneData");
        }
        if (std::holds_alternative<AllWorlds>(selection_)) {
            // Refused here, not at the first use of the world.
            if (*position >= world_count()) world_index_out_of_range();
            return with_selection(*position);
        }
        const auto indices = std::get<DisjointIndices>(selection_).indices();
        if (*position >= indices.size()) world_index_out_of_range();
        return with_selection(indices[*position]);
    }
    if (const auto mask = mask_arg(index)) return get_multi(*mask);
    throw py::type_error("invalid index type");
}

py::object SceneData::get_multi(const DisjointIndices& indices) {
    if (std::holds_alternative<std::uint64_t>(selection_)) throw py::index_error("not supported in non-batch data");
    if (std::holds_alternative<AllWorlds>(selection_)) {
        for (const std::uint64_t world : indices.indices()) {
            if (world >= world_count()) world_index_out_of_range();
        }
        return with_selection(indices);
    }
    const auto current = std::get<DisjointIndices>(selection_).indices();
    DisjointIndices composed = DisjointIndices::with_capacity(indices.size());
    // Positions refer to the current selection, not to the storage: taking [2, 0] from worlds [5,
    // 17, 9] gives [9, 5]. Distinct positions in a list of distinct worlds keep the result free of
    // duplicates.
    for (const std::uint64_t position : indices.indices()) {
        if (position >= current.size()) world_index_out_of_range();
        composed.insert(current[position]);
    }
    return with_selection(std::move(composed));
}

SceneData& scene_data_arg(const py::handle data, const char* name) {
    return instance_arg<SceneData>(data, name, "SceneData").cast<SceneData&>();
}

}  // namespace rararerud_py::data
