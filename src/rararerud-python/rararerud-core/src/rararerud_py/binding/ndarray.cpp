/*
 * Holds a result shape of an optional batch extent followed by the item's extents, gives the
 * element count of one item, and compares a caller's array with that shape.
 */
#include "rararerud_py/binding/ndarray.hpp"

#include <fmt/format.h>
#include <vorrik_utils/check.hpp>

#include <functional>
#include <numeric>

namespace py = pybind11;

namespace rararerud_py::arrays {

NdArrayAllocator::NdArrayAllocator(std::optional<std::size_t> batch, std::span<const std::size_t> item)
    : batched_(batch.has_value()) {
    // One slot is counted for the batch even when there is none, so an item has at most 7
    // dimensions.
    if (item.size() + 1 > kMaxDims) vorrik_utils::check::index_out_of_bounds(kMaxDims, item.size() + 1);
    if (batch) dims_[ndim_++] = *batch;
    for (const std::size_t d : item) dims_[ndim_++] = d;
}

std::size_t NdArrayAllocator::item_size() const {
    const auto item = shape().subspan(batched_ ? 1 : 0);
    // Shape (4, 3, 3) with a batch gives 9. An item without dimensions is a scalar and gives 1,
    // the empty product; a zero extent gives 0.
    return std::accumulate(item.begin(), item.end(), std::size_t{1}, std::multiplies<>());
}

void NdArrayAllocator::check_out_shape(const py::array& out) const {
    const auto rank = static_cast<std::size_t>(out.ndim());
    bool same = rank == ndim_;
    // Extents are compared only when the ranks agree, which also keeps d within the stored
    // dimensions.
    for (std::size_t d = 0; same && d < rank; ++d) same = static_cast<std::size_t>(out.shape(static_cast<py::ssize_t>(d))) == dims_[d];
    if (same) return;
    // The vector is built only for the error text, so a matching array costs no allocation.
    std::vector<std::size_t> got(rank);
    for (std::size_t d = 0; d < rank; ++d) got[d] = static_cast<std::size_t>(out.shape(static_cast<py::ssize_t>(d)));
    throw py::value_error(
        fmt::format("output array shape {} does not match expected shape {}", shape_text(got), shape_text(shape())));
}

}  // namespace rararerud_py::arrays
