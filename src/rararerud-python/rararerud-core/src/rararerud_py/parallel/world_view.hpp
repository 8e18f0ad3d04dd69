#pragma once

// The splittable view of the worlds a selection names: a run of the batch,
// one world, or an ordered list of world indices. Splitting cuts the run or
// the list and never copies worlds or indices.

#include <vorrik_utils/error.hpp>

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>

namespace rararerud_py::parallel {

template <class World>
class WorldView {
public:
    /// Worlds [first, first + count) of a batch.
    static WorldView run(std::span<World> batch, std::size_t first, std::size_t count) {
        return WorldView(Mode::Run, batch, first, count, nullptr);
    }
    /// The one world `index` of a batch.
    static WorldView single(std::span<World> batch, std::uint64_t index) {
        return WorldView(Mode::Single, batch, index, 1, nullptr);
    }
    /// The worlds `indices` name, in that order. The indices are distinct.
    static WorldView list(std::span<World> batch, std::span<const std::uint64_t> indices) {
        return WorldView(Mode::List, batch, 0, indices.size(), indices.data());
    }

    std::size_t len() const noexcept { return count_; }

    /// The first `mid` worlds and the rest.
    std::pair<WorldView, WorldView> split_at(std::size_t mid) const {
        if (mode_ == Mode::Single) vorrik_utils::panic("cannot split a single world");
        if (mid > count_) vorrik_utils::panic("mid > len");
        WorldView left = *this;
        WorldView right = *this;
        left.count_ = mid;
        right.count_ = count_ - mid;
        if (mode_ == Mode::Run) right.first_ = first_ + mid;
        else right.indices_ = indices_ + mid;
        return {left, right};
    }

    /// The batch index of the i-th world of the view.
    std::uint64_t world_index(std::size_t i) const noexcept {
        switch (mode_) {
            case Mode::Run: return first_ + i;
            case Mode::Single: return first_;
            case Mode::List: return indices_[i];
        }
        return 0;
    }

    /// The i-th world of the view; a batch index past the batch is a broken
    /// invariant of the selection.
    World& world(std::size_t i) const {
        const std::uint64_t index = world_index(i);
        if (index >= batch_.size()) {
            vorrik_utils::panic("index out of bounds: the len is {} but the index is {}", batch_.size(), index);
        }
        return batch_[index];
    }

private:
    enum class Mode : std::uint8_t { Run, Single, List };

    WorldView(Mode mode, std::span<World> batch, std::uint64_t first, std::size_t count, const std::uint64_t* indices)
        : mode_(mode), batch_(batch), first_(first), count_(count), indices_(indices) {}

    Mode mode_;
    std::span<World> batch_;
    std::uint64_t first_;
    std::size_t count_;
    const std::uint64_t* indices_;
};

}  // namespace rararerud_py::parallel
