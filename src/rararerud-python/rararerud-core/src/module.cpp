#include "errors.hpp"
#include "logging_startup.hpp"
#include "top_level_functions.hpp"

#include <pybind11/pybind11.h>
#include <tarquen_profiler/runtime_state.hpp>

namespace py = pybind11;

PYBIND11_MODULE(rararerud, module) {
    rararerud_py::register_error_translation();
    tarquen_profiler::runtime_state::init();
    rararerud_py::start_process_logging();
    rararerud_py::add_top_level_functions(module);
}
