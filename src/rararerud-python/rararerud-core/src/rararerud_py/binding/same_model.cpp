/*
 * Compares model pointers, not contents: an equal model compiled separately is still refused,
 * since only identity counts.
 */
#include "rararerud_py/binding/same_model.hpp"

namespace py = pybind11;

namespace rararerud_py::model {

void check_same_model(const SceneModel& model, const data::SceneData& data) {
    if (model.shared_model() != data.core().model) {
        throw py::value_error("the SceneData was made from another SceneModel than the one given");
    }
}

}  // namespace rararerud_py::model
