#pragma once

// Whether an input holds one value set for every selected world or one per
// world, judged from its shape alone.

#include <cstddef>
#include <optional>
#include <span>
#include <string>

namespace rararerud_py::arrays {

enum class ArrayLayout : unsigned char { Broadcast, PerWorld };

/// Unbatched data takes the item shape only; batched data the item shape
/// (broadcast) or a leading extent and the item shape (per world; with
/// `batch_size` the extent must equal it). Otherwise `ValueError` with one of
/// the four "Invalid array shape: …" texts.
ArrayLayout check_array_shape(std::span<const std::size_t> shape, bool batched, std::span<const std::size_t> item,
                              std::optional<std::size_t> batch_size);

/// A shape as "[4, 7]".
std::string shape_text(std::span<const std::size_t> shape);

}  // namespace rararerud_py::arrays
