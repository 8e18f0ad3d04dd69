/*
 * Exposes height-field assets to Python as light views that hold a model and an asset index and
 * read the asset again on each access. The views come from SceneModel.get_hfield, by index or
 * name, and from the hfield property added here to Geom and GeomHField. Both paths settle the
 * index under a shared model borrow and release it before creating the view. Reads then go through
 * with_asset, which takes the borrow again. register_hfield extends Geom, GeomHField and
 * SceneModel, so these must already be in the module.
 */
#include "rararerud_py/model/hfield_view.hpp"

#include "rararerud_py/binding/element_view.hpp"
#include "rararerud_py/binding/selection_args.hpp"
#include "rararerud_py/model/scene_model.hpp"

#include <rararerud_core/model/hfield.hpp>
#include <vorrik_utils/asset.hpp>
#include <vorrik_utils/check.hpp>
#include <vorrik_utils/error.hpp>

#include <fmt/format.h>
#include <pybind11/numpy.h>

#include <algorithm>
#include <optional>
#include <utility>
#include <string>

namespace py = pybind11;

namespace rararerud_py::model {

namespace {

using rararerud_core::model::hfield::HField;
using HFieldSet = vorrik_utils::asset::AssetSet<HField>;
using rararerud_hl::model::viewer::SceneTreeViewer;
using tarquen_scene_descriptor::multibody::geom::ShapeType;

// Adds no state to ElementView: the owning Python model and the index into the asset set are the
// whole view.
struct PyHField : ElementView {};

// The caller must hold a borrow of the model while it uses the returned reference.
const HFieldSet& hfields(SceneModel& m) { return m.model().components().get<HFieldSet>(); }

/// Reads the asset under a shared borrow of the model.
template <class F>
auto with_asset(const PyHField& view, F&& read) {
    SceneModel& m = view.scene_model();
    // The borrow lasts until read has returned. The plain auto return type yields a value and not
    // a reference, so nothing handed back points into the asset.
    const auto borrow = m.object_borrow().shared();
    // The index was checked when the view was made; assets never change.
    return read(*hfields(m).at(view.index));
}

// The argument's name goes into the TypeError, so a bad row and a bad column can be told apart.
std::uint64_t grid_index_arg(const py::handle value, const char* name) {
    const auto index = data::index_arg(value);
    if (!index) throw py::type_error(std::string("argument '") + name + "': expected a non-negative int");
    return *index;
}

}  // namespace

void register_hfield(py::module_& module) {
    py::options options;
    options.disable_function_signatures();
    auto cls = view_class<PyHField>(module, "HField", "A height-field asset of a SceneModel (read-only).");
    cls.def_property_readonly(
           "name",
           [](const PyHField& v) {
               return with_asset(v, [](const HField& f) { return f.name ? py::object(py::str(*f.name)) : py::none(); });
           },
           "Optional[str]: the asset name.")
        .def_property_readonly(
            "nrow", [](const PyHField& v) { return with_asset(v, [](const HField& f) { return f.nrow; }); },
            "int: rows of the grid, along y (row 0 on the -y side).")
        .def_property_readonly(
            "ncol", [](const PyHField& v) { return with_asset(v, [](const HField& f) { return f.ncol; }); },
            "int: columns of the grid, along x (column 0 on the -x side).")
        .def_property_readonly(
            "bound",
            [](const PyHField& v) {
                return with_asset(v, [](const HField& f) {
                    py::array_t<float> out(6);
                    float* p = out.mutable_data();
                    // Elements 0 to 2 take the lower corner and 3 to 5 the upper one, both in x,
                    // y, z order.
                    for (int i = 0; i < 3; ++i) {
                        p[i] = f.bound.min[i];
                        p[3 + i] = f.bound.max[i];
                    }
                    return out;
                });
            },
            "numpy.ndarray: the local bound, lower corner x, y, z then upper corner x, y, z.")
        .def_property_readonly(
            "height_matrix",
            [](const PyHField& v) {
                return with_asset(v, [](const HField& f) {
                    py::array_t<float> out({static_cast<py::ssize_t>(f.nrow), static_cast<py::ssize_t>(f.ncol)});
                    const std::uint64_t count = f.nrow * f.ncol;
                    // The copy below would read past the end if the asset held fewer heights than
                    // the grid needs: 5 heights for a 2 by 3 grid are reported as index 5 out of
                    // size 5. An empty grid never gets in here, so count - 1 can't wrap around.
                    if (f.heights.size() < count) vorrik_utils::check::index_out_of_bounds(f.heights.size(), count - 1);
                    std::copy_n(f.heights.begin(), count, out.mutable_data());
                    return out;
                });
            },
            "numpy.ndarray: a copy of the heights, shape (nrow, ncol), row 0 on the -y side.")
        .def(
            "get",
            [](const PyHField& v, const py::object& row_arg, const py::object& col_arg) {
                // Both arguments are converted before the model is borrowed, so a wrong type
                // raises without touching the asset.
                const std::uint64_t row = grid_index_arg(row_arg, "row");
                const std::uint64_t col = grid_index_arg(col_arg, "col");
                return with_asset(v, [&](const HField& f) {
                    // Row and column are checked separately, since a column that is too large
                    // could still give a valid flat index in a later row.
                    if (row >= f.nrow || col >= f.ncol) {
                        throw py::index_error(fmt::format("Index out of bounds: row {}, col {}, but nrow {}, ncol {}",
                                                          row, col, f.nrow, f.ncol));
                    }
                    // Heights are stored row by row: with ncol 4, row 1 and column 2 read element
                    // 6.
                    return f.heights[row * f.ncol + col];
                });
            },
            py::arg("row"), py::arg("col"), "get(self, row, col)\n--\n\nThe height at one grid sample.");

    // `Geom.hfield` asks for a height-field shape too; `GeomHField.hfield`
    // goes by the asset name alone.
    for (const auto& [name, check_kind] : {std::pair{"Geom", true}, std::pair{"GeomHField", false}}) {
        const py::object geom_cls = module.attr(name);
        const py::cpp_function get(
            [check_kind](const py::object& self) -> py::object {
                SceneModel& m = self.attr("model").cast<SceneModel&>();
                const auto geom = self.attr("index").cast<std::size_t>();
                std::optional<std::size_t> index;
                {
                    // The inner scope ends the borrow before the Python view is made; only the
                    // index is carried out of it.
                    const auto borrow = m.object_borrow().shared();
                    const auto& record = SceneTreeViewer(m.model()).apparent().geometries.at(geom);
                    // A geometry of another shape can still carry a height-field name, and
                    // Geom.hfield must give None for it.
                    if (check_kind && record.shape != ShapeType::HField) return py::none();
                    if (record.hfield) index = hfield_name(m, *record.hfield);
                }
                if (!index) return py::none();
                return py::cast(PyHField{{self.attr("model"), *index}});
            },
            py::is_method(geom_cls));
        // The classes are already registered, so the property is built with Python's own property
        // type and set as an attribute. The two None arguments leave it without a setter or
        // deleter.
        geom_cls.attr("hfield") = py::module_::import("builtins").attr("property")(
            get, py::none(), py::none(),
            check_kind ? "Optional[HField]: the height field of a height-field geometry, None for other shapes or a "
                         "geometry without a known asset."
                       : "Optional[HField]: the height field the geometry names, None when it names no known asset.");
    }

    // Reopens the registered class to add a method instead of declaring it a second time.
    auto scene_model = py::reinterpret_borrow<py::class_<SceneModel>>(module.attr("SceneModel"));
    scene_model.def(
        "get_hfield",
        [cls](py::object self, const py::object& key) -> py::object {
            SceneModel& m = self.cast<SceneModel&>();
            std::optional<std::size_t> index;
            {
                const auto borrow = m.object_borrow().shared();
                index = key_index(m, key, hfield_name);
                // An integer key may lie beyond the asset set, so the size is checked here; views
                // rely on an index that was valid when they were made.
                if (!index || *index >= hfields(m).size()) return py::none();
            }
            // The view takes over the reference to self, which keeps the model alive as long as
            // the view exists.
            return py::cast(PyHField{{std::move(self), *index}});
        },
        py::arg("arg").none(true),
        "get_hfield(self, arg)\n--\n\nA new view of the height field of an index or name, or None.");
}

}  // namespace rararerud_py::model
