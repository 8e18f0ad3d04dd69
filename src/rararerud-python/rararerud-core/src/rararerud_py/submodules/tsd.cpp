/*
 * Provides the functions of `rararerud.tsd` that turn a file, a string or MessagePack bytes into a
 * World, and a World into a SceneModel. Each function checks its Python arguments first, then runs
 * a loader inside interruptible_load and converts the result back to a Python object. The three
 * readers return through world_to_python; build goes the other way, through world_from_python, and
 * returns a model object.
 */
#include "rararerud_py/submodules/tsd.hpp"

#include "rararerud_py/binding/args.hpp"
#include "rararerud_py/binding/interruptible_load.hpp"
#include "rararerud_py/binding/scene_model.hpp"

#include <rararerud/loader.hpp>
#include <tarquen_scene_descriptor/python/register.hpp>
#include <tarquen_scene_descriptor/python/world_draft.hpp>

#include <span>
#include <string>

namespace rararerud_py::tsd {

namespace py = pybind11;
namespace loader = rararerud::loader;
namespace bindings = tarquen_scene_descriptor::pybindings;

namespace {

constexpr const char* kFromFileDoc = R"(_from_mjcf_urdf_file(path)
--

Internal helper for loading a MJCF or URDF file as a World.

Args:
    path: Path to the model file.

Returns:
    World: The loaded world data.)";

constexpr const char* kFromStrDoc = R"(from_str(string, format="mjcf", file_path=None)
--

Load string and return a World for transformation and building.

Args:
    string: The MJCF or URDF model text.
    format: One of "mjcf" or "urdf".
    file_path: Optional file path whose parent directory is used for resolving relative asset paths.

Returns:
    World: The loaded world data.)";

constexpr const char* kFromMsgpackDoc = R"(from_msgpack(data, file_path)
--

Load TSD from MessagePack binary data.

This is more efficient than JSON for large models.

Args:
    data: MessagePack binary data (bytes).
    file_path: File path whose parent directory is used for resolving relative asset paths.

Returns:
    World: The loaded world data.)";

constexpr const char* kBuildDoc = R"(build(world)
--

Build a world into a SceneModel ready for simulation.

The base directory for resolving relative asset paths is derived from `source_path` on the World
(set when a World is read from a file). A World read with `from_str` or `from_msgpack` has no
`source_path`, so its asset paths must be absolute.

Args:
    world: The world to build.

Returns:
    SceneModel: The built scene model.)";

// Accepts str and its subclasses; anything else raises a TypeError naming the argument and the
// type received, for example "argument 'string': 'int' object cannot be converted to 'PyString'".
std::string text_arg(py::handle value, const char* name) {
    if (!PyUnicode_Check(value.ptr())) {
        throw py::type_error(std::string("argument '") + name + "': '" +
                             std::string(py::str(py::type::handle_of(value).attr("__name__"))) +
                             "' object cannot be converted to 'PyString'");
    }
    return value.cast<std::string>();
}

// Only a view of the text is made, without a copy, so the storage behind `text` must stay alive
// until the loader has finished.
std::span<const std::uint8_t> bytes_of(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

py::object from_file(py::handle path) {
    const std::filesystem::path file = scene_file_path(path_arg(path, "path"));
    return bindings::world_to_python(interruptible_load([&] { return loader::TsdLoaderFromFile{file}.try_load(); }));
}

py::object from_str(py::handle string, py::handle format, py::handle file_path) {
    const std::string text = text_arg(string, "string");
    const std::string name = text_arg(format, "format");
    std::optional<std::filesystem::path> path;
    if (!file_path.is_none()) path = path_arg(file_path, "file_path");
    // Lowercasing makes the choice independent of letter case, so "MJCF" selects Mjcf, while
    // `name` keeps the caller's spelling for the error message. The format's value is looked at
    // after all argument types have been checked, so a file_path of the wrong type is reported
    // before an unknown format.
    const std::string lower = py::str(format).attr("lower")().cast<std::string>();
    loader::SceneFormat scene_format;
    if (lower == "mjcf") {
        scene_format = loader::SceneFormat::Mjcf;
    } else if (lower == "urdf") {
        scene_format = loader::SceneFormat::Urdf;
    } else if (lower == "tsd") {
        scene_format = loader::SceneFormat::Tsd;
    } else {
        throw std::runtime_error("Invalid input format:" + name + ", only `mjcf`,`urdf`,`tsd` are allowed");
    }
    // The lambda borrows `path` and `text` from this frame, so the load has to end before the
    // function returns. An empty `path` means that the caller gave no file_path.
    return bindings::world_to_python(
        interruptible_load([&] { return loader::TsdLoaderFromBuf{path, bytes_of(text), scene_format}.try_load(); }));
}

py::object from_msgpack(py::handle data, py::handle file_path) {
    if (!PyBytes_Check(data.ptr())) {
        throw py::type_error("argument 'data': '" + std::string(py::str(py::type::handle_of(data).attr("__name__"))) +
                             "' object cannot be converted to 'PyBytes'");
    }
    const std::filesystem::path path = path_arg(file_path, "file_path");
    // Points straight into the bytes object, which is immutable and is held by the caller during
    // the call. The explicit size matters because binary data may contain zero bytes.
    const std::string_view bytes(PyBytes_AS_STRING(data.ptr()), static_cast<std::size_t>(PyBytes_GET_SIZE(data.ptr())));
    return bindings::world_to_python(
        interruptible_load([&] { return loader::TsdLoaderFromMsgpack{path, bytes_of(bytes)}.try_load(); }));
}

py::object build(py::handle world) {
    // The World is converted to a C++ record before the load starts, so the loader works on that
    // record and not on the Python object. The record is moved into the loader, which means the
    // lambda can run just once.
    auto record = bindings::world_from_python(world, "world");
    return model::new_py_object(
        interruptible_load([&] { return loader::SceneLoaderFromTsd{std::move(record)}.try_load(); }));
}

}  // namespace

void fill(py::module_& tsd) {
    tsd.def("_from_mjcf_urdf_file", &from_file, py::arg("path"), kFromFileDoc);
    tsd.def("from_str", &from_str, py::arg("string"), py::arg("format") = py::str("mjcf"),
            py::arg("file_path") = py::none(), kFromStrDoc);
    tsd.def("from_msgpack", &from_msgpack, py::arg("data"), py::arg("file_path"), kFromMsgpackDoc);
    tsd.def("build", &build, py::arg("world"), kBuildDoc);
    bindings::register_classes(tsd);
}

}  // namespace rararerud_py::tsd
