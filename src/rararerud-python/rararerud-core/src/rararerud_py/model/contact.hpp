#pragma once

// `ReportFlags`: the model-wide switches of the optional contact reports;
// `ContactQuery`: which geometries of a `SceneData`'s worlds touch.

#include <pybind11/pybind11.h>

namespace rararerud_py::model {

/// Adds `ReportFlags` and `SceneModel.reports`.
void register_report_flags(pybind11::module_& module);

/// Adds `ContactQuery` and `SceneModel.get_contact_query`.
void register_contact_query(pybind11::module_& module);

}  // namespace rararerud_py::model
