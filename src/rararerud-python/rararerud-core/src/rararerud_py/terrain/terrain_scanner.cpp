/*
 * Implements `TerrainScanner`, which samples a height field at a fixed pattern of points around a
 * link, for each selected world. make_scanner checks the arguments once and stores indices,
 * offsets and the sample grid next to the model they belong to. scan then confirms that the data
 * belongs to that same model, reads the poses of the geometry and the link in each world, and lets
 * the kernel write one row per world.
 */
#include "rararerud_py/terrain/terrain_scanner.hpp"

#include "rararerud_py/binding/batched.hpp"
#include "rararerud_py/binding/float_values.hpp"
#include "rararerud_py/binding/same_model.hpp"
#include "rararerud_py/binding/scene_data.hpp"
#include "rararerud_py/binding/scene_model.hpp"
#include "rararerud_py/binding/shape.hpp"
#include "rararerud_py/model/geom_hfield.hpp"

#include <rararerud_core/model/hfield.hpp>
#include <rararerud_hl/model/viewer.hpp>
#include <rararerud_hl/model/views.hpp>
#include <rararerud_per_world_kernels/hfield_sampling.hpp>
#include <vorrik_utils/asset.hpp>

#include <fmt/format.h>
#include <pybind11/numpy.h>

#include <array>
#include <string>
#include <vector>

namespace py = pybind11;

namespace rararerud_py::terrain {

namespace {

using rararerud_core::model::hfield::HField;
using HFieldSet = vorrik_utils::asset::AssetSet<HField>;
using rararerud_hl::model::viewer::SceneTreeViewer;

// What a scan needs, settled at construction. The indices mean something only within `model`,
// which is held as a Python object so that it lives as long as the scanner.
struct PyTerrainScanner {
    std::vector<std::array<float, 2>> offsets;
    py::object model;
    std::size_t geom = 0;
    std::size_t frame = 0;
    // Position of the height field in the model's HFieldSet, not the geometry's index; geom_hfield
    // supplies it.
    std::size_t hfield = 0;
    kernels::HFieldSampleGrid grid;
    bool clearance = false;
};

/// A view of the class `type_name` of the module: its model and index.
std::pair<py::object, std::size_t> view_arg(const py::handle value, const char* type_name, const char* name) {
    // The class is looked up by name at call time, so no C++ type of the view is needed here. A
    // missing class counts as a mismatch and gives the same TypeError as a value of another type.
    const py::module_ module = py::module_::import("rararerud");
    if (!py::hasattr(module, type_name) || !py::isinstance(value, module.attr(type_name))) {
        throw py::type_error(fmt::format("argument '{}': expected {}, got {}", name, type_name,
                                         py::str(py::type::handle_of(value)).cast<std::string>()));
    }
    return {value.attr("model"), value.attr("index").cast<std::size_t>()};
}

PyTerrainScanner make_scanner(const py::object& terrain, const py::object& frame, const py::object& offsets_arg,
                              const std::string& alignment, const std::string& output) {
    auto [terrain_model, geom] = view_arg(terrain, "GeomHField", "terrain");
    auto [frame_model, link] = view_arg(frame, "Link", "frame");
    const arrays::ArrayInput offsets = arrays::array_input(offsets_arg, "offsets");
    if (alignment != "yaw") throw py::value_error(fmt::format("unsupported alignment: \"{}\", expected \"yaw\"", alignment));
    if (output != "height" && output != "clearance") {
        throw py::value_error(fmt::format("unsupported output: \"{}\", expected \"height\" or \"clearance\"", output));
    }
    // Zero rows pass this check: shape (0, 2) makes a scanner without points, whose rows are
    // empty.
    if (offsets.shape.size() != 2 || offsets.shape[1] != 2) {
        throw py::value_error("offsets must have shape (N, 2), got " + arrays::shape_text(offsets.shape));
    }
    PyTerrainScanner scanner;
    const binding::FloatValues values(offsets.array);
    const std::span<const float> flat = values.values();
    // The values are read row by row as x, y pairs: with shape (3, 2), i = 1 takes flat[2] and
    // flat[3]. `values` must outlive `flat`, which is a span obtained from it.
    for (std::size_t i = 0; i < offsets.shape[0]; ++i) scanner.offsets.push_back({flat[2 * i], flat[2 * i + 1]});
    // Compares object identity, not content, so two models loaded from the same file are refused.
    // Without this check the link index could be applied to a model it was not taken from.
    if (!terrain_model.is(frame_model)) throw py::value_error("terrain and frame must belong to the same SceneModel");
    model::SceneModel& scene_model = terrain_model.cast<model::SceneModel&>();
    // Held to the end of the function, since `field` is a reference into the model while the grid
    // is derived from it.
    const auto borrow = scene_model.object_borrow().shared();
    const HField& field =
        model::geom_hfield(scene_model, geom, scanner.hfield, "GeomHField has no associated height field asset");
    scanner.model = terrain_model;
    scanner.geom = geom;
    scanner.frame = link;
    scanner.grid = kernels::HFieldSampleGrid::of(field);
    scanner.clearance = output == "clearance";
    return scanner;
}

py::array_t<float> scan(const PyTerrainScanner& scanner, const py::object& data_arg, const py::object& out_arg) {
    data::SceneData& data = data::scene_data_arg(data_arg, "data");
    auto out = arrays::out_arg(out_arg);
    // Taken from the stored Python object, so the reference is valid for as long as the scanner
    // is.
    model::SceneModel& scene_model = scanner.model.cast<model::SceneModel&>();
    // Indices cached from one model must never read the worlds of another.
    model::check_same_model(scene_model, data);
    // Keeps the model under a shared borrow until the array is built; `viewer`, `link`, `geom` and
    // `field` all refer into it.
    const auto borrow = scene_model.object_borrow().shared();
    const SceneTreeViewer viewer(scene_model.model());
    const auto link = viewer.link(scanner.frame);
    const rararerud_hl::model::views::GeometryView geom(viewer, scanner.geom);
    // The field is looked up again on each scan, and just its index and grid are cached.
    const HField& field = *scene_model.model().components().get<HFieldSet>().at(scanner.hfield);
    // The trailing dimension of the result: 25 offsets over data of shape (4096,) give an array of
    // shape (4096, 25).
    const std::array<std::size_t, 1> item{scanner.offsets.size()};
    // Called with one world and the row of N floats that belongs to it. With the surface at z =
    // 0.4 and the frame at z = 1.5, a height scanner writes 0.4 and a clearance scanner 1.1. The
    // lambda captures locals by reference, so it must not be kept beyond this call.
    const auto kernel = [&](const data::InstanceState& world, std::span<float> row) {
        kernels::scan_terrain(field.heights, scanner.grid, geom.get_pose(world), link.get_pose(world), scanner.offsets,
                              scanner.clearance, row);
    };
    return arrays::build_ndarray(data, item, kernel, std::move(out));
}

constexpr const char* scan_doc = R"(scan(self, data, out=None)
--

Perform a batched terrain height scan.

For each selected world: read the frame link's pose, take its heading (yaw), turn each offset by it and place it at
the link's origin in world XY, sample the terrain there by bilinear interpolation (points beyond the field take the
nearest edge) and write the surface's world z, or for "clearance" the frame's z minus it.

Returns a float32 array of shape (*data.shape, N), or `out` filled in place (C-contiguous, writeable, that shape).
)";

}  // namespace

void register_terrain_scanner(py::module_& module) {
    py::options options;
    // The docstrings below carry their own signatures. The setting lasts until `options` is
    // destroyed at the end of the function.
    options.disable_function_signatures();
    py::class_<PyTerrainScanner>(module, "TerrainScanner",
                                 "TerrainScanner(terrain, frame, offsets, alignment=\"yaw\", output=\"height\")\n--\n\n"
                                 "A scanner object for batched frame-relative terrain height sampling.")
        .def(py::init(&make_scanner), py::arg("terrain"), py::arg("frame"), py::arg("offsets"),
             py::arg("alignment") = "yaw", py::arg("output") = "height",
             "__init__(self, terrain, frame, offsets, alignment=\"yaw\", output=\"height\")\n--\n\n"
             "A scanner of the height field geometry `terrain` at `offsets` around the link `frame`.")
        .def("scan", &scan, py::arg("data"), py::arg("out") = py::none(), scan_doc);
}

}  // namespace rararerud_py::terrain
