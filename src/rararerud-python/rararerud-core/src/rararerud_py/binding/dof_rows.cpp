/*
 * Checks DOF rows for finite values, velocities in one call over all rows and positions row by
 * row, so that a refused position is named by its index within its world.
 */
#include "rararerud_py/binding/dof_rows.hpp"

#include <rararerud_core/data/set_dof_pos.hpp>

namespace rararerud_py::binding {

void check_finite_dofs(const PerWorldRows& rows, const data::SceneData& data, bool velocities, std::size_t first_index) {
    // A non-finite value would only fail the next step, far from its cause.
    if (velocities) {
        rows.check_finite("dof_vel", data);
        return;
    }
    const std::span<const float> values = rows.values();
    const std::size_t width = rows.width();
    // A zero width would keep the loop below from advancing.
    if (width == 0) return;
    try {
        for (std::size_t start = 0; start + width <= values.size(); start += width) {
            // Each row restarts at first_index: with first_index 6, the second value of any row is
            // position 7.
            rararerud_core::data::check_finite_dof_pos(values.subspan(start, width), first_index);
        }
    } catch (const rararerud_core::data::InvalidDofPos& invalid) {
        throw pybind11::value_error(invalid.what());
    }
}

}  // namespace rararerud_py::binding
