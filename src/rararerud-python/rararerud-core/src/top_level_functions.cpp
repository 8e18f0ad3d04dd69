/*
 * Two functions are added to the Python module: one reports the scalar dtype name, the other
 * starts the shared worker pool. For the pool, the Python arguments are first turned into native
 * optionals, then the GIL is dropped and the options are handed to
 * `vorrik_utils::thread_pool::init`. Conversion has to come first because it touches Python
 * objects.
 */
#include "top_level_functions.hpp"

#include <pybind11/stl.h>
#include <vorrik_utils/thread_pool.hpp>

#include <cstdint>
#include <optional>
#include <vector>

namespace py = pybind11;

namespace rararerud_py {
namespace {

constexpr const char* real_dtype_doc = R"(real_dtype()
--

Get the numpy dtype name of the scalar type used by this build.

Returns
-------
str
    "float32" for the default build, "float64" for a build with 64-bit reals.

Note
----
Floating-point arrays exchanged with the simulation follow this dtype; make a
NumPy dtype from the result to align buffers and assertions with it.
)";

constexpr const char* init_thread_pool_doc = R"(init_thread_pool(num_threads=None, core_ids=None)
--

Initialise the shared worker pool with explicit options.

Call it before any model load: the pool can be initialised only once per
process, and the first step call creates it lazily with the default policy
(one worker per available logical CPU, pinned to cores). Calling it again
raises RuntimeError. It is meant for benchmarking and experiments; normal use
leaves the pool alone.

Parameters
----------
num_threads : int, optional
    Number of workers. None or 0 means the number of available logical CPUs.
core_ids : sequence of int, optional
    CPUs to bind workers to: worker i is bound to core_ids[i % len(core_ids)].
    Without it, workers are pinned to the available CPUs only when
    num_threads is None or 0; otherwise they keep the process's affinity.
)";

// Zero is passed on as a value, not folded into nullopt. A value that does not convert, such as -1
// or "4", becomes a TypeError naming the argument.
std::optional<std::uint64_t> read_num_threads(const py::object& value) {
    if (value.is_none()) return std::nullopt;
    try {
        return value.cast<std::uint64_t>();
    } catch (const py::cast_error&) {
        throw py::type_error("argument 'num_threads': expected a non-negative integer");
    }
}

std::optional<std::vector<std::uint64_t>> read_core_ids(const py::object& value) {
    if (value.is_none()) return std::nullopt;
    // A str is itself a Python sequence, so it is refused ahead of the cast with a message of its
    // own.
    if (py::isinstance<py::str>(value)) throw py::type_error("argument 'core_ids': a str is not a sequence of core ids");
    try {
        return value.cast<std::vector<std::uint64_t>>();
    } catch (const py::cast_error&) {
        throw py::type_error("argument 'core_ids': expected a sequence of non-negative integers");
    }
}

void init_thread_pool(const py::object& num_threads, const py::object& core_ids) {
    vorrik_utils::thread_pool::ThreadPoolOptions options{read_num_threads(num_threads), read_core_ids(core_ids)};
    // From here only native data is used. The guard takes the GIL back on return and also when
    // `init` throws, before the exception is turned into a Python one.
    py::gil_scoped_release release;
    vorrik_utils::thread_pool::init(std::move(options));
}

}  // namespace

void add_top_level_functions(py::module_& module) {
    // Each docstring begins with its own text signature; pybind11's generated
    // one would come first otherwise.
    py::options options;
    // The setting lasts as long as `options` lives, so it must be in force before the `def` calls
    // below.
    options.disable_function_signatures();
    module.def("real_dtype", [] { return py::str("float32"); }, real_dtype_doc);
    module.def("init_thread_pool", &init_thread_pool, py::arg("num_threads") = py::none(),
               py::arg("core_ids") = py::none(), init_thread_pool_doc);
}

}  // namespace rararerud_py
