/*
 * Keeps a widget's six lengths as Python objects and turns them into the renderer's layout on
 * demand. The Python class stores what it is given without looking at it; `create_rs_layout` later
 * sends each length through `parse_val`, which tries a number first and then a text. Texts are
 * checked against a strict decimal grammar before the C library converts them, so a bad length
 * raises when the layout is used, not when it is set.
 */
#include "rararerud_py/render/widget_layout.hpp"

#include <fmt/format.h>

#include <cctype>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace py = pybind11;

namespace rararerud_py::render {

namespace {

namespace layout = vorrik_render::widget::layout;
using vorrik_render::widget::LayoutValue;

// Empty text is refused, which is what makes a bare exponent such as "1e" fail in `is_decimal`.
bool all_digits(std::string_view text) {
    if (text.empty()) return false;
    for (const char c : text)
        if (std::isdigit(static_cast<unsigned char>(c)) == 0) return false;
    return true;
}

/// The decimal grammar of 32-bit floats: a sign, digits with an optional
/// point and at least one digit, an optional exponent; or inf, infinity and
/// nan. No white space, separators or hexadecimal forms.
bool is_decimal(std::string_view text) {
    // At most one sign is taken off, so "+-5" fails later on the second one.
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
    if (text == "inf" || text == "infinity" || text == "nan") return true;
    // Expects lower case, which `parse_val` provides; a capital "E" would be refused. "1.5e-3"
    // splits into the mantissa "1.5" and the power "-3", whose sign is dropped before the digit
    // test.
    const std::size_t exponent = text.find('e');
    if (exponent != std::string_view::npos) {
        std::string_view power = text.substr(exponent + 1);
        if (!power.empty() && (power.front() == '+' || power.front() == '-')) power.remove_prefix(1);
        if (!all_digits(power)) return false;
        text = text.substr(0, exponent);
    }
    // Splits at the first point: "5." and ".5" pass, "." fails because both sides are empty, and
    // "1.2.3" fails because the fraction "2.3" is not all digits.
    const std::size_t point = text.find('.');
    if (point == std::string_view::npos) return all_digits(text);
    const std::string_view whole = text.substr(0, point);
    const std::string_view fraction = text.substr(point + 1);
    return (whole.empty() || all_digits(whole)) && (fraction.empty() || all_digits(fraction)) &&
           !(whole.empty() && fraction.empty());
}

std::optional<float> parse_f32(std::string_view text) {
    // The grammar test must come first, because `strtof` alone would take hexadecimal forms and
    // leading white space, and would stop quietly at trailing text.
    if (!is_decimal(text)) return std::nullopt;
    // `strtof` needs a terminated string, and the view may end in the middle of one, as with the
    // "50" of "50px".
    const std::string owned(text);
    return std::strtof(owned.c_str(), nullptr);
}

// Applied by the constructor, so a length left out there reads back as the text "auto", also in
// `__repr__`.
py::object auto_if_none(const py::object& value) { return value.is_none() ? py::str("auto") : value; }

using Field = py::object PyLayout::*;

void add_length(py::class_<PyLayout>& cls, const char* name, Field field, const char* doc) {
    const py::object property = py::module_::import("builtins").attr("property");
    const py::cpp_function get([field](const PyLayout& layout) { return layout.*field; }, py::is_method(cls));
    // Takes any object without a check; a value that cannot be parsed shows up in
    // `create_rs_layout`.
    const py::cpp_function set([field](PyLayout& layout, const py::object& value) { layout.*field = value; },
                               py::is_method(cls));
    const py::cpp_function del([](const py::object&) { throw py::attribute_error("can't delete attribute"); },
                               py::is_method(cls));
    cls.attr(name) = property(get, set, del, doc);
}

constexpr const char* kLayoutDoc =
    "Layout(left=None, right=None, top=None, bottom=None, width=None, height=None)\n--\n\n"
    "Layout configuration for camera viewport widgets.\n\n"
    "Each value may be a text \"50px\" for pixels, \"50%\" for percent, \"auto\" for automatic, or a number "
    "meaning pixels; None stands for \"auto\". left, right, top and bottom offset the widget from that edge of "
    "the window, width and height size it.";

}  // namespace

// Numbers are tried before texts, and anything Python can turn into a float counts as one, so 50
// and 50.0 both give 50 pixels and True gives 1.
LayoutValue parse_val(py::handle value) {
    const double number = PyFloat_AsDouble(value.ptr());
    // -1.0 is also the error result of `PyFloat_AsDouble`, so a true -1 is told apart by no Python
    // error being set.
    if (!(number == -1.0 && PyErr_Occurred())) return layout::Px{static_cast<float>(number)};
    // The failed number attempt left an exception pending, which must go before more Python calls
    // are made.
    PyErr_Clear();
    if (!py::isinstance<py::str>(value)) throw py::type_error("Val must be string, int, or float");
    // Kept as the caller wrote it, for the error messages.
    const std::string given = value.cast<std::string>();
    // Python's own methods do the folding and trimming, so " 50PX " becomes "50px". White space
    // inside stays: "50 px" leaves "50 " before the unit and is refused.
    const std::string text = py::reinterpret_borrow<py::str>(value).attr("lower")().attr("strip")().cast<std::string>();
    const std::string_view t = text;
    if (t == "auto") return layout::Auto{};
    if (t.ends_with("px")) {
        if (const std::optional<float> px = parse_f32(t.substr(0, t.size() - 2))) return layout::Px{*px};
        throw py::value_error(fmt::format("Invalid pixel value: {}", given));
    }
    // The percentage is kept as written: "50%" becomes `Percent` of 50, not 0.5.
    if (t.ends_with("%")) {
        if (const std::optional<float> percent = parse_f32(t.substr(0, t.size() - 1))) return layout::Percent{*percent};
        throw py::value_error(fmt::format("Invalid percentage value: {}", given));
    }
    // A text without a unit means pixels, the same as a number.
    if (const std::optional<float> px = parse_f32(t)) return layout::Px{*px};
    throw py::value_error(
        fmt::format("Invalid Val value: {}. Expected format: '50','50px', '50%', or 'auto'", given));
}

// Parsed one statement at a time, so with several bad lengths the error is about the earliest in
// this order. An exception leaves no partial result, since `parsed` is local.
vorrik_render::widget::WidgetLayout create_rs_layout(const PyLayout& layout) {
    vorrik_render::widget::WidgetLayout parsed;
    parsed.left = parse_val(layout.left);
    parsed.right = parse_val(layout.right);
    parsed.top = parse_val(layout.top);
    parsed.bottom = parse_val(layout.bottom);
    parsed.width = parse_val(layout.width);
    parsed.height = parse_val(layout.height);
    return parsed;
}

void register_layout(py::module_& module) {
    py::options options;
    options.disable_function_signatures();
    py::class_<PyLayout> cls(module, "Layout", kLayoutDoc);
    cls.def(py::init([](const py::object& left, const py::object& right, const py::object& top, const py::object& bottom,
                        const py::object& width, const py::object& height) {
                return PyLayout{auto_if_none(left),   auto_if_none(right), auto_if_none(top),
                                auto_if_none(bottom), auto_if_none(width), auto_if_none(height)};
            }),
            py::arg("left") = py::none(), py::arg("right") = py::none(), py::arg("top") = py::none(),
            py::arg("bottom") = py::none(), py::arg("width") = py::none(), py::arg("height") = py::none(),
            "__init__(self, left=None, right=None, top=None, bottom=None, width=None, height=None)\n--\n\n"
            "A layout; each length left out or None is \"auto\".");
    add_length(cls, "left", &PyLayout::left, "The offset from the left edge.");
    add_length(cls, "right", &PyLayout::right, "The offset from the right edge.");
    add_length(cls, "top", &PyLayout::top, "The offset from the top edge.");
    add_length(cls, "bottom", &PyLayout::bottom, "The offset from the bottom edge.");
    add_length(cls, "width", &PyLayout::width, "The width.");
    add_length(cls, "height", &PyLayout::height, "The height.");
    // Uses the Python repr of each length, so texts show in quotes and numbers do not:
    // `Layout(left='50px', right=10, ...)`.
    cls.def("__repr__", [](const PyLayout& layout) {
        return fmt::format("Layout(left={}, right={}, top={}, bottom={}, width={}, height={})",
                           py::repr(layout.left).cast<std::string>(), py::repr(layout.right).cast<std::string>(),
                           py::repr(layout.top).cast<std::string>(), py::repr(layout.bottom).cast<std::string>(),
                           py::repr(layout.width).cast<std::string>(), py::repr(layout.height).cast<std::string>());
    });
}

}  // namespace rararerud_py::render
