#pragma once

// The one builder of batched results: a new C-ordered float32 array shaped
// batch + item, or the caller's `out` checked first, handed to a filler that
// writes every element (nothing is cleared beforehand).

#include "rararerud_py/binding/array_borrow.hpp"
#include "rararerud_py/binding/contiguity.hpp"
#include "rararerud_py/binding/shape.hpp"

#include <pybind11/numpy.h>

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

namespace rararerud_py::arrays {

/// The full result shape: the batch extent when there is one, then the item.
class NdArrayAllocator {
public:
    NdArrayAllocator(std::optional<std::size_t> batch, std::span<const std::size_t> item);

    std::span<const std::size_t> shape() const { return {dims_.data(), ndim_}; }
    std::size_t item_size() const;

    /// A new array of float32 (or uint32 counts, bool flags); `fill(flat,
    /// item_size)` runs unless the item is empty.
    template <class T = float, class Fill>
    pybind11::array_t<T> alloc(Fill&& fill) const {
        pybind11::array_t<T> array(std::vector<pybind11::ssize_t>(dims_.begin(), dims_.begin() + ndim_));
        run(array, fill);
        return array;
    }

    /// Fills `out` after checking its shape (`ValueError`), that it can be
    /// borrowed exclusively (`ValueError`: read-only, or overlapping an input) and
    /// that it is C-contiguous (`TypeError`; a Fortran-ordered `out` would be
    /// written in the wrong order).
    template <class Fill>
    void fill(pybind11::array_t<float>& out, Fill&& fill) const {
        check_out_shape(out);
        const ArrayBorrow borrow(out, ArrayBorrow::Kind::Exclusive);
        if ((out.flags() & pybind11::array::c_style) == 0) not_contiguous();
        run(out, fill);
    }

private:
    template <class T, class Fill>
    void run(pybind11::array_t<T>& array, Fill& fill) const {
        const std::size_t item = item_size();
        if (item == 0) return;
        fill(std::span<T>(array.mutable_data(), static_cast<std::size_t>(array.size())), item);
    }

    void check_out_shape(const pybind11::array& out) const;

    // Held inline: a call into a caller's `out` allocates nothing for its shape.
    static constexpr std::size_t kMaxDims = 8;
    std::array<std::size_t, kMaxDims> dims_{};
    std::size_t ndim_ = 0;
    bool batched_;
};

}  // namespace rararerud_py::arrays
