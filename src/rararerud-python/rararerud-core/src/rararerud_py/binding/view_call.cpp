/*
 * Borrows the data object exclusively, then the model shared, and only then compares the models.
 * If that check throws, the borrow members already built are destroyed during unwinding.
 */
#include "rararerud_py/binding/view_call.hpp"

#include "rararerud_py/binding/same_model.hpp"

namespace rararerud_py::binding {

WriteCall::WriteCall(model::SceneModel& model, const pybind11::handle& data_obj, const char* data_name)
    : WriteCall(model, data::scene_data_arg(data_obj, data_name)) {}

WriteCall::WriteCall(model::SceneModel& model, data::SceneData& data)
    : model(model), data(data), data_borrow_(data.object_borrow().exclusive()),
      model_borrow_(model.object_borrow().shared()) {
    model::check_same_model(model, data);
}

}  // namespace rararerud_py::binding
