#pragma once

// `SceneData`: one world or a batch of worlds of one compiled model, and the
// selection of them this object covers. Selections share the storage.

#include "rararerud_py/binding/disjoint_indices.hpp"
#include "rararerud_py/binding/object_borrow.hpp"
#include "rararerud_py/binding/world_storage.hpp"
#include "rararerud_py/parallel/world_view.hpp"

#include <pybind11/pybind11.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

namespace rararerud_py::data {

using rararerud_core::data::InstanceState;

struct AllWorlds {};

/// Every world, one world (unbatched), or a list of worlds in its order.
/// Every index it holds is below the storage's world count.
using Selection = std::variant<AllWorlds, std::uint64_t, DisjointIndices>;

/// The storage held shared, with the view of the selected worlds.
struct Reader {
    Reader(StorageBorrow& storage, parallel::WorldView<const InstanceState> v) : borrow(storage), view(v) {}
    StorageBorrow::Shared borrow;
    parallel::WorldView<const InstanceState> view;
};

/// The storage held exclusively, with the view of the selected worlds.
struct Writer {
    Writer(StorageBorrow& storage, parallel::WorldView<InstanceState> v) : borrow(storage), view(v) {}
    StorageBorrow::Exclusive borrow;
    parallel::WorldView<InstanceState> view;
};

class SceneData {
public:
    SceneData(DataCore core, Selection selection, pybind11::object low)
        : core_(std::move(core)), selection_(std::move(selection)), low_(std::move(low)) {}

    const DataCore& core() const noexcept { return core_; }
    const Selection& selection() const noexcept { return selection_; }
    const pybind11::object& low() const noexcept { return low_; }
    ObjectBorrow& object_borrow() noexcept { return borrow_; }

    Reader read();
    Writer write();

    /// `[]` for one unbatched world, `[n]` for n selected worlds.
    std::vector<std::size_t> shape() const;
    /// The n of `shape`, none for one unbatched world (no list made).
    std::optional<std::size_t> batch_size() const;
    std::size_t world_count() const noexcept { return core_.storage->worlds.size(); }

    /// The size-changed flag shared by every selection of this batch.
    bool size_changed() const noexcept { return core_.storage->size_changed; }
    void mark_size_changed() const noexcept { core_.storage->size_changed = true; }
    void clear_size_changed() const noexcept { core_.storage->size_changed = false; }

    /// The batch index of a world number a user gives.
    std::uint64_t underlying_world_index_for_public_api(std::uint64_t index) const;

    /// A new `SceneData` over the worlds `index` names (int, bool mask or
    /// `DisjointIndices`).
    pybind11::object get(pybind11::handle index);
    pybind11::object get_multi(const DisjointIndices& indices);

private:
    pybind11::object with_selection(Selection selection) const;

    DataCore core_;
    Selection selection_;
    pybind11::object low_;
    ObjectBorrow borrow_;
};

/// Makes the `low` object of new data: set once by the low-level layer,
/// which sits above this one.
using LowDataMaker = pybind11::object (*)(const DataCore& core, const Selection& selection);
void set_low_data_maker(LowDataMaker maker);
pybind11::object make_low_data(const DataCore& core, const Selection& selection);

/// `data`'s SceneData, or TypeError naming the argument `name`.
SceneData& scene_data_arg(pybind11::handle data, const char* name);

}  // namespace rararerud_py::data
