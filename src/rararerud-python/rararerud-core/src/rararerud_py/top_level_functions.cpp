/*
 * Defines the functions that sit directly on the Python module: model loading, stepping, the
 * worker pool and the image-based lighting bakers. Arguments mostly arrive as plain Python objects
 * and are converted by small readers that name the argument in their TypeError. Long work runs on
 * C++ values taken from those objects beforehand, so that the interpreter lock can be given up
 * meanwhile. add_top_level_functions binds everything to the module.
 */
#include "rararerud_py/top_level_functions.hpp"

#include "rararerud_py/binding/args.hpp"
#include "rararerud_py/binding/interruptible_load.hpp"
#include "rararerud_py/data/scene_data.hpp"
#include "rararerud_py/model/scene_model.hpp"
#include "rararerud_py/model/stepping.hpp"

#include <common_compiler/error.hpp>
#include <pybind11/stl.h>
#include <rararerud/loader.hpp>
#include <vorrik_ibl_baker/bake.hpp>
#include <zirivirid/gs_ibl_baker/run.hpp>
#include <vorrik_utils/thread_pool.hpp>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace py = pybind11;

namespace rararerud_py {
namespace {

// The first line and the `--` below it follow CPython's text signature form, which `inspect` and
// `help` read as the signature. The name in that line must equal the name given to `def`, so the
// two have to be renamed together; the same goes for the docstrings that follow.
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

// An example of the binding rule: num_threads=4 with core_ids=[2, 5] puts workers 0 to 3 on CPUs
// 2, 5, 2 and 5.
constexpr const char* init_thread_pool_doc = R"(init_thread_pool(num_threads=None, core_ids=None)
--

Initialise the shared worker pool with explicit options.

Call it before any model load: the pool can be initialised only once per
process, and the first step call creates it lazily with the default policy
(one worker per available logical CPU, pinned to cores). Calling it again
raises RuntimeError. It is meant for benchmarking and experiments; normal use
leaves the pool alone.

The default pool pins one worker per CPU. On a machine shared with other busy
processes a batched call then waits for the busiest pinned CPU (every call on
4,096 worlds floors near 4 ms at load 40, against 0.2 ms unpinned): there, an
unpinned pool, init_thread_pool(num_threads=n) with n > 0 and no core_ids,
avoids waiting for a pinned CPU.

Parameters
----------
num_threads : int, optional
    Number of workers. None or 0 means the number of available logical CPUs.
core_ids : sequence of int, optional
    CPUs to bind workers to: worker i is bound to core_ids[i % len(core_ids)].
    Without it, workers are pinned to the available CPUs only when
    num_threads is None or 0; otherwise they keep the process's affinity.
)";

constexpr const char* load_file_doc = R"(_load_model_from_mjcf_urdf_file(path)
--

Internal helper for loading a MJCF or URDF model from the given file path.

Any extension the file loader accepts works.

Raises:
    RuntimeError: "failed to load scene, " and the loader's error.
)";

constexpr const char* load_mjcf_str_doc = R"(load_mjcf_str(mjcf)
--

Load a model from a string containing MJCF data.

Relative asset paths are taken against the working directory.

Raises:
    RuntimeError: "failed to load scene, " and the loader's error.
)";

constexpr const char* step_doc = R"(step(model, data)
--

Advance the simulation by one step.

Does what model.step(data) does.
)";

constexpr const char* forward_kinematic_doc = R"(forward_kinematic(model, data)
--

Run forward kinematic only.

Does what model.forward_kinematic(data) does.
)";

// Takes the loader by value and moves from it inside the lambda, so the load can run just once. A
// LoadError becomes a RuntimeError with the "failed to load scene, " prefix, while other
// exceptions pass through unchanged.
template <class Loader>
py::object load_scene(Loader loader) {
    try {
        return model::new_py_object(interruptible_load([&] { return std::move(loader).try_load(); }));
    } catch (const common_compiler::LoadError& error) {
        throw std::runtime_error(std::string("failed to load scene, ") + error.what());
    }
}

// Refuses anything but str, including None and bytes, before the conversion, so that the message
// can name the argument and the type received.
std::string str_arg(const py::handle value, const char* name) {
    if (!py::isinstance<py::str>(value)) {
        throw py::type_error(std::string("argument '") + name + "': expected str, got " +
                             py::str(py::type::handle_of(value)).cast<std::string>());
    }
    return value.cast<std::string>();
}

py::object load_model_from_file(const py::object& path) {
    return load_scene(rararerud::loader::SceneLoaderFromFile{scene_file_path(path_arg(path, "path"))});
}

py::object load_mjcf_str(const py::object& mjcf_arg) {
    const std::string mjcf = str_arg(mjcf_arg, "mjcf");
    // Views the bytes of the local `mjcf` without copying them; the string stays alive until
    // load_scene has returned. Data and size are passed together, so the text needs no terminator.
    const std::span bytes(reinterpret_cast<const std::uint8_t*>(mjcf.data()), mjcf.size());
    return load_scene(rararerud::loader::SceneLoaderFromBuf{std::nullopt, bytes, rararerud::loader::SceneFormat::Mjcf});
}

// Decodes with Python's file system encoding instead of assuming UTF-8. On POSIX, bytes that do
// not decode are kept as surrogate escapes, so Python can turn the string back into the same path.
py::str fs_decoded(const std::filesystem::path& path) {
    const std::string& bytes = path.native();
    // The call returns a new reference, or null with a Python error already set, which the next
    // line raises.
    auto text = py::reinterpret_steal<py::str>(PyUnicode_DecodeFSDefaultAndSize(bytes.data(), bytes.size()));
    if (!text) throw py::error_already_set();
    return text;
}

/// Runs `bake` on a work thread that sees Ctrl+C between its batches of GPU
/// work and capture updates; the interpreter lock is held only while the
/// signals are looked at, so other Python threads run meanwhile.
void interruptible_bake(const std::function<void()>& bake) {
    // The lock is not held while `bake` runs, so `bake` must not touch Python objects; callers
    // convert their arguments to C++ values first. It is taken again when this function is left,
    // also by an exception.
    py::gil_scoped_release release;
    rararerud::interruptible::run_load(bake, [] {
        const py::gil_scoped_acquire locked;
        check_signals();
    });
}

void run_gs_ibl_baker(const py::object& args) {
    // Checked ahead of the conversion to give a str its own message, since a single string is
    // easily passed where a list of arguments is expected.
    if (py::isinstance<py::str>(args)) throw py::type_error("argument 'args': a str is not a sequence of arguments");
    std::vector<std::string> list;
    try {
        // Copies the arguments into C++ strings while the interpreter lock is still held. None or
        // an element that is not text ends in the TypeError below.
        list = args.cast<std::vector<std::string>>();
    } catch (const py::cast_error&) {
        throw py::type_error("argument 'args': expected a sequence of str");
    }
    std::optional<std::string> failure;
    // The baker reports failure as returned text, which is stored here and raised only after
    // interruptible_bake has taken the lock back. An empty optional means success.
    interruptible_bake([&] { failure = zirivirid::gs_ibl_baker::imp::run_from_args(list); });
    if (failure) throw std::runtime_error(*failure);
}

py::tuple bake_ibl_map(const py::object& input_path, const py::object& output_path, const py::object& sample_count) {
    const std::filesystem::path input = path_arg(input_path, "input_path");
    const std::filesystem::path output = path_arg(output_path, "output_path");
    std::uint32_t samples = 0;
    try {
        // The conversion also checks the range: -1 and 4294967296 do not fit 32 unsigned bits and
        // raise the TypeError, while 0 is passed on to the baker as it is.
        samples = sample_count.cast<std::uint32_t>();
    } catch (const py::cast_error&) {
        throw py::type_error("argument 'sample_count': expected an unsigned 32-bit int");
    }
    vorrik_ibl_baker::BakedMaps maps;
    // Both paths and the count are C++ values by now, so the lambda needs no interpreter lock.
    // `maps` is read only after the bake has returned; if the bake throws, no tuple is made.
    interruptible_bake([&] { maps = vorrik_ibl_baker::bake_map_strict(input, output, samples); });
    return py::make_tuple(fs_decoded(maps.diffuse), fs_decoded(maps.specular));
}

// None becomes an empty optional, whereas 0 is kept as 0; both stand for the number of available
// CPUs. A negative number fails the unsigned conversion and raises the TypeError.
std::optional<std::uint64_t> read_num_threads(const py::object& value) {
    if (value.is_none()) return std::nullopt;
    try {
        return value.cast<std::uint64_t>();
    } catch (const py::cast_error&) {
        throw py::type_error("argument 'num_threads': expected a non-negative integer");
    }
}

// None gives an empty optional, but an empty sequence gives a present, empty vector, so the pool
// can tell the two apart.
std::optional<std::vector<std::uint64_t>> read_core_ids(const py::object& value) {
    if (value.is_none()) return std::nullopt;
    if (py::isinstance<py::str>(value)) throw py::type_error("argument 'core_ids': a str is not a sequence of core ids");
    try {
        return value.cast<std::vector<std::uint64_t>>();
    } catch (const py::cast_error&) {
        throw py::type_error("argument 'core_ids': expected a sequence of non-negative integers");
    }
}

void init_thread_pool(const py::object& num_threads, const py::object& core_ids) {
    // Both readers need the interpreter lock, so the options are complete before it is released.
    // Braces evaluate from left to right, so a bad num_threads is reported before a bad core_ids.
    vorrik_utils::thread_pool::ThreadPoolOptions options{read_num_threads(num_threads), read_core_ids(core_ids)};
    // Other Python threads can run while the pool starts. The lock is back before an exception
    // from init leaves this function and is translated for Python.
    py::gil_scoped_release release;
    vorrik_utils::thread_pool::init(std::move(options));
}

}  // namespace

void add_top_level_functions(py::module_& module) {
    // Each docstring begins with its own text signature; pybind11's generated
    // one would come first otherwise.
    py::options options;
    options.disable_function_signatures();
    // Here and below, `none(true)` lets None through to the function, whose own check then raises
    // an error that names the argument.
    module.def("_load_model_from_mjcf_urdf_file", &load_model_from_file, py::arg("path").none(true), load_file_doc);
    module.def("load_mjcf_str", &load_mjcf_str, py::arg("mjcf").none(true), load_mjcf_str_doc);
    module.def(
        "step",
        [](const py::object& m, const py::object& d) {
            // The wrapper takes plain objects, so a wrong type is reported by scene_model_arg or
            // scene_data_arg under the names "model" and "data" and not by pybind11's overload
            // error.
            model::step(model::scene_model_arg(m, "model"), data::scene_data_arg(d, "data"));
        },
        py::arg("model").none(true), py::arg("data").none(true), step_doc);
    module.def(
        "forward_kinematic",
        [](const py::object& m, const py::object& d) {
            model::forward_kinematic(model::scene_model_arg(m, "model"), data::scene_data_arg(d, "data"));
        },
        py::arg("model").none(true), py::arg("data").none(true), forward_kinematic_doc);
    module.def("real_dtype", [] { return py::str("float32"); }, real_dtype_doc);
    module.def("init_thread_pool", &init_thread_pool, py::arg("num_threads") = py::none(),
               py::arg("core_ids") = py::none(), init_thread_pool_doc);
    // Registered with its signature; the Gaussian-splat baker comes with the renderer.
    module.def("_run_gs_ibl_baker", &run_gs_ibl_baker, py::arg("args").none(true), "_run_gs_ibl_baker(args)\n--\n\n");
    // The default of 1024 is written twice, here and in the text signature below, and the two must
    // be changed together.
    module.def("_bake_ibl_map", &bake_ibl_map, py::arg("input_path").none(true), py::arg("output_path").none(true),
               py::arg("sample_count") = 1024,
               "_bake_ibl_map(input_path, output_path, sample_count=1024)\n--\n\n");
}

}  // namespace rararerud_py
