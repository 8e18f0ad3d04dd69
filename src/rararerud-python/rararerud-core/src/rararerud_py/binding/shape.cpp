/*
 * Sorts an array by its shape alone into one value set shared by the selected worlds or one set
 * per world, and raises ValueError with the accepted shapes when it is neither. Rank is compared
 * first, because it settles which message fits.
 */
#include "rararerud_py/binding/shape.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <pybind11/pybind11.h>

#include <algorithm>

namespace rararerud_py::arrays {

std::string shape_text(std::span<const std::size_t> shape) { return fmt::format("[{}]", fmt::join(shape, ", ")); }

ArrayLayout check_array_shape(std::span<const std::size_t> shape, bool batched, std::span<const std::size_t> item,
                              std::optional<std::size_t> batch_size) {
    const bool is_item = std::ranges::equal(shape, item);
    // Equal rank leaves only the broadcast reading, so for item [7] the shape [7] passes and [6]
    // fails here, batched or not.
    if (!batched || shape.size() == item.size()) {
        if (is_item) return ArrayLayout::Broadcast;
        throw pybind11::value_error(
            fmt::format("Invalid array shape: {}. Expected shape: {}.", shape_text(shape), shape_text(item)));
    }
    if (shape.size() < item.size()) {
        const std::string want = shape_text(item);
        throw pybind11::value_error(
            fmt::format("Invalid array shape: {}. Expected shape: [N, {}] or {}.", shape_text(shape), want, want));
    }
    if (shape.size() == item.size() + 1 && std::ranges::equal(shape.subspan(1), item)) {
        // For item [7] and four worlds, [4, 7] passes and [3, 7] fails. Without `batch_size` the
        // leading extent is free, zero included.
        if (batch_size && shape[0] != *batch_size) {
            const std::string want = shape_text(item);
            throw pybind11::value_error(fmt::format("Invalid array shape: {}. Expected shape: [{}, {}] or {}.",
                                                    shape_text(shape), *batch_size, want, want));
        }
        return ArrayLayout::PerWorld;
    }
    throw pybind11::value_error(
        fmt::format("Invalid array shape: {}. Expected shape: [N, {}].", shape_text(shape), shape_text(item)));
}

}  // namespace rararerud_py::arrays
