#pragma once

// The Python classes of drafts, plain enumerations and data-carrying
// enumerations, each made on first use from the same field description.

#include "tarquen_scene_descriptor/python/draft.hpp"

#include <cctype>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace tarquen_scene_descriptor::pybindings {

template <class T>
struct is_list : std::false_type {};
template <class T>
struct is_list<std::vector<T>> : std::true_type {};
template <class T, std::size_t N>
struct is_list<std::array<T, N>> : std::true_type {};

/// The module the classes are made in; set once before the first class.
py::module_ class_scope();
/// Adds `property(getter, setter, deleter, doc)` to `cls`; the deleter
/// raises AttributeError "can't delete attribute".
void add_property(py::handle cls, const char* name, py::cpp_function getter, py::cpp_function setter, const std::string& doc);
/// "ForceSpring" -> "force_spring".
std::string snake_case(std::string_view name);

template <class M>
std::string native_debug(const M& value);
template <class T>
std::string py_type_name();

/// What a draft's class does with a field of one type, shared by every
/// field of that type: the property's getter and setter, the field's debug
/// text from its storage object or from the native member, and the Python
/// type its docstring names.
struct FieldProperty {
    py::object (*get)(py::handle storage);
    py::object (*set)(py::handle value, const std::string& path);
    std::string (*debug)(py::handle storage);
    std::string (*native_debug_of_storage)(py::handle storage);
    std::string (*native_debug)(const void* member);
    std::string (*type_name)();
};

template <class M>
struct FieldProperties {
    static py::object get(py::handle storage) { return HasPyDraft<M>::get(storage); }
    static std::string debug(py::handle storage) { return HasPyDraft<M>::debug(storage); }
    static std::string native_debug_of_storage(py::handle storage) {
        return pybindings::native_debug(HasPyDraft<M>::from_storage(storage));
    }
    static std::string native_debug(const void* member) { return pybindings::native_debug(*static_cast<const M*>(member)); }
    static constexpr FieldProperty entry() {
        return {&get, &from_py_set<M>, &debug, &native_debug_of_storage, &native_debug, &py_type_name<M>};
    }
};

using RecordProperties = FieldTable<FieldProperty>;

template <class R>
constexpr RecordProperties record_properties() {
    return field_table<R, FieldProperty, FieldProperties>();
}

/// "Name { field: value, ... }" of the native fields at `members`.
std::string record_debug(std::string_view name, const RecordProperties& fields, void* const* members);
/// "PyName { field: value, ... }" of a draft's slots; a hidden field prints
/// its record.
std::string slots_repr(std::string_view name, const RecordProperties& fields, const py::object* slots);
/// Adds the field properties of a draft class; `property(slot, path)` makes
/// the getter and setter of one slot.
void add_field_properties(py::handle cls, std::string_view name, const RecordProperties& fields,
                          py::cpp_function (*getter)(std::size_t slot, const FieldProperty& property),
                          py::cpp_function (*setter)(std::size_t slot, const FieldProperty& property, std::string path));

/// The debug text of a native value inside a data variant: lists, arrays
/// and records print their contents, not a Python object's address.
template <class M>
std::string native_debug(const M& value) {
    const auto items = [](const auto& range) {
        std::string out = "[";
        for (const auto& item : range) out += (out.size() == 1 ? "" : ", ") + native_debug(item);
        return out + "]";
    };
    if constexpr (is_optional<M>::value) {
        return value ? "Some(" + native_debug(*value) + ")" : std::string("None");
    } else if constexpr (is_list<M>::value) {
        return items(value);
    } else if constexpr (requires { typename M::mapped_type; }) {
        std::string out = "{";
        for (const auto& [key, item] : value) {
            out += (out.size() == 1 ? "" : ", ") + native_debug(key) + ": " + native_debug(item);
        }
        return out + "}";
    } else if constexpr (requires { typename M::key_type; }) {
        std::string out = "{";
        for (const auto& item : value) out += (out.size() == 1 ? "" : ", ") + native_debug(item);
        return out + "}";
    } else if constexpr (requires { M::RowsAtCompileTime; }) {
        return items(std::vector<float>(value.data(), value.data() + value.size()));
    } else if constexpr (requires { value.coeffs(); }) {
        return native_debug(value.coeffs());
    } else if constexpr (is_draft_record<M>()) {
        return record_debug(record_form<M>().name, record_properties<M>(), field_addresses(const_cast<M&>(value)).data());
    } else {
        return HasPyDraft<M>::debug(HasPyDraft<M>::into_storage(value));
    }
}


/// The text after "(Read/Write)" in the docstring of a draft's property;
/// empty where none is written down.
std::string_view field_doc(std::string_view record, std::string_view field);
/// A field passed through unchanged that Python neither reads nor replaces.
bool hidden_field(std::string_view record, std::string_view field);
/// A field only importers fill: passed through unchanged and left out of the
/// draft's text as well.
bool importer_field(std::string_view record, std::string_view field);
/// The class text of a record or enumeration whose wording is fixed; empty
/// for the others.
std::string_view class_doc(std::string_view record);
/// The text of an enumeration's member for the type stubs; empty where none
/// is written down.
std::string_view member_doc(std::string_view enumeration, std::string_view member);
/// The text after the signature of a data enumeration's static constructor,
/// by its Python name; empty where none is written down.
std::string_view variant_maker_doc(std::string_view enumeration, std::string_view maker);
/// The fixed class text of `name`, else `fallback`.
std::string class_doc_or(std::string_view name, std::string fallback);
/// Records the members' texts in the class's `__member_docs__`, which the
/// type stubs read: an instance's docstring is its class's.
template <class Names>
void add_member_docs(py::handle cls, std::string_view enumeration, const Names& names) {
    py::dict docs;
    for (const auto& name : names) {
        const std::string_view text = member_doc(enumeration, name);
        if (!text.empty()) docs[py::str(std::string(name))] = py::str(std::string(text));
    }
    if (!docs.empty()) py::setattr(cls, "__member_docs__", docs);
}

template <class T>
struct is_numpy_held : std::false_type {};
template <int N>
struct is_numpy_held<Eigen::Matrix<float, N, 1>> : std::true_type {};
template <>
struct is_numpy_held<Eigen::Quaternionf> : std::true_type {};
template <>
struct is_numpy_held<std::vector<float>> : std::true_type {};
template <int N>
struct is_numpy_held<std::vector<Eigen::Matrix<float, N, 1>>> : std::true_type {};
template <>
struct is_numpy_held<std::vector<std::array<std::uint32_t, 3>>> : std::true_type {};

/// The Python type a property's docstring opens with: "float",
/// "Optional[str]", "list[Geometry]", "dict[str, Material]",
/// "numpy.ndarray", or the class name of a record or enumeration.
template <class T>
std::string py_type_name() {
    if constexpr (is_numpy_held<T>::value) {
        return "numpy.ndarray";
    } else if constexpr (std::is_same_v<T, bool>) {
        return "bool";
    } else if constexpr (std::is_floating_point_v<T>) {
        return "float";
    } else if constexpr (std::is_integral_v<T>) {
        return "int";
    } else if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, std::filesystem::path>) {
        return "str";
    } else if constexpr (std::is_same_v<T, visual::Color>) {
        return "list[float]";
    } else if constexpr (is_optional<T>::value) {
        return "Optional[" + py_type_name<typename T::value_type>() + "]";
    } else if constexpr (is_list<T>::value) {
        return "list[" + py_type_name<typename T::value_type>() + "]";
    } else if constexpr (requires { typename T::mapped_type; }) {
        return "dict[str, " + py_type_name<typename T::mapped_type>() + "]";
    } else if constexpr (requires { typename T::key_type; }) {
        return "set[" + py_type_name<typename T::key_type>() + "]";
    } else if constexpr (HasEnumForm<T>) {
        return std::string(enum_form<T>().name);
    } else {
        return std::string(record_form<T>().name);
    }
}

/// "A, B, C": the names a class docstring lists.
template <class Names>
std::string joined_names(const Names& names) {
    std::string out;
    for (const auto& name : names) out += (out.empty() ? "" : ", ") + std::string(name);
    return out;
}

template <class R>
void make_record_class(py::module_& scope) {
    using Draft = PyDraft<R>;
    constexpr std::string_view name = record_form<R>().name;
    const std::string doc = class_doc_or(name, "Editable draft of the scene record " + std::string(name) +
                                                   ": one read/write property per field; `tsd.build` compiles the "
                                                   "World that holds it.");
    py::class_<Draft> cls(scope, std::string(name).c_str(), doc.c_str());
    cls.def(py::init([] { return Draft::from_native(R{}); }), "Create a new instance with default values.");
    cls.def("__repr__", [](const Draft& draft) { return slots_repr(name, record_properties<R>(), draft.slots.data()); });
    // One getter and one setter function per record, told apart by the slot
    // and the field type's functions they hold.
    add_field_properties(
        cls, name, record_properties<R>(),
        [](std::size_t slot, const FieldProperty& property) {
            return py::cpp_function([slot, get = property.get](const Draft& draft) { return get(draft.slots[slot]); });
        },
        [](std::size_t slot, const FieldProperty& property, std::string path) {
            return py::cpp_function([slot, set = property.set, path = std::move(path)](Draft& draft, py::handle value) {
                with_exclusive(draft, [&] { draft.slots[slot] = set(value, path); });
            });
        });
}

template <class E>
void make_enum_class(py::module_& scope) {
    using Box = EnumBox<E>;
    constexpr auto form = enum_form<E>();
    const std::string doc = class_doc_or(form.name, "Scene enumeration " + std::string(form.name) +
                                                        "; its members are the class attributes " +
                                                        joined_names(PyVariants<E>::names) + ".");
    py::class_<Box> cls(scope, std::string(form.name).c_str(), doc.c_str());
    add_member_docs(cls, form.name, PyVariants<E>::names);
    cls.def("__repr__", [](const Box& box) {
        return std::string(enum_form<E>().name) + "." +
               std::string(PyVariants<E>::names[static_cast<std::size_t>(box.value)]);
    });
    cls.def("__int__", [](const Box& box) { return static_cast<int>(box.value); });
    const auto compare = [](const Box& box, py::handle other) -> std::optional<bool> {
        if (py::isinstance<Box>(other)) return box.value == other.cast<const Box&>().value;
        if (PyLong_Check(other.ptr()) && !PyBool_Check(other.ptr())) {
            return static_cast<long long>(box.value) == other.cast<long long>();
        }
        return std::nullopt;
    };
    cls.def("__eq__", [compare](const Box& box, py::handle other) -> py::object {
        auto result = compare(box, other);
        return result ? py::bool_(*result) : py::reinterpret_borrow<py::object>(Py_NotImplemented);
    });
    cls.def("__ne__", [compare](const Box& box, py::handle other) -> py::object {
        auto result = compare(box, other);
        return result ? py::bool_(!*result) : py::reinterpret_borrow<py::object>(Py_NotImplemented);
    });
    cls.attr("__hash__") = py::none();
    for (std::size_t v = 0; v < form.variants.size(); ++v) {
        cls.attr(std::string(PyVariants<E>::names[v]).c_str()) = py::cast(Box{static_cast<E>(v)});
    }
}

/// A struct or tuple variant: a payload of several named fields.
template <class A>
constexpr bool fields_variant() {
    if constexpr (HasRecordForm<A>) {
        return record_form<A>().variant || record_form<A>().tuple;
    } else {
        return false;
    }
}

/// A variant of unnamed fields.
template <class A>
constexpr bool tuple_variant() {
    if constexpr (HasRecordForm<A>) {
        return record_form<A>().tuple;
    } else {
        return false;
    }
}

/// The Python value of a variant's payload.
template <class A>
py::object payload_value(const A& payload) {
    if constexpr (std::is_empty_v<A>) {
        return py::none();
    } else if constexpr (fields_variant<A>()) {
        // Unnamed fields give a tuple, named ones a dict.
        py::dict named;
        py::list unnamed;
        vorrik_utils::fields::for_each_field<A>([&](const auto& field) {
            using M = typename std::decay_t<decltype(field)>::member_type;
            py::object value = HasPyDraft<M>::get(HasPyDraft<M>::into_storage(field.of(payload)));
            if (record_form<A>().tuple) {
                unnamed.append(value);
            } else {
                named[py::str(std::string(field.name))] = value;
            }
        });
        return record_form<A>().tuple ? py::object(py::tuple(unnamed)) : py::object(named);
    } else if constexpr (HasRecordForm<A>) {
        return HasPyDraft<A>::get(HasPyDraft<A>::into_storage(payload));
    } else {
        using M = std::decay_t<decltype(payload.value)>;
        return HasPyDraft<M>::get(HasPyDraft<M>::into_storage(payload.value));
    }
}

/// How many values a variant's constructor takes: its fields, one payload,
/// or none.
template <class A>
constexpr std::size_t payload_arity() {
    if constexpr (std::is_empty_v<A>) {
        return 0;
    } else if constexpr (fields_variant<A>()) {
        return vorrik_utils::fields::field_count<A>;
    } else {
        return 1;
    }
}

/// The parameters of a variant's constructor: "value" for one payload,
/// "value_0", "value_1" for unnamed fields, else the field names with the
/// optional ones last (default None). `field[j]` is parameter j's field.
template <class A>
struct PayloadParameters {
    static constexpr std::size_t n = payload_arity<A>();
    std::array<std::string, n> names;
    std::array<bool, n> optional{};
    std::array<std::size_t, n> field{};

    PayloadParameters() {
        if constexpr (n == 1 && !fields_variant<A>()) {
            names[0] = "value";
        } else if constexpr (n > 0) {
            std::array<std::string, n> field_names;
            std::array<bool, n> field_optional{};
            std::size_t i = 0;
            vorrik_utils::fields::for_each_field<A>([&](const auto& f) {
                using M = typename std::decay_t<decltype(f)>::member_type;
                field_names[i] = record_form<A>().tuple ? "value_" + std::to_string(i) : std::string(f.name);
                field_optional[i++] = is_optional<M>::value && !record_form<A>().tuple;
            });
            std::size_t j = 0;
            for (bool last : {false, true}) {
                for (std::size_t k = 0; k < n; ++k) {
                    if (field_optional[k] != last) continue;
                    names[j] = field_names[k];
                    optional[j] = last;
                    field[j++] = k;
                }
            }
        }
    }

    /// "name(a, b, c=None)\n--\n\n": the text signature Python reads.
    std::string signature(std::string_view name) const {
        std::string out = std::string(name) + "(";
        for (std::size_t j = 0; j < n; ++j) out += (j ? ", " : "") + names[j] + (optional[j] ? "=None" : "");
        return out + ")\n--\n\n";
    }
};

/// The default of a required parameter: an object no caller holds, so a
/// missing argument is told apart from None.
py::handle missing_argument();

/// One constructor argument converted as a setter would, its errors
/// prefixed with the parameter's name.
template <class M>
M payload_argument(py::handle value, const std::string& name) {
    if (value.is(missing_argument())) throw py::type_error("missing required argument '" + name + "'");
    return HasPyDraft<M>::from_storage(from_py_set<M>(value, name));
}

/// The payload of a variant from its constructor's arguments, in parameter
/// order.
template <class A>
A payload_from(const std::array<py::handle, payload_arity<A>()>& given, const PayloadParameters<A>& parameters) {
    A payload{};
    if constexpr (fields_variant<A>()) {
        std::array<std::size_t, payload_arity<A>()> parameter_of{};
        for (std::size_t j = 0; j < given.size(); ++j) parameter_of[parameters.field[j]] = j;
        std::size_t i = 0;
        vorrik_utils::fields::for_each_field<A>([&](const auto& field) {
            using M = typename std::decay_t<decltype(field)>::member_type;
            const std::size_t j = parameter_of[i++];
            field.of(payload) = payload_argument<M>(given[j], parameters.names[j]);
        });
    } else if constexpr (HasRecordForm<A>) {
        payload = payload_argument<A>(given[0], "value");
    } else if constexpr (payload_arity<A>() == 1) {
        payload.value = payload_argument<std::decay_t<decltype(payload.value)>>(given[0], "value");
    }
    return payload;
}

/// Adds the static constructor of E's variant V, named in snake case.
template <class E, std::size_t V, class Box>
void def_variant_maker(py::class_<Box>& cls) {
    using A = std::variant_alternative_t<V, decltype(E{}.value)>;
    constexpr std::size_t n = payload_arity<A>();
    static const PayloadParameters<A> parameters;
    const std::string name = snake_case(enum_form<E>().variants[V]);
    const std::string doc = parameters.signature(name) + std::string(variant_maker_doc(enum_form<E>().name, name));
    py::options options;
    options.disable_function_signatures();
    [&]<std::size_t... J>(std::index_sequence<J...>) {
        cls.def_static(
            name.c_str(),
            [](decltype((void)J, py::handle())... values) {
                E value{};
                value.value.template emplace<V>(payload_from<A>({values...}, parameters));
                return Box{std::move(value)};
            },
            py::arg_v(parameters.names[J].c_str(),
                      py::reinterpret_borrow<py::object>(parameters.optional[J] ? py::handle(Py_None) : missing_argument()))...,
            doc.c_str());
    }(std::make_index_sequence<n>());
}

/// "(text)"; built by appending, which g++ 12 does not misread as an
/// overlapping copy when `text` comes from another unit.
inline std::string in_parentheses(const std::string& text) {
    std::string out(1, '(');
    out += text;
    out += ')';
    return out;
}

template <class A>
std::string payload_debug(const A& payload) {
    if constexpr (std::is_empty_v<A>) {
        return "";
    } else if constexpr (tuple_variant<A>()) {
        std::string out = "(";
        std::size_t i = 0;
        vorrik_utils::fields::for_each_field<A>([&](const auto& field) {
            out += (i++ == 0 ? "" : ", ") + native_debug(field.of(payload));
        });
        return out + ")";
    } else if constexpr (fields_variant<A>()) {
        std::string out = " {";
        std::size_t i = 0;
        vorrik_utils::fields::for_each_field<A>([&](const auto& field) {
            using M = typename std::decay_t<decltype(field)>::member_type;
            out += (i++ == 0 ? " " : ", ") + std::string(field.name) + ": " + native_debug<M>(field.of(payload));
        });
        return out + " }";
    } else if constexpr (HasRecordForm<A>) {
        return in_parentheses(native_debug<A>(payload));
    } else {
        using M = std::decay_t<decltype(payload.value)>;
        return in_parentheses(native_debug<M>(payload.value));
    }
}

template <class E>
    requires is_data_enum<E>
std::string HasPyDraft<E>::debug(py::handle s) {
    const E& value = from_storage(s);
    return std::visit(
        [&](const auto& payload) {
            return std::string(enum_form<E>().variants[value.value.index()]) + payload_debug(payload);
        },
        value.value);
}

/// The docstring of a data enumeration's `variant`: the names it takes.
template <class Variants>
std::string variant_doc(const Variants& variants) {
    std::string names;
    for (const auto& variant : variants) names += (names.empty() ? "\"" : ", \"") + snake_case(variant) + "\"";
    return "str: Active variant name.\n\nPossible values: " + names;
}

/// The Python type of a variant's `value`: None, a dict of named fields, a
/// tuple of unnamed ones, or the payload's own type.
template <class A>
std::string payload_type_name() {
    if constexpr (std::is_empty_v<A>) {
        return "None";
    } else if constexpr (tuple_variant<A>()) {
        std::string out;
        vorrik_utils::fields::for_each_field<A>([&](const auto& field) {
            using M = typename std::decay_t<decltype(field)>::member_type;
            out += (out.empty() ? "" : ", ") + py_type_name<M>();
        });
        return "tuple[" + out + "]";
    } else if constexpr (fields_variant<A>()) {
        return "dict";
    } else if constexpr (HasRecordForm<A>) {
        return py_type_name<A>();
    } else {
        return py_type_name<std::decay_t<decltype(std::declval<const A&>().value)>>();
    }
}

/// The docstring of a data enumeration's `value`: the types it takes, in
/// variant order, and what the dict and None stand for.
template <class E>
std::string value_doc() {
    std::vector<std::string> types;
    [&]<std::size_t... V>(std::index_sequence<V...>) {
        (types.push_back(payload_type_name<std::variant_alternative_t<V, decltype(E{}.value)>>()), ...);
    }(std::make_index_sequence<std::variant_size_v<decltype(E{}.value)>>());
    std::string out;
    std::set<std::string> seen;
    for (const std::string& type : types) {
        if (seen.insert(type).second) out += (out.empty() ? "" : " | ") + type;
    }
    out += ": Associated data of the active variant.";
    if (seen.contains("dict")) out += "\n\nReturns dict for named-field variants.";
    if (seen.contains("None")) out += "\n\nReturns None for unit variants.";
    return out;
}

template <class E>
void make_data_enum_class(py::module_& scope) {
    using Box = DataEnumBox<E>;
    constexpr auto form = enum_form<E>();
    const std::string doc = class_doc_or(form.name, "Scene enumeration " + std::string(form.name) +
                                                        " whose variants carry values: `variant` names the one held, "
                                                        "`value` gives its value.");
    py::class_<Box> cls(scope, std::string(form.name).c_str(), doc.c_str());
    cls.def("__repr__", [](const Box& box) { return HasPyDraft<E>::debug(py::cast(box)); });
    const std::string variant_text = variant_doc(form.variants);
    cls.def_property_readonly(
        "variant", [](const Box& box) { return snake_case(enum_form<E>().variants[box.value.value.index()]); },
        variant_text.c_str());
    const std::string value_text = value_doc<E>();
    cls.def_property_readonly(
        "value",
        [](const Box& box) {
            return std::visit([](const auto& payload) { return payload_value(payload); }, box.value.value);
        },
        value_text.c_str());
    if constexpr (std::equality_comparable<E>) {
        cls.def("__eq__", [](const Box& box, py::handle other) -> py::object {
            if (!py::isinstance<Box>(other)) return py::reinterpret_borrow<py::object>(Py_NotImplemented);
            return py::bool_(box.value == other.cast<const Box&>().value);
        });
        cls.def("__ne__", [](const Box& box, py::handle other) -> py::object {
            if (!py::isinstance<Box>(other)) return py::reinterpret_borrow<py::object>(Py_NotImplemented);
            return py::bool_(!(box.value == other.cast<const Box&>().value));
        });
        cls.attr("__hash__") = py::none();
    }
    [&]<std::size_t... V>(std::index_sequence<V...>) {
        (def_variant_maker<E, V>(cls), ...);
    }(std::make_index_sequence<std::variant_size_v<decltype(E{}.value)>>());
}

template <class T>
py::handle class_of() {
    // Held for the process: classes left out of the submodule have no other owner.
    static py::handle cls = [] {
        py::module_ scope = class_scope();
        if constexpr (is_data_enum<T>) {
            make_data_enum_class<T>(scope);
            return py::handle(scope.attr(std::string(enum_form<T>().name).c_str()));
        } else if constexpr (is_unit_enum<T>) {
            make_enum_class<T>(scope);
            return py::handle(scope.attr(std::string(enum_form<T>().name).c_str()));
        } else {
            make_record_class<T>(scope);
            return py::handle(scope.attr(std::string(record_form<T>().name).c_str()));
        }
    }().inc_ref();
    return cls;
}

/// Calls `fn.template operator()<T>()` once for every record and
/// enumeration a field of R can hold, reached through its fields, lists,
/// maps and optionals, each after what it holds and R last. Variant
/// payloads are walked but not visited: they are no classes of their own.
template <class T, class Fn>
void walk_types(Fn& fn);

template <class T>
struct TypeWalk {
    template <class Fn>
    static void run(Fn&) {}
};
template <class T>
struct TypeWalk<std::optional<T>> {
    template <class Fn>
    static void run(Fn& fn) { walk_types<T>(fn); }
};
template <class T>
struct TypeWalk<std::vector<T>> {
    template <class Fn>
    static void run(Fn& fn) { walk_types<T>(fn); }
};
template <class T, std::size_t N>
struct TypeWalk<std::array<T, N>> {
    template <class Fn>
    static void run(Fn& fn) { walk_types<T>(fn); }
};
template <class V>
struct TypeWalk<std::map<std::string, V>> {
    template <class Fn>
    static void run(Fn& fn) { walk_types<V>(fn); }
};

template <class T, class Fn>
void walk_types(Fn& fn) {
    // Records may hold themselves (a link's children).
    static bool walked = false;
    if (walked) return;
    walked = true;
    if constexpr (is_data_enum<T>) {
        [&]<std::size_t... V>(std::index_sequence<V...>) {
            (walk_types<std::variant_alternative_t<V, decltype(T{}.value)>>(fn), ...);
        }(std::make_index_sequence<std::variant_size_v<decltype(T{}.value)>>());
        fn.template operator()<T>();
    } else if constexpr (is_unit_enum<T>) {
        fn.template operator()<T>();
    } else if constexpr (std::is_same_v<T, visual::Color>) {
    } else if constexpr (HasRecordForm<T>) {
        vorrik_utils::fields::for_each_field<T>([&](const auto& field) {
            walk_types<typename std::decay_t<decltype(field)>::member_type>(fn);
        });
        if constexpr (!fields_variant<T>()) fn.template operator()<T>();
    } else if constexpr (requires { T{}.value; } && !std::is_empty_v<T>) {
        walk_types<std::decay_t<decltype(T{}.value)>>(fn);
    } else {
        TypeWalk<T>::run(fn);
    }
}

struct MakeClass {
    template <class T>
    void operator()() {
        class_of<T>();
    }
};

/// Makes the classes of every type a field of R can hold, R's own last.
template <class R>
void make_classes() {
    MakeClass make;
    walk_types<R>(make);
}

/// A record's debug text and an enumeration's or record's property
/// functions compiled with its draft, in one unit.
#define TSD_DEBUG_RECORD_ELSEWHERE(T) \
    extern template std::string native_debug<T>(const T&); \
    TSD_PROPERTY_ELSEWHERE(T)
#define TSD_DEBUG_RECORD_HERE(T) \
    template std::string native_debug<T>(const T&); \
    TSD_PROPERTY_HERE(T)
#define TSD_PROPERTY_ELSEWHERE(T) \
    extern template struct FieldProperties<T>; \
    extern template py::object from_py_set<T>(py::handle, const std::string&);
#define TSD_PROPERTY_HERE(T) \
    template struct FieldProperties<T>; \
    template py::object from_py_set<T>(py::handle, const std::string&);
TSD_DRAFT_ALL(TSD_DEBUG_RECORD_ELSEWHERE, TSD_PROPERTY_ELSEWHERE)

}  // namespace tarquen_scene_descriptor::pybindings
