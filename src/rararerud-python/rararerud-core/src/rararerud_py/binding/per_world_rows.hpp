#pragma once

// The one float input of a batched setter: one row for every selected world
// or one row per world, checked and made readable before any world is held.

#include "rararerud_py/binding/array_borrow.hpp"
#include "rararerud_py/binding/scene_data.hpp"

#include <pybind11/numpy.h>

#include <algorithm>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace rararerud_py::binding {

/// The rows of one input as a per-world part of the parallel loop: row i
/// belongs to world i; a single row for all worlds is read at stride 0.
class RowsPart {
public:
    RowsPart(const float* data, std::size_t rows, std::size_t width, std::size_t stride)
        : data_(data), rows_(rows), width_(width), stride_(stride) {}

    // An empty row still belongs to its world: the loop refuses a zero chunk.
    std::size_t chunk_size() const noexcept { return width_ == 0 ? 1 : width_; }
    std::size_t len() const noexcept { return rows_; }
    std::span<const float> item(std::size_t i) const noexcept { return {data_ + i * stride_, width_}; }
    std::pair<RowsPart, RowsPart> split_at(std::size_t mid) const {
        return {RowsPart(data_, mid, width_, stride_), RowsPart(data_ + mid * stride_, rows_ - mid, width_, stride_)};
    }

private:
    const float* data_;
    std::size_t rows_;
    std::size_t width_;
    std::size_t stride_;
};

/// Which forms a setter takes.
enum class RowsForm : unsigned char {
    /// The item shape (one row for all worlds) or (n, *item).
    OneOrPerWorld,
    /// (n, *item) only; unbatched data takes the item shape.
    PerWorldOnly,
};

/// A setter input: float32, float64, int32 or int64 array elements (any
/// other array is a `TypeError` "Expected a numpy array of floats. got
/// {type}"); the shape checked against `item` for a selection of `batch`
/// worlds (none: one unbatched world), where a per-world input must hold
/// exactly one row per selected world (`ValueError` "Invalid array shape:
/// …" with the batch size otherwise). A C-contiguous float32 array is read
/// in place under a shared borrow; any other array is copied in logical
/// index order, so a transposed or strided input gives row i to world i.
class PerWorldRows {
public:
    PerWorldRows(const pybind11::array& array, std::optional<std::size_t> batch, std::span<const std::size_t> item,
                 RowsForm form = RowsForm::OneOrPerWorld);
    /// One value for every selected world.
    PerWorldRows(float value, std::optional<std::size_t> batch);

    bool broadcast() const noexcept { return broadcast_; }
    std::size_t width() const noexcept { return width_; }
    /// Every value in row order; a single row for all worlds once.
    std::span<const float> values() const noexcept { return {data_, (broadcast_ ? 1 : worlds_) * width_}; }
    /// One row per selected world.
    RowsPart part() const noexcept { return {data_, worlds_, width_, broadcast_ ? 0 : width_}; }

    /// The first row holding a value that `refused` says no to.
    template <class Refused>
    std::optional<std::size_t> first_row_where(const Refused& refused) const {
        const std::span<const float> all = values();
        for (std::size_t i = 0; i < all.size(); ++i) {
            if (refused(all[i])) return i / std::max<std::size_t>(width_, 1);
        }
        return std::nullopt;
    }

    /// `ValueError` "{name} of world {w} is not finite" for the first row
    /// holding NaN or an infinity, `w` the world of `data` it was given for.
    void check_finite(const char* name, const data::SceneData& data) const;

private:
    std::optional<pybind11::array> array_;
    std::optional<arrays::ArrayBorrow> borrow_;
    std::vector<float> owned_;
    const float* data_ = nullptr;
    std::size_t worlds_ = 1;
    std::size_t width_ = 1;
    bool broadcast_ = false;
};

/// The world `row` of `rows` was given for, for an error's text: "world
/// 17", the number a user reads on the whole batch, or "every selected
/// world" for one row given for all.
std::string row_world(const data::SceneData& data, const PerWorldRows& rows, std::size_t row);

/// `value` as an array: an array as it is, a str refused, anything else
/// made a float32 array by NumPy; `TypeError` naming the argument `name`
/// when it cannot be.
pybind11::array array_arg(const pybind11::handle& value, const char* name);

/// `value` as an array when it is a number, a list, a tuple or an array;
/// anything else is a `TypeError` "Expected a numpy array of floats. got
/// {type}".
pybind11::array float_array_arg(const pybind11::handle& value);

/// The rows of `value` (`array_arg`) for `batch` worlds; a Python number
/// for an item of shape () needs no array.
PerWorldRows rows_arg(const pybind11::handle& value, const char* name, std::optional<std::size_t> batch,
                      std::span<const std::size_t> item, RowsForm form = RowsForm::OneOrPerWorld);

/// Rows of `width` values, one per selected world, given in any shape
/// (`float_array_arg`) and read in logical index order; `ValueError`
/// "Invalid array shape: {}. Expected shape: [{batch}, [{width}]]." unless
/// the input holds exactly one row per world.
PerWorldRows rows_in_any_shape(const pybind11::handle& value, std::optional<std::size_t> batch, std::size_t width);

}  // namespace rararerud_py::binding
