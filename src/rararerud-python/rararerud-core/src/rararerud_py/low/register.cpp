/*
 * Fills the `low` submodule by calling the registration functions one after another in a fixed
 * order. The low-level scene model comes first, because its class object is needed to attach the
 * part accessors.
 */
#include "rararerud_py/low/register.hpp"

#include "rararerud_py/binding/shape_kinds.hpp"
#include "rararerud_py/low/collider.hpp"
#include "rararerud_py/low/integration_type.hpp"
#include "rararerud_py/low/low_data.hpp"
#include "rararerud_py/low/model_records.hpp"
#include "rararerud_py/low/part_records.hpp"
#include "rararerud_py/low/raycast.hpp"
#include "rararerud_py/low/records.hpp"
#include "rararerud_py/low/scene_model.hpp"

namespace py = pybind11;

namespace rararerud_py::low {

void register_low(py::module_& parent, py::module_& low) {
    // The parent module must already have its `SceneModel` class, otherwise the attribute lookup
    // throws. The borrow does not check that the attribute really is that class.
    auto scene_model = py::reinterpret_borrow<py::class_<model::SceneModel>>(parent.attr("SceneModel"));
    // This adds the `low` property to the parent's class and returns the new class, which the next
    // call extends.
    auto low_scene_model = register_low_scene_model(low, scene_model);
    add_model_part_accessors(low_scene_model);
    data::register_low_data(low);
    register_low_contact(low);
    register_dof_records(low);
    register_force_kinds(low);
    model::register_integration_type(low);
    register_force_desc(low);
    register_collision_mask(low);
    register_collider(low);
    model::register_collider_shape(low);
    register_collider_bound(low);
    register_friction_loss(low);
    register_tendon_records(low);
    register_actuator_records(low);
    register_equality_records(low);
    register_entity(low);
    register_link_records(low);
    register_sensor_records(low);
    register_convex_hull(low);
    register_hull_plane(low);
    register_raycast(low);
    register_constraint_debug_data(low);
}

}  // namespace rararerud_py::low
