/*
 * Computes terrain heights in world space for XY points against the height field a geometry names.
 * sample_height finds the asset through geom_hfield, derives one sampling grid from it, then runs
 * a kernel per selected world that combines the shared heights and grid with that world's own pose
 * of the geometry. The points are either one set read by every world or cut into one chunk per
 * world. add_sample_height attaches the function to the GeomHField class, so that class must
 * already be in the module.
 */
#include "rararerud_py/model/geom_hfield.hpp"

#include "rararerud_py/binding/batched.hpp"
#include "rararerud_py/binding/float_values.hpp"
#include "rararerud_py/model/scene_model.hpp"
#include "rararerud_py/model/stepping.hpp"

#include <rararerud_core/model/hfield.hpp>
#include <rararerud_hl/model/viewer.hpp>
#include <rararerud_hl/model/views.hpp>
#include <rararerud_per_world_kernels/hfield_sampling.hpp>
#include <vorrik_utils/asset.hpp>

#include <array>
#include <functional>
#include <numeric>
#include <optional>

namespace py = pybind11;

namespace rararerud_py::model {

namespace {

using rararerud_core::model::hfield::HField;
using HFieldSet = vorrik_utils::asset::AssetSet<HField>;
using rararerud_hl::model::viewer::SceneTreeViewer;
using rararerud_hl::model::views::GeometryView;

// An empty range gives 1, which is what makes a lone point of shape (2,) count as one point.
std::size_t product(const std::size_t* first, const std::size_t* last) {
    return std::accumulate(first, last, std::size_t{1}, std::multiplies<>());
}

py::array_t<float> sample_height(const py::object& self, const py::object& data_arg, const py::object& xy_arg,
                                 const py::object& out_arg) {
    SceneModel& scene_model = self.attr("model").cast<SceneModel&>();
    const auto geom_index = self.attr("index").cast<std::size_t>();
    data::SceneData& data = data::scene_data_arg(data_arg, "data");
    auto out = arrays::out_arg(out_arg);
    check_same_model(scene_model, data);
    // Held until the function returns, because the kernels below read field and geom, which refer
    // into the model.
    const auto borrow = scene_model.object_borrow().shared();
    std::size_t index = 0;
    const SceneTreeViewer viewer(scene_model.model());
    const HField& field =
        geom_hfield(scene_model, viewer, geom_index, index, "HFieldGeom has no associated height field asset");
    const GeometryView geom(viewer, geom_index);
    const kernels::HFieldSampleGrid grid = kernels::HFieldSampleGrid::of(field);

    const arrays::ArrayInput xy = arrays::array_input(xy_arg, "xy");
    if (xy.shape.empty() || xy.shape.back() != 2) throw py::value_error("xy must have shape (..., 2)");
    // points is only a span, so values has to stay in scope until build_ndarray has returned.
    const binding::FloatValues values(xy.array);
    const std::span<const float> points = values.values();
    const std::optional<std::size_t> batch = data.batch_size();
    const std::size_t lead = batch ? 1 : 0;
    const std::size_t* dims = xy.shape.data();
    const std::size_t rank = xy.shape.size();
    // With a batch of 4, shape (4, 10, 2) gives each world its own 10 points, while (4, 2) has no
    // dimension left after the batch and is read by every world as the same 4 points. Without a
    // batch lead is 0 and both branches of count agree.
    const bool per_world = rank > lead + 1 && (!batch || dims[0] == *batch);
    const std::size_t count = per_world ? product(dims + lead, dims + rank - 1) : product(dims, dims + rank - 1);
    const std::array<std::size_t, 1> item{count};
    // Without points there is nothing to cut per world.
    if (per_world && count > 0) {
        const auto kernel = [&](const data::InstanceState& world, std::span<float> row, std::span<const float> own) {
            kernels::sample_heights(field.heights, grid, geom.get_pose(world), own, row);
        };
        // Each world's chunk is 2 * count floats, an x and a y for every height in its output row.
        return arrays::build_ndarray(data, item, kernel, std::move(out), parallel::chunked_slice(points, 2 * count));
    }
    const auto kernel = [&](const data::InstanceState& world, std::span<float> row) {
        kernels::sample_heights(field.heights, grid, geom.get_pose(world), points, row);
    };
    return arrays::build_ndarray(data, item, kernel, std::move(out));
}

constexpr const char* sample_height_doc = R"(sample_height(self, data, xy, out=None)
--

World-space terrain heights under XY points, for every selected world.

`xy` has shape (..., 2). When its leading dimensions are `data.shape` followed by at least one more, each world
reads its own points; otherwise every world reads all of them. Points beyond the field take the nearest edge.

Returns a float32 array of shape (*data.shape, N), or `out` filled in place.
)";

}  // namespace

const HField& geom_hfield(const SceneModel& model, std::size_t geom, std::size_t& index, const char* error) {
    // The temporary viewer ends with this statement; the returned reference is to an asset held by
    // the model's components, so it outlives the viewer.
    return geom_hfield(model, SceneTreeViewer(model.model()), geom, index, error);
}

const HField& geom_hfield(const SceneModel& model, const SceneTreeViewer& viewer, std::size_t geom, std::size_t& index,
                          const char* error) {
    const auto& name = GeometryView(viewer, geom).geometry().hfield;
    // Two failures share one error: the geometry names no height field, or the name is not found
    // in the model. index is written only on success.
    const auto found = name ? hfield_name(model, *name) : std::nullopt;
    if (!found) throw std::runtime_error(error);
    index = *found;
    return *model.model().components().get<HFieldSet>().at(index);
}

void add_sample_height(py::module_& module) {
    py::options options;
    options.disable_function_signatures();
    const py::object cls = module.attr("GeomHField");
    cls.attr("sample_height") = py::cpp_function(&sample_height, py::name("sample_height"), py::is_method(cls),
                                                 py::arg("data"), py::arg("xy"), py::arg("out") = py::none(),
                                                 sample_height_doc);
}

}  // namespace rararerud_py::model
