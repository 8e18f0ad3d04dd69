/*
 * Builds Python properties and debug text from a record's field table, without knowing the
 * record's type. The table, the slots of a draft and the member pointers are parallel arrays:
 * index i means the same field in all of them.
 */
#include "tarquen_scene_descriptor/python/classes.hpp"

namespace tarquen_scene_descriptor::pybindings {

void add_property(py::handle cls, const char* name, py::cpp_function getter, py::cpp_function setter, const std::string& doc) {
    // Our own deleter: the binding layer's default message differs by version.
    py::cpp_function deleter([](py::handle) { throw py::attribute_error("can't delete attribute"); });
    // The result is a plain builtin `property`, whose `fget`, `fset` and `fdel` draft_members.cpp
    // reads back when it wraps a colour setter.
    py::setattr(cls, name, py::module_::import("builtins").attr("property")(getter, setter, deleter, doc));
}

// Returns the same object on each call, so an omitted argument can be told from an explicit None
// by identity.
py::handle missing_argument() {
    // Held for the process, like the classes whose defaults it is.
    static py::handle sentinel = py::module_::import("builtins").attr("object")().release();
    return sentinel;
}

// Fields a and b give `Name { a: .., b: .. }`; a record without fields gives `Name { }`.
std::string record_debug(std::string_view name, const RecordProperties& fields, void* const* members) {
    std::string out = std::string(name) + " {";
    for (std::size_t i = 0; i < fields.count; ++i) {
        out += (i == 0 ? " " : ", ") + std::string(fields.names[i]) + ": " + fields.entries[i].native_debug(members[i]);
    }
    return out + " }";
}

std::string slots_repr(std::string_view name, const RecordProperties& fields, const py::object* slots) {
    std::string out = "Py" + std::string(name) + " {";
    for (std::size_t i = 0; i < fields.count; ++i) {
        if (importer_field(name, fields.names[i])) continue;
        const FieldProperty& property = fields.entries[i];
        out += (i == 0 ? " " : ", ") + std::string(fields.names[i]) + ": " +
               (hidden_field(name, fields.names[i]) ? property.native_debug_of_storage(slots[i]) : property.debug(slots[i]));
    }
    return out + " }";
}

void add_field_properties(py::handle cls, std::string_view name, const RecordProperties& fields,
                          py::cpp_function (*getter)(std::size_t slot, const FieldProperty& property),
                          py::cpp_function (*setter)(std::size_t slot, const FieldProperty& property, std::string path)) {
    for (std::size_t slot = 0; slot < fields.count; ++slot) {
        const std::string field(fields.names[slot]);
        // Skipping a hidden field does not renumber the rest: if slot 1 is hidden, the next
        // property still uses slot 2.
        if (hidden_field(name, field)) continue;
        const FieldProperty& property = fields.entries[slot];
        const std::string_view text = field_doc(name, field);
        add_property(cls, field.c_str(), getter(slot, property), setter(slot, property, "$." + field),
                     property.type_name() + ": (Read/Write)" + (text.empty() ? "" : " " + std::string(text)));
    }
}

std::string snake_case(std::string_view name) {
    std::string out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        if (std::isupper(static_cast<unsigned char>(c))) {
            // An underscore goes only before a capital that follows a non-capital, so
            // `LidarPattern` gives `lidar_pattern` but `HFieldSource` gives `hfield_source`.
            if (i != 0 && !std::isupper(static_cast<unsigned char>(name[i - 1]))) out += '_';
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace tarquen_scene_descriptor::pybindings
