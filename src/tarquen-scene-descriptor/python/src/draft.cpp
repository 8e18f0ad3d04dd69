/*
 * Converts between Python values, the objects held in a draft's slots, and native fields. A value
 * assigned from Python passes through a `from_set`, which checks it and returns the object to
 * store; `from_storage` later turns that object into the native field, and `into_storage` goes the
 * other way. Failures on the way in are gathered by `set_at_path`, which reports them as a
 * TypeError that starts with the field's path. Failures while a whole draft is read are
 * ConversionErrors, whose path `load_fields` extends at each level.
 */
#include "tarquen_scene_descriptor/python/draft.hpp"

#include <cmath>
#include <cstdio>

namespace tarquen_scene_descriptor::pybindings {

std::string exception_text(py::error_already_set& error) {
    std::string name = py::handle(error.type()).attr("__qualname__").cast<std::string>();
    // The `__str__` of a user-defined exception can itself raise; the message then falls back to a
    // fixed text so that the first error is still reported by its type name.
    try {
        return name + ": " + std::string(py::str(error.value()));
    } catch (const py::error_already_set&) {
        return name + ": <exception str() failed>";
    }
}

py::error_already_set py_path_type_error(const std::string& path, py::error_already_set& error) {
    PyErr_SetString(PyExc_TypeError, (path + ": " + exception_text(error)).c_str());
    // Constructing `error_already_set` takes the error just set out of the interpreter, so the
    // caller gets an object it can throw.
    return py::error_already_set();
}

std::string type_name(py::handle object) { return py::str(py::type::handle_of(object).attr("__name__")); }

py::type_error argument_type_error(const char* name, const std::string& text) {
    return py::type_error(std::string("argument '") + name + "': " + text);
}

py::list items_of_argument(py::handle value, const char* name) {
    // A `str` is a sequence too and would otherwise be split into characters. Iterators and sets
    // are refused because they are not sequences.
    if (PyUnicode_Check(value.ptr()) || !PySequence_Check(value.ptr())) {
        throw argument_type_error(name, "'" + type_name(value) + "' object cannot be converted to 'Sequence'");
    }
    return py::list(py::reinterpret_borrow<py::object>(value));
}

void throw_downcast(py::handle object, std::string_view target) {
    throw py::type_error("'" + type_name(object) + "' object cannot be converted to '" + std::string(target) + "'");
}

float to_f32(py::handle value) {
    const double d = PyFloat_AsDouble(value.ptr());
    // -1.0 is also an ordinary value, so only a pending Python error marks it as a failure.
    if (d == -1.0 && PyErr_Occurred()) throw py::error_already_set();
    return static_cast<float>(d);
}

bool is_numpy_bool(py::handle value) {
    const py::handle type = py::type::handle_of(value);
    // Named `bool_` before NumPy 2 and `bool` since.
    const auto name = type.attr("__name__").cast<std::string>();
    return type.attr("__module__").cast<std::string>() == "numpy" && (name == "bool_" || name == "bool");
}

std::int64_t to_int(py::handle value, std::int64_t lo, std::int64_t hi) {
    int overflow = 0;
    // `PyNumber_Index` takes integers and objects with `__index__` but refuses floats, so 3.0
    // raises instead of being truncated.
    py::object index = py::reinterpret_steal<py::object>(PyNumber_Index(value.ptr()));
    if (!index) throw py::error_already_set();
    const long long v = PyLong_AsLongLongAndOverflow(index.ptr(), &overflow);
    if (v == -1 && PyErr_Occurred()) throw py::error_already_set();
    // Both bounds are inclusive. For 2**70 the call above returns -1 with `overflow` set and no
    // Python error pending, so it passes the error check and is refused here.
    if (overflow != 0 || v < lo || v > hi) throw py::value_error("out of range integral type conversion attempted");
    return v;
}

std::uint64_t to_u64(py::handle value) {
    py::object index = py::reinterpret_steal<py::object>(PyNumber_Index(value.ptr()));
    if (!index) throw py::error_already_set();
    const unsigned long long v = PyLong_AsUnsignedLongLong(index.ptr());
    // Negative and too large integers both leave an OverflowError here. It is cleared and replaced
    // by the same ValueError that `to_int` raises.
    if (v == static_cast<unsigned long long>(-1) && PyErr_Occurred()) {
        PyErr_Clear();
        throw py::value_error("out of range integral type conversion attempted");
    }
    return v;
}

std::string to_text(py::handle value) {
    // The check comes first because pybind11's string cast would also accept `bytes`.
    if (!PyUnicode_Check(value.ptr())) throw_downcast(value, "PyString");
    return value.cast<std::string>();
}

py::object set_at_path(py::object (*from_set)(py::handle value, const std::string& path), py::handle value,
                       const std::string& path) {
    // The clauses run from specific to general: `error_already_set` and `builtin_exception` both
    // derive from `std::exception`, so the last clause would swallow them if it came earlier. A
    // failure at `$.fov` whose text is `ValueError: bad` leaves as a TypeError reading `$.fov:
    // ValueError: bad`.
    try {
        return from_set(value, path);
    } catch (py::error_already_set& error) {
        // Errors that already carry their path reach Python as they are.
        if ((error.matches(PyExc_TypeError) || error.matches(PyExc_ValueError)) &&
            std::string(py::str(error.value())).starts_with("$")) {
            throw;
        }
        throw py_path_type_error(path, error);
    } catch (const py::builtin_exception& error) {
        // Exceptions such as `py::value_error` exist only in C++ until they are translated, so the
        // Python error is set first and then captured for its type name and text.
        error.set_error();
        py::error_already_set set;
        throw py_path_type_error(path, set);
    } catch (const ConversionError& error) {
        py::error_already_set set = [&] {
            // The error's own path is relative, so a path of `.a` with message `m` becomes `$.a:
            // m` before the outer path is put in front.
            PyErr_SetString(PyExc_ValueError, ("$" + error.path + ": " + error.message).c_str());
            return py::error_already_set();
        }();
        throw py_path_type_error(path, set);
    } catch (const std::exception& error) {
        py::error_already_set set = [&] {
            PyErr_SetString(PyExc_RuntimeError, error.what());
            return py::error_already_set();
        }();
        throw py_path_type_error(path, set);
    }
}

void store_fields(const RecordFields& fields, void* const* members, py::object* slots) {
    for (std::size_t i = 0; i < fields.count; ++i) slots[i] = fields.entries[i].into_storage(members[i]);
}

void load_fields(const RecordFields& fields, const py::object* slots, const BorrowFlag& borrow, void* const* members) {
    // A negative state means that the draft is being mutated, so its slots cannot be read now.
    if (borrow.state < 0) throw std::runtime_error("Already mutably borrowed");
    // The flag is set while the slots are converted. A draft reachable from its own slots meets it
    // again here and fails instead of recursing without end.
    if (borrow.converting) throw ConversionError{"", "a draft contains itself"};
    auto& flag = const_cast<BorrowFlag&>(borrow);
    flag.converting = true;
    for (std::size_t i = 0; i < fields.count; ++i) {
        try {
            fields.entries[i].from_storage(slots[i], members[i]);
        } catch (ConversionError& error) {
            // Every way out has to reset the flag, or the next conversion of this draft would
            // wrongly report that it contains itself.
            flag.converting = false;
            // The path grows from the inside out: a failure in field b of a draft held in field a
            // is `.b` after the inner call and `.a.b` after the outer one. The error is caught by
            // reference, so the rethrow keeps the change.
            error.path = "." + std::string(fields.names[i]) + error.path;
            throw;
        } catch (...) {
            flag.converting = false;
            throw;
        }
    }
    flag.converting = false;
}

std::string stored_debug(py::handle s) {
    char address[32];
    std::snprintf(address, sizeof address, "%p", static_cast<void*>(s.ptr()));
    return std::string("Py(") + address + ")";
}

py::list items_of(py::handle value) {
    if (PyUnicode_Check(value.ptr())) throw_downcast(value, "Sequence");
    py::list out;
    // Unlike `items_of_argument` this takes any iterable, generators included, and the result is a
    // new list that does not alias the caller's.
    for (py::handle item : py::iter(value)) out.append(item);
    return out;
}

namespace {

bool holds_numbers(const py::array& array) {
    const char kind = array.dtype().kind();
    // Float, signed and unsigned arrays pass; boolean, complex and object arrays do not.
    return kind == 'f' || kind == 'i' || kind == 'u';
}

}  // namespace

py::array checked_array(py::handle value, py::dtype dtype, std::size_t columns) {
    // Zero columns asks for a one-dimensional array, any other number for a table of shape (M,
    // columns).
    const std::size_t ndim = columns == 0 ? 1 : 2;
    const char* wanted = columns == 0 ? "PyArray1" : "PyArray2";
    py::array array;
    if (py::isinstance<py::array>(value)) {
        array = py::reinterpret_borrow<py::array>(value);
        if (!holds_numbers(array)) throw_downcast(value, wanted);
        // A strided list of numbers is refused; a strided (M, N) table is copied row by row.
        if (ndim == 1 && !(array.flags() & (py::array::c_style | py::array::f_style))) {
            throw py::type_error("The given array is not contiguous");
        }
    } else {
        if (PyUnicode_Check(value.ptr())) throw_downcast(value, wanted);
        // A generator is read once into a list: NumPy would make it one object.
        const py::object items = PySequence_Check(value.ptr()) || !PyIter_Check(value.ptr())
                                     ? py::reinterpret_borrow<py::object>(value)
                                     : py::object(py::list(py::reinterpret_borrow<py::object>(value)));
        const py::object converted = py::module_::import("numpy").attr("asarray")(items, py::arg("dtype") = dtype);
        if (!py::isinstance<py::array>(converted) ||
            static_cast<std::size_t>(py::reinterpret_borrow<py::array>(converted).ndim()) != ndim) {
            throw_downcast(converted, wanted);
        }
        array = py::reinterpret_borrow<py::array>(converted);
    }
    // Arrays passed in directly have their dimensions checked only here. The dimension test comes
    // first so that `shape(1)` is not read from a one-dimensional array. With 3 columns wanted, a
    // (5, 2) array is reported as `got shape [5, 2]`.
    if (static_cast<std::size_t>(array.ndim()) != ndim || (columns != 0 && static_cast<std::size_t>(array.shape(1)) != columns)) {
        if (columns != 0) {
            throw py::value_error("Expected (M, " + std::to_string(columns) + ") array, got shape " +
                                  std::string(py::str(py::list(array.attr("shape")))));
        }
        throw_downcast(value, wanted);
    }
    // `astype` returns a copy by default, so the caller's array is not shared. It keeps a Fortran
    // layout, which `ensure` then turns into row-major order.
    return py::array::ensure(array.attr("astype")(dtype), py::array::c_style);
}

/// A fresh float32 copy of a one-dimensional array of exactly `count`
/// elements (any count when zero).
py::array vector_copy(py::handle value, std::size_t count) {
    py::array array = checked_array(value, py::dtype::of<float>(), 0);
    if (count != 0 && static_cast<std::size_t>(array.size()) != count) {
        throw py::value_error("Expected " + std::to_string(count) + " elements, got " + std::to_string(array.size()));
    }
    return py::array(array.attr("copy")());
}

std::vector<float> floats_of(py::handle s, std::size_t count) {
    auto array = py::array_t<float, py::array::c_style | py::array::forcecast>::ensure(s);
    // `ensure` returns an empty object on failure instead of throwing, so that is tested before
    // `ndim`.
    if (!array || array.ndim() != 1) throw py::value_error("Expected a one-dimensional float32 array");
    if (count != 0 && static_cast<std::size_t>(array.size()) != count) {
        throw py::value_error("Expected " + std::to_string(count) + " elements, got " + std::to_string(array.size()));
    }
    return {array.data(), array.data() + array.size()};
}

Eigen::Quaternionf HasPyDraft<Eigen::Quaternionf>::from_storage(py::handle s) {
    const auto v = floats_of(s, 4);
    // The stored order is x, y, z, w while Eigen's constructor takes w first; (0, 0, 0, 1) is the
    // identity.
    Eigen::Quaternionf q(v[3], v[0], v[1], v[2]);
    const float norm = q.norm();
    // A zero quaternion has no direction to normalise to.
    if (!(norm > 0.0f) || !std::isfinite(norm)) throw ConversionError{"", "a zero or non-finite quaternion is no rotation"};
    q.coeffs() /= norm;
    return q;
}
py::object HasPyDraft<Eigen::Quaternionf>::from_set(py::handle v, const std::string&) {
    // The numbers are stored as given and normalised only in `from_storage`: (0, 0, 0, 2) stays so
    // in the slot and becomes (0, 0, 0, 1) in the record. A zero quaternion is thus accepted here
    // and refused when the draft is converted.
    const py::array array = vector_copy(v, 0);
    if (array.size() != 4) throw py::value_error("UnitQuat requires exactly 4 elements, got " + std::to_string(array.size()));
    return array;
}

std::vector<float> HasPyDraft<std::vector<float>>::from_storage(py::handle s) { return floats_of(s, 0); }
py::object HasPyDraft<std::vector<float>>::from_set(py::handle v, const std::string&) { return vector_copy(v, 0); }

py::object HasPyDraft<visual::Color>::from_set(py::handle v, const std::string&) {
    if (PyUnicode_Check(v.ptr()) || !PySequence_Check(v.ptr())) throw_downcast(v, "Sequence");
    py::sequence seq = py::reinterpret_borrow<py::sequence>(v);
    if (seq.size() != 4) {
        throw py::value_error("expected a sequence of length 4 (got " + std::to_string(seq.size()) + ")");
    }
    std::array<float, 4> rgba{};
    for (std::size_t i = 0; i < 4; ++i) rgba[i] = to_f32(seq[i]);
    // Bad user input is a TypeError of the setter, never a panic.
    for (const float component : rgba) {
        // Written as a negation so that NaN is refused as well.
        if (!(component >= 0.0f && component <= 1.0f)) {
            throw py::value_error("Color must be in the range 0.0..=1.0: " +
                                  vorrik_utils::format::list(rgba, vorrik_utils::format::debug_f32));
        }
    }
    return into_storage(visual::Color{rgba});
}

std::string HasPyDraft<visual::Color>::debug(py::handle s) {
    return vorrik_utils::format::list(from_storage(s).rgba, vorrik_utils::format::debug_f32);
}

}  // namespace tarquen_scene_descriptor::pybindings
