#include "errors.hpp"
#include "logging_startup.hpp"
#include "top_level_functions.hpp"

#include <pybind11/pybind11.h>
#include <tarquen_profiler/runtime_state.hpp>

namespace py = pybind11;

namespace {

py::module_::module_def rararerud_module_def;

void fill_module(py::module_& module) {
    rararerud_py::register_error_translation();
    tarquen_profiler::runtime_state::init();
    rararerud_py::start_process_logging();
    rararerud_py::add_top_level_functions(module);
}

}  // namespace

// Written out instead of PYBIND11_MODULE, which would turn every start-up
// error into an ImportError: a Python error raised while the module is filled
// (the RuntimeError of a failed logging start-up included) reaches the
// importer unchanged.
PYBIND11_PLUGIN_IMPL(rararerud) {
    PYBIND11_CHECK_PYTHON_VERSION
    PYBIND11_ENSURE_INTERNALS_READY
    auto module = py::module_::create_extension_module("rararerud", nullptr, &rararerud_module_def);
    try {
        fill_module(module);
        return module.ptr();
    } catch (py::error_already_set& error) {
        error.restore();
        return nullptr;
    } catch (const std::exception& error) {
        PyErr_SetString(PyExc_ImportError, error.what());
        return nullptr;
    }
}
