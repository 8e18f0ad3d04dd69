/*
 * Recognises the Python values that can select worlds: an int, a sequence of bools, or a ready
 * DisjointIndices. The readers answer none or null for a value of another kind, so a caller can
 * try them in turn and raise its own error at the end. None of them knows the world count;
 * SceneData checks the range when the selection is applied.
 */
#include "rararerud_py/binding/selection_args.hpp"

#include "rararerud_py/binding/scene_data.hpp"

namespace py = pybind11;

namespace rararerud_py::data {

namespace {

// Matching the type's name covers both spellings NumPy uses for its bool scalar and needs no NumPy
// import.
bool is_numpy_bool(const py::handle item) {
    const std::string_view name = Py_TYPE(item.ptr())->tp_name;
    return name == "numpy.bool_" || name == "numpy.bool";
}

bool is_bool(const py::handle item) { return PyBool_Check(item.ptr()) || is_numpy_bool(item); }

/// The elements of a sequence that is not a str, else none.
std::optional<py::list> sequence_items(const py::handle value) {
    // Text and bytes are sequences too, but their elements are never meant as indices or flags.
    if (py::isinstance<py::str>(value) || py::isinstance<py::bytes>(value) || !PySequence_Check(value.ptr())) {
        return std::nullopt;
    }
    PyObject* list = PySequence_List(value.ptr());
    if (!list) {
        PyErr_Clear();
        return std::nullopt;
    }
    return py::reinterpret_steal<py::list>(list);
}

/// An int that is not a bool of either kind, as a non-negative index.
std::optional<std::uint64_t> strict_index(const py::handle item) {
    // Python's bool is a subclass of int, so index_arg alone would read True as 1.
    if (is_bool(item)) return std::nullopt;
    return index_arg(item);
}

}  // namespace

// The pointer refers into the Python object, so it is valid only while that object lives.
const DisjointIndices* disjoint_indices_arg(const py::handle index) {
    if (!py::isinstance<DisjointIndices>(index)) return nullptr;
    return &index.cast<const DisjointIndices&>();
}

std::optional<std::uint64_t> index_arg(const py::handle index) {
    if (is_numpy_bool(index) || !PyIndex_Check(index.ptr())) return std::nullopt;
    PyObject* number = PyNumber_Index(index.ptr());
    if (!number) {
        // A conversion that is no index is not one; a panic or an interrupt inside it goes on.
        if (!PyErr_ExceptionMatches(PyExc_Exception)) throw py::error_already_set();
        PyErr_Clear();
        return std::nullopt;
    }
    // The failure value equals the largest 64-bit number, which is also a valid result, so only
    // the pending error tells them apart. Both -1 and 2^64 overflow and give none.
    const unsigned long long value = PyLong_AsUnsignedLongLong(number);
    Py_DECREF(number);
    if (PyErr_Occurred()) {
        PyErr_Clear();
        return std::nullopt;
    }
    return value;
}

// [True, False, True] gives the positions 0 and 2. One element that is not a bool makes the whole
// value no mask, while an empty sequence gives an empty set, not none.
std::optional<DisjointIndices> mask_arg(const py::handle index) {
    const auto items = sequence_items(index);
    if (!items) return std::nullopt;
    DisjointIndices set = DisjointIndices::with_capacity(items->size());
    for (std::size_t i = 0; i < items->size(); ++i) {
        const py::handle item = (*items)[i];
        if (!is_bool(item)) return std::nullopt;
        if (PyObject_IsTrue(item.ptr()) == 1) set.insert(i);
    }
    return set;
}

void register_disjoint_indices(py::module_& module) {
    py::options options;
    options.disable_function_signatures();
    py::class_<DisjointIndices>(module, "DisjointIndices",
                                "An ordered set of distinct world indices, made from a list of indices or a bool mask.")
        .def(py::init([](const py::object& indices) {
                 // Python bools are refused as indices: a list of them reads as a mask by mistake.
                 if (const auto items = sequence_items(indices)) {
                     DisjointIndices set = DisjointIndices::with_capacity(items->size());
                     // An empty sequence leaves this true and makes an empty set. [3, 1, 3]
                     // becomes 3, 1, while the first bool, negative or non-integer element ends
                     // the attempt.
                     bool all_indices = true;
                     for (const py::handle item : *items) {
                         const auto value = strict_index(item);
                         if (!value) {
                             all_indices = false;
                             break;
                         }
                         set.insert(*value);
                     }
                     if (all_indices) return set;
                     bool all_numpy_bools = true;
                     // Reached only with at least one element that is no index, so the sequence is
                     // not empty. Mixed ints and bools fail here and end in the TypeError, as does
                     // a list of Python bools, although mask_arg itself accepts such a list.
                     for (const py::handle item : *items) all_numpy_bools = all_numpy_bools && is_numpy_bool(item);
                     if (all_numpy_bools) return *mask_arg(indices);
                 }
                 throw py::type_error("Invalid input type for DisjointIndices");
             }),
             py::arg("indices").none(true),
             "__init__(self, indices)\n--\n\nMake the set from a sequence of non-negative world indices (first "
             "occurrence kept) or a NumPy bool mask (the true positions, ascending).")
        .def_property_readonly(
            "size", [](const DisjointIndices& s) { return s.size(); }, "int: the number of indices; alias of len(set).")
        .def("__len__", [](const DisjointIndices& s) { return s.size(); });
}

}  // namespace rararerud_py::data
