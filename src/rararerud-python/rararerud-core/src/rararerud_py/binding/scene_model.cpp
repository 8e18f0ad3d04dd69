/*
 * Wraps a compiled model in its Python object and then lets each registered maker fill in that
 * object's element views. Makers added later do not affect models already wrapped.
 */
#include "rararerud_py/binding/scene_model.hpp"

#include "rararerud_py/binding/args.hpp"

#include <utility>
#include <vector>

namespace py = pybind11;

namespace rararerud_py::model {

using rararerud_core::model::Model;

namespace {

std::vector<ViewMaker>& view_makers() {
    static std::vector<ViewMaker> makers;
    return makers;
}

}  // namespace

py::object new_py_object(Model model) {
    py::object self = py::cast(SceneModel(std::make_shared<Model>(std::move(model))));
    // The makers need the instance held by the Python object, not the temporary it was moved from.
    SceneModel& scene_model = self.cast<SceneModel&>();
    for (const ViewMaker maker : view_makers()) maker(self, scene_model);
    return self;
}

void add_view_maker(ViewMaker maker) { view_makers().push_back(maker); }

SceneModel& scene_model_arg(const py::handle model, const char* name) {
    return instance_arg<SceneModel>(model, name, "SceneModel").cast<SceneModel&>();
}

}  // namespace rararerud_py::model
