/*
 * Builds the rararerud extension module on import: the entry point creates the module object, and
 * one function then runs the start-up calls and registrations in sequence. Later calls extend
 * class objects that earlier ones made, so the order matters. A Python or standard C++ error
 * thrown while filling ends the import with an exception set and a null result.
 */
#include "rararerud_py/data/scene_data.hpp"
#include "rararerud_py/binding/errors.hpp"
#include "rararerud_py/binding/selection_args.hpp"
#include "rararerud_py/binding/shape_kinds.hpp"
#include "rararerud_py/data/state_access.hpp"
#include "rararerud_py/logging_startup.hpp"
#include "rararerud_py/low/register.hpp"
#include "rararerud_py/model/actuator.hpp"
#include "rararerud_py/model/array_queries.hpp"
#include "rararerud_py/model/body.hpp"
#include "rararerud_py/model/camera_views.hpp"
#include "rararerud_py/model/contact.hpp"
#include "rararerud_py/model/floating_base.hpp"
#include "rararerud_py/model/geom.hpp"
#include "rararerud_py/model/geom_hfield.hpp"
#include "rararerud_py/model/hfield_view.hpp"
#include "rararerud_py/model/joint.hpp"
#include "rararerud_py/model/keyframe.hpp"
#include "rararerud_py/model/link.hpp"
#include "rararerud_py/model/mocap.hpp"
#include "rararerud_py/model/options_view.hpp"
#include "rararerud_py/model/scene_model.hpp"
#include "rararerud_py/model/site.hpp"
#include "rararerud_py/model/stepping.hpp"
#include "rararerud_py/planner/motion_planner.hpp"
#include "rararerud_py/submodules/coacd.hpp"
#include "rararerud_py/submodules/ik.hpp"
#include "rararerud_py/submodules/osc.hpp"
#include "rararerud_py/submodules/submodules.hpp"
#include "rararerud_py/submodules/tsd.hpp"
#include "rararerud_py/terrain/terrain_scanner.hpp"
#include "rararerud_py/top_level_functions.hpp"

#include <pybind11/pybind11.h>
#include <tarquen_profiler/runtime_state.hpp>

namespace py = pybind11;

namespace {

// Static because Python keeps a pointer to the definition for as long as the module lives.
py::module_::module_def rararerud_module_def;

// Everything is added in one fixed order; classes of later stages join in
// their place.
void fill_module(py::module_& module) {
    using namespace rararerud_py;
    register_error_translation();
    tarquen_profiler::runtime_state::init();
    // A failed logging start-up throws here, before the calls below bind functions and classes.
    start_process_logging();
    add_top_level_functions(module);
    py::module_ coacd = submodules::make_submodule(module, "coacd", "rararerud");
    coacd::register_coacd(coacd);
    // The class handle returned here is what the add_ calls below extend. SceneData is not
    // registered yet, which the stepping methods allow for by taking `data` as a plain object.
    auto scene_model = model::register_scene_model(module);
    model::add_stepping(scene_model);
    model::add_array_queries(scene_model);
    model::add_keyframe_list(scene_model);
    model::add_options_property(scene_model);
    model::add_cameras_property(scene_model);
    model::register_report_flags(module);
    data::register_scene_data(module);
    // Fetches the class back by name, so register_scene_data must already have set this attribute.
    // The cast checks no type and takes a new reference.
    auto scene_data = py::reinterpret_borrow<py::class_<data::SceneData>>(module.attr("SceneData"));
    data::add_state_access(scene_data);
    model::register_options(module);
    model::register_body(module);
    model::register_link(module);
    model::register_geom(module);
    model::add_sample_height(module);
    model::register_hfield(module);
    model::register_floating_base(module);
    model::register_joint(module);
    model::register_keyframe(module);
    model::register_actuator(module);
    submodules::register_actuator_errors(module);
    model::register_site(module);
    model::register_contact_query(module);
    model::register_mocap(module);
    model::register_shape(module);
    terrain::register_terrain_scanner(module);
    data::register_disjoint_indices(module);
    py::module_ tsd = submodules::make_submodule(module, "tsd", "rararerud");
    tsd::fill(tsd);
    model::register_camera_views(module);
    submodules::register_render(module);
    py::module_ ik = submodules::make_submodule(module, "ik", "rararerud");
    ik::register_ik(ik);
    py::module_ osc = submodules::make_submodule(module, "osc", "rararerud");
    osc::register_osc(osc);
    submodules::register_viewer(module);
    py::module_ planner = submodules::make_submodule(module, "planner", "rararerud");
    planner::register_planner(planner);
    py::module_ low = submodules::make_submodule(module, "low", "rararerud");
    // Receives the parent module as well as the submodule, unlike the other submodule fillers.
    low::register_low(module, low);
    // Published as an attribute so that Python code can name the type in an except clause.
    module.attr("PanicException") = panic_exception_type();
}

}  // namespace

// Written out instead of PYBIND11_MODULE, which would turn every start-up
// error into an ImportError: a Python error raised while the module is filled
// (the RuntimeError of a failed logging start-up included) reaches the
// importer unchanged.
PYBIND11_PLUGIN_IMPL(rararerud) {
    // Returns null with ImportError set if the running interpreter's minor version differs from
    // the one compiled against.
    PYBIND11_CHECK_PYTHON_VERSION
    PYBIND11_ENSURE_INTERNALS_READY
    auto module = py::module_::create_extension_module("rararerud", nullptr, &rararerud_module_def);
    // The importer calls this through a C interface, so exceptions are turned into a set Python
    // error and a null return.
    try {
        fill_module(module);
        return module.ptr();
    } catch (py::error_already_set& error) {
        // Puts the original exception back as the current Python error, keeping its type. This
        // handler must precede the next, because error_already_set also derives from
        // std::exception and would otherwise end up as an ImportError.
        error.restore();
        return nullptr;
    } catch (const std::exception& error) {
        PyErr_SetString(PyExc_ImportError, error.what());
        return nullptr;
    }
}
