#include "tarquen_scene_descriptor/python/classes.hpp"

namespace tarquen_scene_descriptor::pybindings {

void add_property(py::handle cls, const char* name, py::cpp_function getter, py::cpp_function setter, const std::string& doc) {
    // Our own deleter: the binding layer's default message differs by version.
    py::cpp_function deleter([](py::handle) { throw py::attribute_error("can't delete attribute"); });
    py::setattr(cls, name, py::module_::import("builtins").attr("property")(getter, setter, deleter, doc));
}

py::handle missing_argument() {
    // Held for the process, like the classes whose defaults it is.
    static py::handle sentinel = py::module_::import("builtins").attr("object")().release();
    return sentinel;
}

std::string snake_case(std::string_view name) {
    std::string out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        if (std::isupper(static_cast<unsigned char>(c))) {
            if (i != 0 && !std::isupper(static_cast<unsigned char>(name[i - 1]))) out += '_';
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace tarquen_scene_descriptor::pybindings
