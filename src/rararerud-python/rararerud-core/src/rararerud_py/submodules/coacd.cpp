/*
 * Exposes offline convex decomposition of mesh files to Python as one function and three report
 * types. `decompose` turns its Python arguments into C++ values, runs the whole bake without the
 * GIL and returns a `DecomposeReport`, which leads to the file reports and from there to the mesh
 * reports. A `DecomposeError` reaches Python as ValueError, while the reports have fields of their
 * own for a file's fatal error and a mesh's skip reason.
 */
#include "rararerud_py/submodules/coacd.hpp"

#include "rararerud_py/binding/args.hpp"

#include <rararerud_coacd/bake/runner.hpp>

#include <fmt/format.h>
#include <pybind11/stl.h>

namespace py = pybind11;

namespace rararerud_py::coacd {

namespace {

namespace bake = rararerud_coacd::bake;

// The text before `--` is the signature that Python's `inspect` reads. Its defaults are typed by
// hand, so a change to the `py::arg` defaults in `register_coacd` must be repeated here.
constexpr const char* kDecomposeDoc =
    "decompose(path, *, threshold=0.1, max_convex_hull=64, output=\"convex_parts\", dry_run=False)\n--\n\n"
    "Decompose mesh assets (.obj/.stl) into source-file-level convex-part output files.\n\nArgs:\n    path (str | os.PathLike): "
    "Mesh file (.obj/.stl), or a directory searched recursively.\n    threshold (float): CoACD threshold.\n    "
    "max_convex_hull (int): CoACD max convex hull count.\n    output (str | os.PathLike): Output directory, or a single `.obj` / "
    "`.stl` file for single-file input.\n        The default `convex_parts` writes one `{source_stem}_convex.obj` "
    "next to each source\n        mesh file.\n    dry_run (bool): Decompose and report planned output files but do "
    "not write them.\n\nReturns:\n    DecomposeReport: Structured report. Each source mesh file produces at most one "
    "merged\n    output file; if a source OBJ contains multiple `o`/`g` meshes, they are decomposed\n    separately "
    "and written into that same output file.";

bake::DecomposeReport decompose(const py::object& path, double threshold, std::int32_t max_convex_hull,
                                const py::object& output, bool dry_run) {
    // Both path arguments are converted while the GIL is still held, because the conversion reads
    // Python objects.
    const std::filesystem::path input = path_arg(path, "path");
    const bake::DecomposeOptions options{path_arg(output, "output").native(), threshold, max_convex_hull, dry_run};
    try {
        // Other Python threads can run during the decomposition. The guard sits inside the `try`
        // block, so unwinding takes the GIL back before the handler below runs. Nothing in its
        // scope may touch a Python object.
        const py::gil_scoped_release released;
        return bake::decompose_path(input, options);
    } catch (const bake::DecomposeError& error) {
        throw py::value_error(error.what());
    }
}

}  // namespace

void register_coacd(py::module_& coacd) {
    // The docstring begins with its own text signature.
    py::options options;
    // The setting lasts until `options` is destroyed at the end of this function, so it covers the
    // classes below as well.
    options.disable_function_signatures();
    coacd.def("decompose", &decompose, py::arg("path"), py::kw_only(), py::arg("threshold") = 0.1,
              py::arg("max_convex_hull") = 64, py::arg("output") = std::string(bake::kDefaultOutput),
              py::arg("dry_run") = false, kDecomposeDoc);
    // No constructor is bound, so Python gets reports only from `decompose`. The vector fields are
    // converted through `pybind11/stl.h`, so each read of `files` builds a new list and appending
    // to it leaves the report unchanged.
    py::class_<bake::DecomposeReport>(coacd, "DecomposeReport", "Aggregate report for offline CoACD decomposition.")
        .def_readonly("files", &bake::DecomposeReport::files, "list[FileReport]: Per-file decomposition reports.")
        .def("__repr__", [](const bake::DecomposeReport& r) { return fmt::format("DecomposeReport(files={})", r.files.size()); });
    // `path` goes through a lambda so that Python receives a str instead of a filesystem path,
    // which `pybind11/stl.h` alone does not convert.
    py::class_<bake::FileReport>(coacd, "FileReport", "Per-file report for offline CoACD decomposition.")
        .def_property_readonly("path", [](const bake::FileReport& r) { return r.path.string(); }, "str: Source mesh file path.")
        .def_readonly("fatal_error", &bake::FileReport::fatal_error,
                      "Optional[str]: Fatal file-level error, or `None` when the file was processed.")
        .def_readonly("meshes", &bake::FileReport::meshes, "list[MeshReport]: Per-mesh reports for this file.")
        .def("__repr__", [](const bake::FileReport& r) {
            return fmt::format("FileReport(path='{}', meshes={})", r.path.string(), r.meshes.size());
        });
    py::class_<bake::MeshReport>(coacd, "MeshReport", "Per-mesh report for offline CoACD decomposition.")
        .def_readonly("name", &bake::MeshReport::name, "str: In-file mesh name, or the file stem for single-mesh files.")
        .def_readonly("part_count", &bake::MeshReport::part_count, "int: Number of convex parts produced or planned.")
        .def_readonly("part_files", &bake::MeshReport::part_files,
                      "list[str]: Source-file-level convex-part output paths. With default output, these are\n"
                      "relative to the source mesh directory. With a custom output directory, these are relative\n"
                      "to that output directory. With explicit file output, this is the output file name.")
        .def_readonly("skipped_reason", &bake::MeshReport::skipped_reason,
                      "str: Skip or failure reason; empty when successful.")
        .def("__repr__", [](const bake::MeshReport& r) {
            return fmt::format("MeshReport(name='{}', part_count={})", r.name, r.part_count);
        });
}

}  // namespace rararerud_py::coacd
