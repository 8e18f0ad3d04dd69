/*
 * Holds the expected shape of an output array, an optional batch dimension followed by the item's,
 * and checks a caller's array against it.
 */
#include "arrays/ndarray.hpp"

#include <fmt/format.h>

#include <functional>
#include <numeric>

namespace py = pybind11;

namespace rararerud_py::arrays {

NdArrayAllocator::NdArrayAllocator(std::optional<std::size_t> batch, std::span<const std::size_t> item)
    : batched_(batch.has_value()) {
    shape_.reserve(item.size() + 1);
    // A batch of 4 with item {3} gives {4, 3}; no batch gives {3}. A batch of 0 still adds its
    // dimension.
    if (batch) shape_.push_back(*batch);
    shape_.insert(shape_.end(), item.begin(), item.end());
}

std::size_t NdArrayAllocator::item_size() const {
    const auto item = std::span(shape_).subspan(batched_ ? 1 : 0);
    // Starting from 1 makes an empty item, a scalar per world, count as one value.
    return std::accumulate(item.begin(), item.end(), std::size_t{1}, std::multiplies<>());
}

void NdArrayAllocator::check_out_shape(const py::array& out) const {
    std::vector<std::size_t> got(static_cast<std::size_t>(out.ndim()));
    for (std::size_t d = 0; d < got.size(); ++d) got[d] = static_cast<std::size_t>(out.shape(static_cast<py::ssize_t>(d)));
    // Rank and extents must both match, with no broadcasting: {1, 3} is refused where {3} is
    // expected.
    if (got != shape_) {
        throw py::value_error(fmt::format("output array shape {} does not match expected shape {}", shape_text(got),
                                          shape_text(shape_)));
    }
}

}  // namespace rararerud_py::arrays
