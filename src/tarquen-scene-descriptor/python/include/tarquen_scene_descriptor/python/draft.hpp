#pragma once

// Editable Python drafts of the descriptor records. Every draft class, its
// properties, repr and conversions come from the records' one field
// description (`VORRIK_FIELDS` with `RecordForm`/`EnumForm`): a draft holds
// one Python object per field in that field's storage form, and turns into
// the native record only when native code needs one.

#include "tarquen_scene_descriptor/record_form.hpp"
#include "tarquen_scene_descriptor/sensor/lidar.hpp"
#include "tarquen_scene_descriptor/visual/color.hpp"
#include "vorrik_utils/fields.hpp"
#include "vorrik_utils/format.hpp"
#include "vorrik_utils/type_traits.hpp"

#include <Eigen/Core>
#include <Eigen/Geometry>
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace tarquen_scene_descriptor::pybindings {

namespace py = pybind11;

/// A Python TypeError "{path}: {text of error}" for the error now set.
py::error_already_set py_path_type_error(const std::string& path, py::error_already_set& error);
/// The text of a Python exception: "{qualified type name}: {str()}".
std::string exception_text(py::error_already_set& error);
/// The name of an object's Python type.
std::string type_name(py::handle object);
/// TypeError "argument '{name}': {text}", the binding's error for a bad
/// argument.
py::type_error argument_type_error(const char* name, const std::string& text);
/// The items of a sequence argument; a str or a non-sequence is refused
/// with the argument's error.
py::list items_of_argument(py::handle value, const char* name);
/// TypeError "'{}' object cannot be converted to '{}'".
[[noreturn]] void throw_downcast(py::handle object, std::string_view target);

/// A conversion to native that met a draft holding itself or a value no
/// record may hold; `path` grows outward as the error leaves each draft.
struct ConversionError {
    std::string path;
    std::string message;
};
/// Runs a conversion to native, turning a `ConversionError` into ValueError
/// "$.{path}: {message}".
template <class Fn>
auto at_boundary(Fn&& fn) {
    try {
        return fn();
    } catch (const ConversionError& error) {
        throw py::value_error("$" + error.path + ": " + error.message);
    }
}

/// Borrow flag of one draft: shared while converting, exclusive while set.
struct BorrowFlag {
    int state = 0;
    bool converting = false;
};

template <class T>
struct HasPyDraft;

/// The draft of record R: one storage object per field, in field order.
/// Hidden like the Python objects it holds, in every unit that sees it.
template <class R>
struct __attribute__((visibility("hidden"))) PyDraft {
    std::array<py::object, vorrik_utils::fields::field_count<R>> slots;
    BorrowFlag borrow;

    static PyDraft from_native(const R& record);
    R to_native() const;
};

/// Runs a setter with the draft borrowed exclusively.
template <class R, class Fn>
void with_exclusive(PyDraft<R>& draft, Fn&& fn) {
    if (draft.borrow.state != 0 || draft.borrow.converting) throw std::runtime_error("Already borrowed");
    draft.borrow.state = -1;
    try {
        fn();
    } catch (...) {
        draft.borrow.state = 0;
        throw;
    }
    draft.borrow.state = 0;
}

/// A plain enumeration value as a Python object of its own class.
template <class E>
struct EnumBox {
    E value;
};

/// A data-carrying enumeration value, immutable.
template <class E>
struct DataEnumBox {
    E value;
};

/// The names Python gives an enumeration's variants: those of its file form
/// unless they differ.
template <class E>
struct PyVariants {
    static constexpr auto names = enum_form<E>().variants;
};
template <>
struct PyVariants<sensor::LidarExclude> {
    static constexpr std::array<std::string_view, 3> names{"None_", "ParentBody", "ParentSubtree"};
};

using vorrik_utils::is_optional;

template <class T>
constexpr bool is_data_enum = HasEnumForm<T> && requires(T t) { t.value.index(); };
template <class T>
constexpr bool is_unit_enum = HasEnumForm<T> && !is_data_enum<T>;

/// The Python class of T's draft or wrapper, registered on first use.
template <class T>
py::handle class_of();
/// A new draft of a record.
template <class R>
py::object draft_of(const R& record);
/// The record of a draft, checked to be of R's class.
template <class R>
R record_of(py::handle object);

/// Sets a Python error from a failed conversion and rethrows it as one.
[[noreturn]] void rethrow_as_python();

/// Setter protocol shared by every field type: extract, then build a fresh
/// storage object; any failure becomes a path-prefixed TypeError.
py::object set_at_path(py::object (*from_set)(py::handle value, const std::string& path), py::handle value,
                       const std::string& path);

template <class T>
py::object from_py_set(py::handle value, const std::string& path) {
    return set_at_path(&HasPyDraft<T>::from_set, value, path);
}

// --- numbers, text and paths: value kind ---------------------------------

float to_f32(py::handle value);
bool is_numpy_bool(py::handle value);
std::int64_t to_int(py::handle value, std::int64_t lo, std::int64_t hi);
std::uint64_t to_u64(py::handle value);
std::string to_text(py::handle value);
std::string debug_text(py::handle storage);

template <>
struct HasPyDraft<bool> {
    static constexpr bool stored = false;
    static py::object into_storage(bool v) { return py::bool_(v); }
    static bool from_storage(py::handle s) { return s.cast<bool>(); }
    /// A Python bool or a NumPy boolean scalar; an int is refused.
    static py::object from_set(py::handle v, const std::string&) {
        if (PyBool_Check(v.ptr())) return py::reinterpret_borrow<py::object>(v);
        if (is_numpy_bool(v)) return py::bool_(PyObject_IsTrue(v.ptr()) == 1);
        throw_downcast(v, "PyBool");
    }
    static py::object get(py::handle s) { return py::reinterpret_borrow<py::object>(s); }
    static std::string debug(py::handle s) { return s.cast<bool>() ? "true" : "false"; }
};

template <>
struct HasPyDraft<float> {
    static constexpr bool stored = false;
    static py::object into_storage(float v) { return py::float_(static_cast<double>(v)); }
    static float from_storage(py::handle s) { return static_cast<float>(s.cast<double>()); }
    static py::object from_set(py::handle v, const std::string&) { return into_storage(to_f32(v)); }
    static py::object get(py::handle s) { return py::reinterpret_borrow<py::object>(s); }
    static std::string debug(py::handle s) { return vorrik_utils::format::debug_f32(from_storage(s)); }
};

template <>
struct HasPyDraft<double> {
    static constexpr bool stored = false;
    static py::object into_storage(double v) { return py::float_(v); }
    static double from_storage(py::handle s) { return s.cast<double>(); }
    static py::object from_set(py::handle v, const std::string&) {
        const double d = PyFloat_AsDouble(v.ptr());
        if (d == -1.0 && PyErr_Occurred()) throw py::error_already_set();
        return py::float_(d);
    }
    static py::object get(py::handle s) { return py::reinterpret_borrow<py::object>(s); }
    static std::string debug(py::handle s) { return vorrik_utils::format::debug_f64(from_storage(s)); }
};

template <class I>
    requires(std::is_integral_v<I> && !std::is_same_v<I, bool>)
struct HasPyDraft<I> {
    static constexpr bool stored = false;
    static py::object into_storage(I v) { return py::int_(v); }
    static I from_storage(py::handle s) { return s.cast<I>(); }
    static py::object from_set(py::handle v, const std::string&) {
        if constexpr (std::is_same_v<I, std::uint64_t>) {
            return py::int_(to_u64(v));
        } else {
            return py::int_(static_cast<I>(to_int(v, std::numeric_limits<I>::min(), std::numeric_limits<I>::max())));
        }
    }
    static py::object get(py::handle s) { return py::reinterpret_borrow<py::object>(s); }
    static std::string debug(py::handle s) { return std::string(py::str(s)); }
};

template <>
struct HasPyDraft<std::string> {
    static constexpr bool stored = false;
    static py::object into_storage(const std::string& v) { return py::str(v); }
    static std::string from_storage(py::handle s) { return s.cast<std::string>(); }
    static py::object from_set(py::handle v, const std::string&) { return py::str(to_text(v)); }
    static py::object get(py::handle s) { return py::reinterpret_borrow<py::object>(s); }
    static std::string debug(py::handle s) { return vorrik_utils::format::quoted(from_storage(s)); }
};

template <>
struct HasPyDraft<std::filesystem::path> {
    static constexpr bool stored = false;
    static py::object into_storage(const std::filesystem::path& v) { return py::str(v.string()); }
    static std::filesystem::path from_storage(py::handle s) { return s.cast<std::string>(); }
    static py::object from_set(py::handle v, const std::string&) {
        return py::str(to_text(py::module_::import("os").attr("fspath")(v)));
    }
    static py::object get(py::handle s) { return py::module_::import("pathlib").attr("Path")(s); }
    static std::string debug(py::handle s) { return vorrik_utils::format::quoted(s.cast<std::string>()); }
};

template <class T>
struct HasPyDraft<std::optional<T>> {
    static constexpr bool stored = HasPyDraft<T>::stored;
    static py::object into_storage(const std::optional<T>& v) {
        return v ? HasPyDraft<T>::into_storage(*v) : py::none();
    }
    static std::optional<T> from_storage(py::handle s) {
        if (s.is_none()) return std::nullopt;
        return HasPyDraft<T>::from_storage(s);
    }
    static py::object from_set(py::handle v, const std::string& path) {
        return v.is_none() ? py::none() : HasPyDraft<T>::from_set(v, path);
    }
    static py::object get(py::handle s) { return s.is_none() ? py::none() : HasPyDraft<T>::get(s); }
    static std::string debug(py::handle s) {
        return s.is_none() ? std::string("None") : "Some(" + HasPyDraft<T>::debug(s) + ")";
    }
};

// --- stored kind -----------------------------------------------------------

std::string stored_debug(py::handle s);

/// A float32 or uint32 array of one dimension (`columns` zero) or of
/// (M, columns) from any array of numbers, list, tuple or generator; a new
/// C-ordered array. A strided one-dimensional array is refused ("The given
/// array is not contiguous").
py::array checked_array(py::handle value, py::dtype dtype, std::size_t columns);

/// A fresh float32 copy of a contiguous one-dimensional array of exactly
/// `count` elements (any count when zero).
py::array vector_copy(py::handle value, std::size_t count);
/// The elements of a stored float32 array, `count` of them unless zero.
std::vector<float> floats_of(py::handle s, std::size_t count);

template <int N>
struct HasPyDraft<Eigen::Matrix<float, N, 1>> {
    using V = Eigen::Matrix<float, N, 1>;
    static constexpr bool stored = true;
    static py::object into_storage(const V& v) {
        py::array_t<float> out(N);
        std::copy(v.data(), v.data() + N, out.mutable_data());
        return out;
    }
    static V from_storage(py::handle s) {
        const auto v = floats_of(s, N);
        return Eigen::Map<const V>(v.data());
    }
    static py::object from_set(py::handle v, const std::string&) { return vector_copy(v, N); }
    static py::object get(py::handle s) { return py::reinterpret_borrow<py::object>(s); }
    static std::string debug(py::handle s) { return stored_debug(s); }
};

template <>
struct HasPyDraft<Eigen::Quaternionf> {
    static constexpr bool stored = true;
    static py::object into_storage(const Eigen::Quaternionf& q) {
        py::array_t<float> out(4);
        std::copy(q.coeffs().data(), q.coeffs().data() + 4, out.mutable_data());
        return out;
    }
    /// Normalised on read; a zero quaternion is refused.
    static Eigen::Quaternionf from_storage(py::handle s);
    static py::object from_set(py::handle v, const std::string&);
    static py::object get(py::handle s) { return py::reinterpret_borrow<py::object>(s); }
    static std::string debug(py::handle s) { return stored_debug(s); }
};

template <>
struct HasPyDraft<std::vector<float>> {
    static constexpr bool stored = true;
    static py::object into_storage(const std::vector<float>& v) {
        py::array_t<float> out(static_cast<py::ssize_t>(v.size()));
        std::copy(v.begin(), v.end(), out.mutable_data());
        return out;
    }
    static std::vector<float> from_storage(py::handle s);
    static py::object from_set(py::handle v, const std::string&);
    static py::object get(py::handle s) { return py::reinterpret_borrow<py::object>(s); }
    static std::string debug(py::handle s) { return stored_debug(s); }
};

/// (M, K) arrays: float32 vertices or normals, uint32 triangles.
template <class Row, class Scalar, int K>
struct MeshArrayDraft {
    static constexpr bool stored = true;
    static py::object into_storage(const std::vector<Row>& rows) {
        py::array_t<Scalar> out({static_cast<py::ssize_t>(rows.size()), py::ssize_t{K}});
        Scalar* data = out.mutable_data();
        for (const Row& row : rows) {
            for (int k = 0; k < K; ++k) *data++ = row[k];
        }
        return out;
    }
    static std::vector<Row> from_storage(py::handle s) {
        auto array = py::reinterpret_borrow<py::array>(s);
        if (array.ndim() != 2 || array.shape(1) != K) {
            throw py::value_error("Expected (M, " + std::to_string(K) + ") array, got shape " + std::string(py::str(py::list(s.attr("shape")))));
        }
        auto typed = py::array_t<Scalar, py::array::c_style | py::array::forcecast>::ensure(s);
        std::vector<Row> rows(static_cast<std::size_t>(typed.shape(0)));
        const Scalar* data = typed.data();
        for (Row& row : rows) {
            for (int k = 0; k < K; ++k) row[k] = *data++;
        }
        return rows;
    }
    static py::object from_set(py::handle v, const std::string&) {
        return checked_array(v, py::dtype::of<Scalar>(), K);
    }
    static py::object get(py::handle s) { return py::reinterpret_borrow<py::object>(s); }
    static std::string debug(py::handle s) { return stored_debug(s); }
};
template <int N>
struct HasPyDraft<std::vector<Eigen::Matrix<float, N, 1>>> : MeshArrayDraft<Eigen::Matrix<float, N, 1>, float, N> {};
template <>
struct HasPyDraft<std::vector<std::array<std::uint32_t, 3>>>
    : MeshArrayDraft<std::array<std::uint32_t, 3>, std::uint32_t, 3> {};

template <class T>
constexpr bool is_draft_record() {
    if constexpr (HasRecordForm<T> && !HasEnumForm<T>) {
        return !record_form<T>().newtype;
    } else {
        return false;
    }
}

/// Iterates any Python iterable, refusing a str (which would read as letters).
py::list items_of(py::handle value);

template <class T>
struct HasPyDraft<std::vector<T>> {
    static constexpr bool stored = true;
    static py::object into_storage(const std::vector<T>& items) {
        py::list out;
        for (const T& item : items) out.append(HasPyDraft<T>::into_storage(item));
        return out;
    }
    static std::vector<T> from_storage(py::handle s) {
        if (!py::isinstance<py::list>(s)) throw_downcast(s, "PyList");
        std::vector<T> out;
        std::size_t i = 0;
        for (py::handle item : s) {
            try {
                out.push_back(item_from(item));
            } catch (ConversionError& error) {
                error.path = "[" + std::to_string(i) + "]" + error.path;
                throw;
            }
            ++i;
        }
        return out;
    }
    /// An item of a list read back: a record from its draft (any object a
    /// caller appended is checked here), anything else from its storage.
    static T item_from(py::handle item) {
        if constexpr (is_draft_record<T>()) {
            return HasPyDraft<T>::native_of(item);
        } else {
            return HasPyDraft<T>::from_storage(HasPyDraft<T>::from_set(item, ""));
        }
    }
    static py::object from_set(py::handle v, const std::string& path) {
        py::list out;
        std::size_t i = 0;
        for (py::handle item : items_of(v)) {
            out.append(from_py_set<T>(item, path + "[" + std::to_string(i) + "]"));
            ++i;
        }
        return out;
    }
    static py::object get(py::handle s) { return py::reinterpret_borrow<py::object>(s); }
    static std::string debug(py::handle s) { return stored_debug(s); }
};

template <>
struct HasPyDraft<std::set<std::string>> {
    static constexpr bool stored = true;
    static py::object into_storage(const std::set<std::string>& v) {
        py::set out;
        for (const auto& name : v) out.add(py::str(name));
        return out;
    }
    static std::set<std::string> from_storage(py::handle s) {
        std::set<std::string> out;
        for (py::handle item : s) out.insert(to_text(item));
        return out;
    }
    static py::object from_set(py::handle v, const std::string&) {
        if (!PySet_Check(v.ptr())) throw_downcast(v, "PySet");
        return into_storage(from_storage(v));
    }
    static py::object get(py::handle s) { return py::reinterpret_borrow<py::object>(s); }
    static std::string debug(py::handle s) { return stored_debug(s); }
};

template <class T, std::size_t N>
struct HasPyDraft<std::array<T, N>> {
    static constexpr bool stored = true;
    static py::object into_storage(const std::array<T, N>& v) {
        py::list out;
        for (const T& item : v) out.append(HasPyDraft<T>::into_storage(item));
        return out;
    }
    static std::array<T, N> from_storage(py::handle s) {
        py::list items = py::reinterpret_borrow<py::list>(s);
        if (items.size() != N) {
            throw py::value_error("Expected array of length " + std::to_string(N) + ", got " +
                                  std::to_string(items.size()));
        }
        std::array<T, N> out{};
        for (std::size_t i = 0; i < N; ++i) {
            out[i] = HasPyDraft<T>::from_storage(HasPyDraft<T>::from_set(items[i], ""));
        }
        return out;
    }
    /// Any iterable of exactly N items; another count is the bare
    /// `ValueError` "{path}: Expected array of length N, got {count}".
    static py::object from_set(py::handle v, const std::string& path) {
        const py::list items = items_of(v);
        if (items.size() != N) {
            // Raised as a Python error: one that carries its path passes the setter unchanged.
            const std::string message =
                path + ": Expected array of length " + std::to_string(N) + ", got " + std::to_string(items.size());
            PyErr_SetString(PyExc_ValueError, message.c_str());
            throw py::error_already_set();
        }
        py::list out;
        for (std::size_t i = 0; i < N; ++i) {
            out.append(from_py_set<T>(items[i], path + "[" + std::to_string(i) + "]"));
        }
        return out;
    }
    static py::object get(py::handle s) { return py::reinterpret_borrow<py::object>(s); }
    static std::string debug(py::handle s) { return stored_debug(s); }
};

template <class V>
struct HasPyDraft<std::map<std::string, V>> {
    static constexpr bool stored = true;
    static py::object into_storage(const std::map<std::string, V>& v) {
        py::dict out;
        for (const auto& [key, value] : v) out[py::str(key)] = HasPyDraft<V>::into_storage(value);
        return out;
    }
    static std::map<std::string, V> from_storage(py::handle s) {
        std::map<std::string, V> out;
        for (auto [key, value] : py::reinterpret_borrow<py::dict>(s)) {
            try {
                out.insert_or_assign(to_text(key), HasPyDraft<std::vector<V>>::item_from(value));
            } catch (ConversionError& error) {
                error.path = "[" + std::string(py::repr(key)) + "]" + error.path;
                throw;
            }
        }
        return out;
    }
    static py::object from_set(py::handle v, const std::string& path) {
        if (!PyDict_Check(v.ptr())) throw_downcast(v, "PyDict");
        py::dict out;
        for (auto [key, value] : py::reinterpret_borrow<py::dict>(v)) {
            const std::string key_path = path + "[" + std::string(py::str(key)) + "]";
            out[from_py_set<std::string>(key, key_path + ".<key>")] = from_py_set<V>(value, key_path);
        }
        return out;
    }
    static py::object get(py::handle s) { return py::reinterpret_borrow<py::object>(s); }
    static std::string debug(py::handle s) { return stored_debug(s); }
};

// --- colours, enumerations and records -------------------------------------

/// Four floats in [0, 1]; a new list on every read.
template <>
struct HasPyDraft<visual::Color> {
    static constexpr bool stored = false;
    static py::object into_storage(const visual::Color& c) {
        return HasPyDraft<std::array<float, 4>>::into_storage(c.rgba);
    }
    static visual::Color from_storage(py::handle s) {
        return {HasPyDraft<std::array<float, 4>>::from_storage(s)};
    }
    static py::object from_set(py::handle v, const std::string& path);
    static py::object get(py::handle s) { return py::list(py::reinterpret_borrow<py::object>(s)); }
    static std::string debug(py::handle s);
};

template <class E>
    requires is_unit_enum<E>
struct HasPyDraft<E> {
    static constexpr bool stored = false;
    static py::object into_storage(E v) { return py::cast(EnumBox<E>{v}, py::return_value_policy::move, class_of<E>()); }
    static E from_storage(py::handle s) { return s.cast<const EnumBox<E>&>().value; }
    static py::object from_set(py::handle v, const std::string&) {
        if (!py::isinstance(v, class_of<E>())) throw_downcast(v, enum_form<E>().name);
        return into_storage(from_storage(v));
    }
    static py::object get(py::handle s) { return into_storage(from_storage(s)); }
    static std::string debug(py::handle s) {
        return std::string(PyVariants<E>::names[static_cast<std::size_t>(from_storage(s))]);
    }
};

template <class E>
    requires is_data_enum<E>
struct HasPyDraft<E> {
    static constexpr bool stored = false;
    static py::object into_storage(const E& v) { return py::cast(DataEnumBox<E>{v}, py::return_value_policy::move); }
    static E from_storage(py::handle s) { return s.cast<const DataEnumBox<E>&>().value; }
    static py::object from_set(py::handle v, const std::string&) {
        if (!py::isinstance(v, class_of<E>())) throw_downcast(v, enum_form<E>().name);
        return into_storage(from_storage(v));
    }
    static py::object get(py::handle s) { return into_storage(from_storage(s)); }
    static std::string debug(py::handle s);
};

template <class R>
    requires(HasRecordForm<R> && !is_data_enum<R> && !std::is_same_v<R, visual::Color>)
struct HasPyDraft<R> {
    static constexpr bool stored = true;
    static py::object into_storage(const R& v) { return draft_of(v); }
    /// The record of a draft, checked to be of R's class.
    static R native_of(py::handle object) { return record_of<R>(object); }
    static R from_storage(py::handle s) { return native_of(s); }
    static py::object from_set(py::handle v, const std::string&) { return into_storage(native_of(v)); }
    static py::object get(py::handle s) { return py::reinterpret_borrow<py::object>(s); }
    static std::string debug(py::handle s) { return stored_debug(s); }
};

template <class R>
py::object draft_of(const R& record) {
    return py::cast(PyDraft<R>::from_native(record), py::return_value_policy::move);
}

template <class R>
R record_of(py::handle object) {
    if (!py::isinstance(object, class_of<R>())) throw_downcast(object, record_form<R>().name);
    return object.cast<const PyDraft<R>&>().to_native();
}

/// The type of R's field I.
template <class R, std::size_t I>
using member_type_t = typename std::tuple_element_t<I, decltype(vorrik_utils::fields::fields_of<R>())>::member_type;

/// The address of each field of a record, in field order: the only code a
/// record's conversions need of their own; the rest goes through the
/// conversions of each field's type.
template <class R>
std::array<void*, vorrik_utils::fields::field_count<R>> field_addresses(R& record) {
    return std::apply([&](const auto&... field) { return std::array<void*, sizeof...(field)>{&field.of(record)...}; },
                      vorrik_utils::fields::fields_of<R>());
}

/// How a field of one type goes into its storage object and back, shared
/// by every field of that type.
struct FieldConversion {
    py::object (*into_storage)(const void* member);
    void (*from_storage)(py::handle storage, void* member);
};

template <class M>
struct FieldConversions {
    static py::object into_storage(const void* member) { return HasPyDraft<M>::into_storage(*static_cast<const M*>(member)); }
    static void from_storage(py::handle storage, void* member) { *static_cast<M*>(member) = HasPyDraft<M>::from_storage(storage); }
    static constexpr FieldConversion entry() { return {&into_storage, &from_storage}; }
};

template <class R>
inline constexpr auto field_names_of = vorrik_utils::fields::field_names<R>();

/// One `Entry` per field of R, in field order: `Of<M>::entry()` of each
/// field's type M.
template <class R, class Entry, template <class> class Of>
inline constexpr auto field_entries = []<std::size_t... I>(std::index_sequence<I...>) {
    return std::array<Entry, sizeof...(I)>{Of<member_type_t<R, I>>::entry()...};
}(std::make_index_sequence<vorrik_utils::fields::field_count<R>>());

/// A record's fields as untyped code sees them: each field's name and the
/// functions of its type.
template <class Entry>
struct FieldTable {
    std::size_t count;
    const std::string_view* names;
    const Entry* entries;
};

template <class R, class Entry, template <class> class Of>
constexpr FieldTable<Entry> field_table() {
    return {vorrik_utils::fields::field_count<R>, field_names_of<R>.data(), field_entries<R, Entry, Of>.data()};
}

using RecordFields = FieldTable<FieldConversion>;

template <class R>
constexpr RecordFields record_fields() {
    return field_table<R, FieldConversion, FieldConversions>();
}

/// Fills `slots` from the fields at `members`.
void store_fields(const RecordFields& fields, void* const* members, py::object* slots);
/// Reads the fields at `members` back from `slots`, under the draft's
/// borrow; a failed field adds its name to the error's path.
void load_fields(const RecordFields& fields, const py::object* slots, const BorrowFlag& borrow, void* const* members);

template <class R>
PyDraft<R> PyDraft<R>::from_native(const R& record) {
    PyDraft draft;
    store_fields(record_fields<R>(), field_addresses(const_cast<R&>(record)).data(), draft.slots.data());
    return draft;
}

template <class R>
R PyDraft<R>::to_native() const {
    R record{};
    load_fields(record_fields<R>(), slots.data(), borrow, field_addresses(record).data());
    return record;
}

}  // namespace tarquen_scene_descriptor::pybindings

namespace tarquen_scene_descriptor::pybindings {

/// The slot of R's field `name`.
template <class R>
constexpr std::size_t slot_index(std::string_view name) {
    const auto names = vorrik_utils::fields::field_names<R>();
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == name) return i;
    }
    throw std::logic_error("no such field");
}

}  // namespace tarquen_scene_descriptor::pybindings

#include "tarquen_scene_descriptor/python/draft_types.hpp"
