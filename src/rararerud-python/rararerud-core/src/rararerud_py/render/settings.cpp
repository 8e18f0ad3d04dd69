/*
 * Exposes two plain records, a colour and the render switches, as Python classes. Their attributes
 * are built by one helper that makes a Python `property` from a getter, a setter and a deleter,
 * and differ in how strict the setter is: colour components accept what pybind11 can convert to a
 * float, while the switches demand a bool. Changing an attribute changes just that record.
 */
#include "rararerud_py/render/settings.hpp"

namespace py = pybind11;

namespace rararerud_py::render {

namespace {

/// A read-write attribute whose setter takes only `Value` itself (`noconvert`)
/// and whose deletion fails with "can't delete attribute".
template <class Record, class Value>
void def_field(py::class_<Record>& cls, const char* name, Value Record::*field, bool no_convert, const char* doc) {
    // Returns the member by value, so what Python reads does not follow later changes to the
    // record.
    const py::cpp_function get([field](const Record& r) { return r.*field; }, py::is_method(cls));
    // Capturing the member pointer lets one template serve the fields of both records.
    const py::cpp_function set([field](Record& r, Value v) { r.*field = v; }, py::is_method(cls),
                               py::arg("value").noconvert(no_convert));
    // A `property` without a deleter would raise Python's own message; this one fixes the text.
    const py::cpp_function del([](const py::object&) { throw py::attribute_error("can't delete attribute"); },
                               py::is_method(cls));
    // Built from Python's own `property` type, since that takes a deleter and a docstring beside
    // the getter and setter.
    cls.attr(name) = py::module_::import("builtins").attr("property")(get, set, del, doc);
}

}  // namespace

void register_color(py::module_& module) {
    py::options options;
    options.disable_function_signatures();
    py::class_<Color> cls(module, "Color",
                          "A color in RGBA format, where each component is a float in the range [0.0, 1.0].");
    cls.def_static(
        "rgb", [](float r, float g, float b) { return Color{r, g, b, 1.0F}; }, py::arg("r"), py::arg("g"),
        py::arg("b"), "rgb(r, g, b)\n--\n\nA colour of the given red, green and blue, fully opaque.");
    // The member defaults are all 1.0, so an empty initialiser is opaque white.
    cls.def_static(
        "white", [] { return Color{}; }, "white()\n--\n\nOpaque white.");
    // `false` leaves conversion on, so the int 1 is accepted and stored as 1.0.
    def_field(cls, "r", &Color::r, false, "float: red.");
    def_field(cls, "g", &Color::g, false, "float: green.");
    def_field(cls, "b", &Color::b, false, "float: blue.");
    def_field(cls, "a", &Color::a, false, "float: alpha, for transparency.");
}

void register_render_settings(py::module_& module) {
    py::options options;
    options.disable_function_signatures();
    py::class_<RenderSettings> cls(module, "RenderSettings", "The global render settings for render app.");
    // The Python order and the member order differ: `enable_ssgi` comes last here, as the one
    // argument with a default, but fourth in the struct. The braces fill members by position, so
    // the names must be put back in struct order; as all six are bools, a swap would compile
    // without an error.
    cls.def(py::init([](bool simplify, bool shadow, bool ssao, bool oit, bool share_lights, bool ssgi) {
                return RenderSettings{simplify, shadow, ssao, ssgi, oit, share_lights};
            }),
            py::arg("simplify_render_mesh").noconvert(), py::arg("enable_shadow").noconvert(),
            py::arg("enable_ssao").noconvert(), py::arg("enable_oit").noconvert(),
            py::arg("share_lights_between_envs").noconvert(), py::arg("enable_ssgi").noconvert() = false,
            "__init__(self, simplify_render_mesh, enable_shadow, enable_ssao, enable_oit, share_lights_between_envs, "
            "enable_ssgi=False)\n--\n\nThe six switches; each takes a bool only.");
    // Returns a new record at each call, so a caller may change single switches of the preset
    // without affecting later calls.
    cls.def_static(
        "quality", [] { return RenderSettings::quality(); },
        "quality()\n--\n\nGet a render settings with high quality.");
    cls.def_static(
        "performance", [] { return RenderSettings::performance(); },
        "performance()\n--\n\nGet a render settings with high performance.");
    def_field(cls, "simplify_render_mesh", &RenderSettings::simplify_render_mesh, true,
              "bool: simplify the render meshes when the model is loaded.");
    def_field(cls, "enable_shadow", &RenderSettings::enable_shadow, true, "bool: lights cast shadows.");
    def_field(cls, "enable_ssao", &RenderSettings::enable_ssao, true,
              "bool: screen-space ambient occlusion effect.");
    def_field(cls, "enable_ssgi", &RenderSettings::enable_ssgi, true,
              "bool: screen-space global illumination effect.");
    def_field(cls, "enable_oit", &RenderSettings::enable_oit, true, "bool: order-independent transparency effect.");
    def_field(cls, "share_lights_between_envs", &RenderSettings::share_lights_between_envs, true,
              "bool: all simulated worlds share one set of lights, for performance. When false every world gets "
              "its own lights, which costs more rendering resources and can exhaust memory with many worlds or "
              "complex scenes.");
}

}  // namespace rararerud_py::render
