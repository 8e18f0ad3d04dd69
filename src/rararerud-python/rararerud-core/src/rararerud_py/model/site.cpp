/*
 * Exposes the sites of a model as Python views, with fixed properties taken from the site record
 * and world-dependent arrays computed from a data object. make_sites fills the model's site list.
 * The state readers go through with_site, which checks the data against the model, holds the
 * borrow and builds a site view; a kernel then writes one row per world into the result array.
 */
#include "rararerud_py/model/site.hpp"

#include "rararerud_py/binding/element_view.hpp"
#include "rararerud_py/binding/plain_enum.hpp"
#include "rararerud_py/model/link.hpp"
#include "rararerud_py/model/stepping.hpp"

#include <rararerud_per_world_kernels/site_records.hpp>
#include <rararerud_sites/model.hpp>
#include <vorrik_utils/check.hpp>

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <array>
#include <vector>

namespace py = pybind11;

namespace rararerud_py::model {
namespace {

namespace k = kernels;
using data::InstanceState;
using rararerud_hl::model::viewer::SceneTreeViewer;
using rararerud_sites::model::SiteModel;
using rararerud_sites::model::SiteView;

struct PySite : ElementView {};
// An empty type that only makes PlainEnum<SiteShapeTag> distinct from the enums of other tags.
struct SiteShapeTag {};

const rararerud_sites::model::Site& record_of(const PySite& site) {
    SceneModel& model = site.scene_model();
    const auto borrow = model.object_borrow().shared();
    return vorrik_utils::check::at(model.model().components().get<SiteModel>().sites, site.index);
}

/// `read(data, view)` with `data` checked, the model shared and the site's view built.
template <class Read>
py::array_t<float> with_site(const PySite& site, const py::object& data_obj, const Read& read) {
    data::SceneData& data = data::scene_data_arg(data_obj, "data");
    SceneModel& model = site.scene_model();
    // Must come before any read: the site's link and DOF indices have a meaning only in worlds of
    // the same model.
    check_same_model(model, data);
    const auto borrow = model.object_borrow().shared();
    const SceneTreeViewer viewer(model.model());
    // record_of takes a shared borrow again while this function's is still held, so the outer one
    // has to stay shared. The site view is a temporary that ends with this statement, and read
    // must not keep it.
    return read(data, SiteView(record_of(site), viewer));
}

py::array_t<float> site_record(const PySite& site, const py::object& data_obj, k::SiteRecord record) {
    return with_site(site, data_obj, [record](data::SceneData& data, const SiteView& view) {
        // The item shape sets the length of each row and has to match what the kernel writes: 9
        // floats for the rotation matrix, 7 for a pose, 3 for a position. A new kind of record
        // would get 3 by 3 unless it is given a line here.
        std::vector<std::size_t> item{3, 3};
        if (record == k::SiteRecord::Pose) item = {7};
        if (record == k::SiteRecord::Position) item = {3};
        return arrays::build_ndarray(data, item, [&](const InstanceState& world, std::span<float> row) {
            k::write_site_record(record, view, world, row);
        });
    });
}

py::array_t<float> jacobian(const PySite& site, const py::object& data_obj) {
    return with_site(site, data_obj, [](data::SceneData& data, const SiteView& view) {
        // Worked out once for all worlds, as it depends on the tree and not on the state. Its
        // order sets the columns: with 7 entries each world gets 6 by 7, or 42 floats, and with
        // none the last axis has length 0.
        const std::vector<std::uint64_t> dofs = view.dof_vel_indices();
        const std::array<std::size_t, 2> item{6, dofs.size()};
        return arrays::build_ndarray(data, item, [&](const InstanceState& world, std::span<float> row) {
            k::write_site_jacobian(view, dofs, world, row);
        });
    });
}

void make_sites(const py::object& self, SceneModel& model) {
    // A model may have no site component at all; its site list then stays empty.
    const auto* sites = model.model().components().find<SiteModel>();
    if (!sites) return;
    // Appending in record order keeps list position and site index equal. SceneModel's get_site
    // relies on this when it uses an index from the name table to pick from the list.
    for (std::size_t i = 0; i < sites->sites.size(); ++i) model.sites.append(py::cast(PySite{{self, i}}));
}

// The position in this table is the enum value that shape_type indexes with, so value 2 reads
// "cylinder". Reordering the rows changes the values.
constexpr EnumMember kSiteShapes[] = {
    {"Sphere", "sphere"},
    {"Capsule", "capsule"},
    {"Cylinder", "cylinder"},
    {"Box", "box"},
};

}  // namespace

void register_site(py::module_& module) {
    py::options options;
    options.disable_function_signatures();
    auto cls = view_class<PySite>(module, "Site", "The Site object represents a reference point or marker in the scene.");
    cls.def_property_readonly(
           "name", [](const PySite& s) { return record_of(s).descriptor.name; }, "Optional[str]: the site's name.")
        .def_property_readonly(
            "parent_link",
            [](const PySite& s) { return link_of(s.model, record_of(s).attachment); },
            "Optional[Link]: the link the site is fixed to, None for a world site.")
        .def_property_readonly(
            "local_pos",
            [](const PySite& s) { return float_array(std::span<const float>(record_of(s).descriptor.position.data(), 3)); },
            "NDArray[float]: position [x, y, z] in the parent frame.")
        .def_property_readonly(
            "local_quat",
            [](const PySite& s) {
                // Eigen stores quaternion coefficients as x, y, z, w, which is already the
                // documented order, although its constructor takes w first.
                return float_array(std::span<const float>(record_of(s).descriptor.orientation.coeffs().data(), 4));
            },
            "NDArray[float]: rotation quaternion [qx, qy, qz, qw] in the parent frame.")
        .def_property_readonly(
            "dof_vel_indices",
            [](const PySite& s) {
                SceneModel& model = s.scene_model();
                const auto borrow = model.object_borrow().shared();
                const SceneTreeViewer viewer(model.model());
                // Goes through a Python list, and the typed array then fixes the dtype. A site
                // that no DOF moves still gives an empty uint64 array, where NumPy alone would
                // choose float64 for an empty list.
                return py::array_t<std::uint64_t>(py::cast(SiteView(record_of(s), viewer).dof_vel_indices()));
            },
            "NDArray[uint64]: the DOF velocities that move the site, the columns of get_jacobian.\n\nA model "
            "property fixed by the tree, independent of the simulation state; it may be cached.")
        .def(
            "get_pose", [](const PySite& s, const py::object& d) { return site_record(s, d, k::SiteRecord::Pose); },
            py::arg("data"), "get_pose(self, data)\n--\n\nWorld pose [x, y, z, qx, qy, qz, qw], shape (*data.shape, 7).")
        .def(
            "get_position",
            [](const PySite& s, const py::object& d) { return site_record(s, d, k::SiteRecord::Position); },
            py::arg("data"), "get_position(self, data)\n--\n\nWorld position, shape (*data.shape, 3).")
        .def(
            "get_rotation_mat",
            [](const PySite& s, const py::object& d) { return site_record(s, d, k::SiteRecord::RotationMat); },
            py::arg("data"),
            "get_rotation_mat(self, data)\n--\n\nWorld rotation matrix (site axes to world axes), shape "
            "(*data.shape, 3, 3).")
        .def("get_jacobian", &jacobian, py::arg("data"), R"(get_jacobian(self, data)
--

The site Jacobian, shape (*data.shape, 6, k): rows 0-2 map DOF velocities to the site's angular velocity, rows 3-5
to its origin's linear velocity, world axes; column c belongs to dof_vel_indices[c].
)");
    // The list property and the maker belong together: one exposes the model's sites list, the
    // other is the function that fills it.
    add_view_list(module, "sites", &SceneModel::sites, "list[Site]: the site views, in site order.");
    add_view_maker(&make_sites);

    auto shape = register_plain_enum<SiteShapeTag>(module, "SiteShape", "Site shape type in the simulation.", kSiteShapes);
    shape.def_property_readonly(
        "shape_type", [](const PlainEnum<SiteShapeTag>& s) { return kSiteShapes[s.value].type_name; },
        "str: the shape's kind: \"sphere\", \"capsule\", \"cylinder\" or \"box\".");
}

}  // namespace rararerud_py::model
