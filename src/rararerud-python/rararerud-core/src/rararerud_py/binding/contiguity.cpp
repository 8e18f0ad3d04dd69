/*
 * Tests numpy's layout flags for C or Fortran order and raises the shared TypeError for callers
 * that refuse the rest.
 */
#include "rararerud_py/binding/contiguity.hpp"

namespace py = pybind11;

namespace rararerud_py::arrays {

bool is_contiguous(const py::array& array) {
    const int flags = array.flags();
    return (flags & (py::array::c_style | py::array::f_style)) != 0;
}

void not_contiguous() { throw py::type_error("The given array is not contiguous"); }

}  // namespace rararerud_py::arrays
