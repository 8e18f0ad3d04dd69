#pragma once

// Batched reads and writes of a `SceneData`: the object and storage borrows,
// the allocator and the parallel loop, in the one order every call uses.

#include "rararerud_py/binding/ndarray.hpp"
#include "rararerud_py/binding/scene_data.hpp"
#include "rararerud_py/binding/shape.hpp"
#include "rararerud_py/parallel/fork_join.hpp"
#include "rararerud_py/parallel/parts.hpp"

#include <pybind11/numpy.h>

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

namespace rararerud_py::arrays {

/// The batch extent of the selection: none for one unbatched world.
std::optional<std::size_t> batch_of(const data::SceneData& data);

/// `out` as a float32 array, or `TypeError` naming the argument.
std::optional<pybind11::array_t<float>> out_arg(const pybind11::handle& out);

/// One item per selected world filled by `kernel(world, item, parts...)` into
/// a new array of float32 (or uint32 counts, bool flags). `parts` are
/// per-world inputs (`parallel/parts.hpp`).
template <class T, class Kernel, class... Parts>
pybind11::array_t<T> build_typed_ndarray(data::SceneData& data, std::span<const std::size_t> item,
                                         const Kernel& kernel, const Parts&... parts) {
    const NdArrayAllocator allocator(batch_of(data), item);
    const auto object_borrow = data.object_borrow().shared();
    const data::Reader reader = data.read();
    return allocator.alloc<T>([&](std::span<T> flat, std::size_t chunk) {
        parallel::parallel_for(kernel, reader.view, parallel::chunked_slice_mut(flat, chunk), parts...);
    });
}

/// One row per selected world filled by `kernel(world, row, parts...)`: a new
/// array, or `out` checked and filled (and returned).
template <class Kernel, class... Parts>
pybind11::array_t<float> build_ndarray(data::SceneData& data, std::span<const std::size_t> item, const Kernel& kernel,
                                       std::optional<pybind11::array_t<float>> out = std::nullopt,
                                       const Parts&... parts) {
    if (!out) return build_typed_ndarray<float>(data, item, kernel, parts...);
    const NdArrayAllocator allocator(batch_of(data), item);
    const auto object_borrow = data.object_borrow().shared();
    const data::Reader reader = data.read();
    allocator.fill(*out, [&](std::span<float> flat, std::size_t chunk) {
        parallel::parallel_for(kernel, reader.view, parallel::chunked_slice_mut(flat, chunk), parts...);
    });
    return *std::move(out);
}

/// An array-like input with its shape: an array as it is, anything else made
/// a float32 array by NumPy; a str or an unconvertible value is a `TypeError`
/// naming the argument `name`.
struct ArrayInput {
    pybind11::array array;
    std::vector<std::size_t> shape;
};
ArrayInput array_input(const pybind11::handle& value, const char* name);

}  // namespace rararerud_py::arrays
