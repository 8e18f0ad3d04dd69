/*
 * Exposes immediate-mode shape drawing and write-only gizmo settings to Python. Each call first
 * converts its Python arguments to plain C++ values, then goes through queue_on, which gets the
 * open app's ready state, checks the colour if there is one, and hands the values to the client's
 * GizmosCommands. Errors therefore surface in a fixed order: bad argument types or lengths, then a
 * closed app, then a colour out of range. Rotations are scaled to unit length on the way.
 */
#include "rararerud_py/render/render_gizmos.hpp"

#include "rararerud_py/binding/args.hpp"
#include "rararerud_py/render/render_app.hpp"
#include "rararerud_py/render/settings.hpp"

#include <vorrik_render/client_slots.hpp>

#include <vorrik_utils/format.hpp>

#include <fmt/format.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace py = pybind11;

namespace rararerud_py::render {

namespace {

using vorrik_render::gizmos::GizmosCommands;
using vorrik_render::gizmos::Quat;
using vorrik_render::gizmos::Rgba;
using vorrik_render::gizmos::Vec3;

/// Any sequence of exactly N numbers; the errors name no argument.
template <std::size_t N>
std::array<float, N> floats(const py::handle value) {
    // Numpy arrays pass as well as lists and tuples. Passing 5 gives "'int' object cannot be
    // converted to 'Sequence'". A string of length N passes this test and fails later, when its
    // first character is converted to a number.
    if (!PySequence_Check(value.ptr()))
        throw py::type_error(fmt::format("'{}' object cannot be converted to 'Sequence'",
                                         py::str(py::type::handle_of(value).attr("__name__")).cast<std::string>()));
    const Py_ssize_t length = PySequence_Size(value.ptr());
    // A negative size means that the object's own length method raised; that Python error is
    // passed on unchanged.
    if (length < 0) throw py::error_already_set();
    // The length is checked before any item is read, so for N = 3 a list of four numbers is
    // refused rather than cut short.
    if (static_cast<std::size_t>(length) != N)
        throw py::value_error(fmt::format("expected a sequence of length {} (got {})", N, length));
    std::array<float, N> out{};
    for (std::size_t i = 0; i < N; ++i) {
        // PySequence_GetItem returns a new reference; stealing it lets the object release it at
        // the end of each turn, also when a throw leaves the loop.
        const auto item = py::reinterpret_steal<py::object>(PySequence_GetItem(value.ptr(), static_cast<Py_ssize_t>(i)));
        if (!item) throw py::error_already_set();
        const double number = PyFloat_AsDouble(item.ptr());
        // -1.0 is both a valid number and the failure value of PyFloat_AsDouble, so only the error
        // indicator tells them apart. Without the second test a coordinate of -1.0 would be
        // refused.
        if (number == -1.0 && PyErr_Occurred()) throw py::error_already_set();
        out[i] = static_cast<float>(number);
    }
    return out;
}

// Copies the four components out, so later steps need no Python object. Their range is not checked
// here but in queue_on, after the app is known to be open.
Rgba color_arg(const py::handle value) {
    const Color& color = instance_arg<Color>(value, "color", "Color").cast<const Color&>();
    return {color.r, color.g, color.b, color.a};
}

std::uint32_t count_arg(const py::handle value, const char* name) {
    const std::uint64_t count = unsigned_arg(value, name);
    // Must come before the narrowing cast: 4294967295 passes, while 4294967296 would otherwise
    // wrap to 0 and silently ask for an empty grid axis.
    if (count > std::numeric_limits<std::uint32_t>::max())
        throw py::value_error(fmt::format("argument '{}': out of range integral type conversion attempted", name));
    return static_cast<std::uint32_t>(count);
}

// Accepts a Python bool or a numpy bool and nothing else, so the integers 0 and 1 raise a
// TypeError. The numpy scalar is not a subclass of bool and needs its own test; numpy is imported
// only when the value is not a plain bool.
bool flag_arg(const py::handle value) {
    if (py::isinstance<py::bool_>(value)) return value.cast<bool>();
    if (py::isinstance(value, py::module_::import("numpy").attr("bool_"))) return PyObject_IsTrue(value.ptr()) == 1;
    throw py::type_error("argument 'flag': expected bool, got " + type_text(value));
}

/// Divided by its length; a zero quaternion gives NaN components.
Quat normalized(Quat q) {
    // For (0, 0, 0, 2) the length is 2 and the result (0, 0, 0, 1). Callers can thus pass a
    // quaternion that is not of unit length.
    const float length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    for (float& c : q) c /= length;
    return q;
}

void check_color(const Rgba& color) {
    for (const float c : color) {
        // Written as a negated range test so that NaN is refused too: each comparison with NaN is
        // false, and the form c < 0 || c > 1 would let it through. Both bounds are allowed, so 0.0
        // and 1.0 pass and 1.5 does not. The message lists the whole colour, not just the failing
        // component.
        if (!(c >= 0.0f && c <= 1.0f)) {
            throw py::value_error("Color must be in the range 0.0..=1.0:" +
                                  vorrik_utils::format::list(color, vorrik_utils::format::debug_f32));
        }
    }
}

/// Runs `queue` on the open app's gizmo commands after the colour check; a
/// closed app is refused before the colour is looked at.
template <class Queue>
void queue_on(const PyRenderGizmos& gizmos, const std::optional<Rgba>& color, const Queue& queue) {
    // The callers' lambdas capture their locals by reference, so queue has to run before this
    // function returns and must not be stored for later.
    with_open_app(gizmos.app, [&](PyRenderApp& app) {
        RenderAppReady& ready = app.require_ready();
        // Settings without a colour, and the axes, pass nullopt and skip this check. It runs
        // before the commands are touched, so a refused colour queues nothing.
        if (color) check_color(*color);
        // The commands are looked up by type in the client's states on each call; no reference to
        // them is kept in the gizmos object.
        queue(ready.client.states().expect_mut<GizmosCommands>());
    });
}

// The colour is converted before the points, so a call with both a wrong colour and a wrong start
// reports the colour. The vector is passed on as given, without scaling to unit length, and is
// relative to the start, unlike the end point that draw_line takes.
void draw_ray(const PyRenderGizmos& g, const py::object& start, const py::object& vector, const py::object& color) {
    const Rgba c = color_arg(color);
    const Vec3 s = floats<3>(start);
    const Vec3 v = floats<3>(vector);
    queue_on(g, c, [&](GizmosCommands& q) { q.draw_ray(s, v, c); });
}

// Both points are positions: a line from (1, 0, 0) to (3, 0, 0) corresponds to a ray at (1, 0, 0)
// with the vector (2, 0, 0).
void draw_line(const PyRenderGizmos& g, const py::object& start, const py::object& end, const py::object& color) {
    const Rgba c = color_arg(color);
    const Vec3 s = floats<3>(start);
    const Vec3 e = floats<3>(end);
    queue_on(g, c, [&](GizmosCommands& q) { q.draw_line(s, e, c); });
}

void draw_arrow(const PyRenderGizmos& g, const py::object& start, const py::object& end, const py::object& color) {
    const Rgba c = color_arg(color);
    const Vec3 s = floats<3>(start);
    const Vec3 e = floats<3>(end);
    queue_on(g, c, [&](GizmosCommands& q) { q.draw_arrow(s, e, c); });
}

// Python passes the radius first, but the command takes position, colour, radius. The radius is
// converted first, so its error wins over the others.
void draw_sphere(const PyRenderGizmos& g, const py::object& radius, const py::object& pos, const py::object& color) {
    const float r = float_arg(radius, "radius");
    const Rgba c = color_arg(color);
    const Vec3 p = floats<3>(pos);
    queue_on(g, c, [&](GizmosCommands& q) { q.draw_sphere(p, c, r); });
}

void draw_cuboid(const PyRenderGizmos& g, const py::object& size, const py::object& pos, const py::object& rot,
                 const py::object& color) {
    const Rgba c = color_arg(color);
    const Vec3 s = floats<3>(size);
    const Vec3 p = floats<3>(pos);
    const Quat r = floats<4>(rot);
    // The rotation is normalised inside the lambda, after the app and colour checks have passed;
    // size and position go on unchanged.
    queue_on(g, c, [&](GizmosCommands& q) { q.draw_cuboid(s, p, normalized(r), c); });
}

void draw_rect(const PyRenderGizmos& g, const py::object& width, const py::object& height, const py::object& pos,
               const py::object& rot, const py::object& color) {
    const float w = float_arg(width, "width");
    const float h = float_arg(height, "height");
    const Rgba c = color_arg(color);
    const Vec3 p = floats<3>(pos);
    const Quat r = floats<4>(rot);
    // Width and height are neighbouring floats, so swapping them would still compile; keep them in
    // this order.
    queue_on(g, c, [&](GizmosCommands& q) { q.draw_rect(p, normalized(r), c, w, h); });
}

/// Capsules and cylinders take the same arguments.
template <void (GizmosCommands::*Draw)(const Vec3&, const Quat&, const Rgba&, float, float)>
void draw_round(const PyRenderGizmos& g, const py::object& half_height, const py::object& radius, const py::object& pos,
                const py::object& rot, const py::object& color) {
    // The member pointer is a template argument, so each shape gets a plain function of its own
    // that can be bound directly, without a capturing lambda.
    const float h = float_arg(half_height, "half_height");
    const float r = float_arg(radius, "radius");
    const Rgba c = color_arg(color);
    const Vec3 p = floats<3>(pos);
    const Quat q = floats<4>(rot);
    // Half height comes before radius, in Python and in the command alike. Both are floats, so the
    // compiler would not notice an exchange.
    queue_on(g, c, [&](GizmosCommands& commands) { (commands.*Draw)(p, normalized(q), c, h, r); });
}

void draw_grid(const PyRenderGizmos& g, const py::object& pos, const py::object& rot, const py::object& x_count,
               const py::object& y_count, const py::object& z_count, const py::object& spacing, const py::object& color) {
    // Negative or too large counts fail in these conversions, before the app is looked at. Zero is
    // not refused here.
    const std::uint32_t x = count_arg(x_count, "x_count");
    const std::uint32_t y = count_arg(y_count, "y_count");
    const std::uint32_t z = count_arg(z_count, "z_count");
    const Rgba c = color_arg(color);
    const Vec3 p = floats<3>(pos);
    const Quat r = floats<4>(rot);
    // None stands for one unit along each axis. Any other value must hold three numbers; a single
    // number is not spread over the axes.
    const Vec3 s = spacing.is_none() ? Vec3{1.0f, 1.0f, 1.0f} : floats<3>(spacing);
    queue_on(g, c, [&](GizmosCommands& q) { q.draw_grid(x, y, z, s, p, normalized(r), c); });
}

void draw_axes(const PyRenderGizmos& g, const py::object& pos, const py::object& rot, const py::object& length) {
    const float l = float_arg(length, "length");
    const Vec3 p = pos.is_none() ? Vec3{} : floats<3>(pos);
    // An absent rotation uses the identity constant as it is, and a given one is normalised here,
    // before the app is checked. The missing position above becomes the origin.
    const Quat r = rot.is_none() ? vorrik_render::gizmos::kIdentity : normalized(floats<4>(rot));
    queue_on(g, std::nullopt, [&](GizmosCommands& q) { q.draw_axes(p, r, l); });
}

/// A write-only property: reading it is the interpreter's AttributeError,
/// deleting it "can't delete attribute".
template <class Set>
void def_setting(py::class_<PyRenderGizmos>& cls, const char* name, const char* argument, const Set& set, const char* doc) {
    // is_method makes the function a method of the class, so the property passes the gizmos object
    // as its first argument.
    const py::cpp_function setter(set, py::is_method(cls), py::arg(argument));
    const py::cpp_function del([](const py::object&) { throw py::attribute_error("can't delete attribute"); },
                               py::is_method(cls));
    // Built with Python's own property type because pybind11's def_property takes no deleter. The
    // None in the getter's place is what makes reading fail.
    cls.attr(name) = py::module_::import("builtins").attr("property")(py::none(), setter, del, doc);
}

void def_flag(py::class_<PyRenderGizmos>& cls, const char* name, void (GizmosCommands::*set)(bool), const char* doc) {
    // The lambda captures the member pointer by value, since it is called from Python long after
    // this function has returned.
    def_setting(
        cls, name, "flag",
        [set](const PyRenderGizmos& g, const py::object& flag) {
            const bool on = flag_arg(flag);
            queue_on(g, std::nullopt, [&](GizmosCommands& q) { (q.*set)(on); });
        },
        doc);
}

void def_number(py::class_<PyRenderGizmos>& cls, const char* name, const char* argument, void (GizmosCommands::*set)(float),
                const char* doc) {
    // Only the pointer to the argument name is captured, so the name must outlive the module; the
    // callers pass string literals. No range check is added here for the number.
    def_setting(
        cls, name, argument,
        [set, argument](const PyRenderGizmos& g, const py::object& value) {
            const float number = float_arg(value, argument);
            queue_on(g, std::nullopt, [&](GizmosCommands& q) { (q.*set)(number); });
        },
        doc);
}

constexpr const char* kClassDoc = "Gizmos module for rendering simple shapes in immediate mode.";

}  // namespace

void register_render_gizmos(py::module_& module) {
    py::options options;
    // The docstrings carry their own signature line, ended by "--", which Python reads as the text
    // signature; pybind11's generated one would come before it and spoil that. The setting lasts
    // until options is destroyed at the end of this function.
    options.disable_function_signatures();
    py::class_<PyRenderGizmos> cls(module, "RenderGizmos", kClassDoc);
    // Converting to Python needs Color to be registered already, so its registration must run
    // before this one. The one resulting object is the default of each colour argument below.
    const py::object white = py::cast(Color{});
    cls.def("draw_ray", &draw_ray, py::arg("start"), py::arg("vector"), py::arg("color") = white,
            "draw_ray(self, start, vector, color=...)\n--\n\nDraw a ray.\n\nArgs:\n"
            "    start (list[float] | NDArray): The start point of the ray in 3D space.\n"
            "    vector (list[float] | NDArray): The direction of the ray.\n"
            "    color (Color): Color of the ray.");
    cls.def("draw_line", &draw_line, py::arg("start"), py::arg("end"), py::arg("color") = white,
            "draw_line(self, start, end, color=...)\n--\n\nDraw a line.\n\nArgs:\n"
            "    start (list[float] | NDArray): The start point of the line in 3D space.\n"
            "    end (list[float] | NDArray): The end point of the line.\n"
            "    color (Color): Color of the line.");
    cls.def("draw_arrow", &draw_arrow, py::arg("start"), py::arg("end"), py::arg("color") = white,
            "draw_arrow(self, start, end, color=...)\n--\n\nDraw a arrow.\n\nArgs:\n"
            "    start (list[float] | NDArray): The start point of the arrow in 3D space.\n"
            "    end (list[float] | NDArray): The end point of the arrow.\n"
            "    color (Color): Color of the arrow.");
    cls.def("draw_sphere", &draw_sphere, py::arg("radius"), py::arg("pos"), py::arg("color") = white,
            "draw_sphere(self, radius, pos, color=...)\n--\n\n"
            "Draw a sphere at the given position with the specified radius and color.\n\nArgs:\n"
            "    radius (float): The radius of the sphere.\n"
            "    pos (list[float] | NDArray): The position of the sphere in 3D space.\n"
            "    color (Color): The color of the sphere.");
    cls.def("draw_cuboid", &draw_cuboid, py::arg("size"), py::arg("pos"), py::arg("rot"), py::arg("color") = white,
            "draw_cuboid(self, size, pos, rot, color=...)\n--\n\nDraw a cuboid.\n\nArgs:\n"
            "    size (list[float] | NDArray): Size of the cuboid in 3D space.\n"
            "    pos (list[float] | NDArray): Position of the cuboid in 3D space.\n"
            "    rot (list[float] | NDArray): Rotation of the cuboid as a quaternion (x, y, z, w).\n"
            "    color (Color): Color of the cuboid.");
    cls.def("draw_rect", &draw_rect, py::arg("width"), py::arg("height"), py::arg("pos"), py::arg("rot"),
            py::arg("color") = white,
            "draw_rect(self, width, height, pos, rot, color=...)\n--\n\nDraw a rectangle.\n\nArgs:\n"
            "    width (float): The width of the rectangle.\n"
            "    height (float): The height of the rectangle.\n"
            "    pos (list[float] | NDArray): Position of the rectangle in 3D space.\n"
            "    rot (list[float] | NDArray): Rotation of the rectangle as a quaternion (x, y, z, w).\n"
            "    color (Color): Color of the rectangle.");
    // Capsule and cylinder differ only in the member pointer given to draw_round; a change there
    // affects both.
    cls.def("draw_capsule", &draw_round<&GizmosCommands::draw_capsule>, py::arg("half_height"), py::arg("radius"),
            py::arg("pos"), py::arg("rot"), py::arg("color") = white,
            "draw_capsule(self, half_height, radius, pos, rot, color=...)\n--\n\nDraw a capsule.\n\nArgs:\n"
            "    half_height (float): The half height of the capsule.\n"
            "    radius (float): The radius of the capsule.\n"
            "    pos (list[float] | NDArray): Position of the capsule in 3D space.\n"
            "    rot (list[float] | NDArray): Rotation of the capsule as a quaternion (x, y, z, w).\n"
            "    color (Color): Color of the capsule.");
    cls.def("draw_cylinder", &draw_round<&GizmosCommands::draw_cylinder>, py::arg("half_height"), py::arg("radius"),
            py::arg("pos"), py::arg("rot"), py::arg("color") = white,
            "draw_cylinder(self, half_height, radius, pos, rot, color=...)\n--\n\nDraw a cylinder.\n\nArgs:\n"
            "    half_height (float): The half height of the cylinder.\n"
            "    radius (float): The radius of the cylinder.\n"
            "    pos (list[float] | NDArray): Position of the cylinder in 3D space.\n"
            "    rot (list[float] | NDArray): Rotation of the cylinder as a quaternion (x, y, z, w).\n"
            "    color (Color): Color of the cylinder.");
    // With only pos and rot given, this asks for 2 by 2 by 2 cells with a spacing of 1.
    cls.def("draw_grid", &draw_grid, py::arg("pos"), py::arg("rot"), py::arg("x_count") = 2, py::arg("y_count") = 2,
            py::arg("z_count") = 2, py::arg("spacing") = py::none(), py::arg("color") = white,
            "draw_grid(self, pos, rot, x_count=2, y_count=2, z_count=2, spacing=None, color=...)\n--\n\n"
            "Draw a rectangle.\n\nArgs:\n"
            "    pos (list[float] | NDArray): Position of the rectangle in 3D space.\n"
            "    rot (list[float] | NDArray): Rotation of the rectangle as a quaternion (x, y, z, w).\n"
            "    x_count (unsigned int): The number of grid cells along the x-axis.\n"
            "    y_count (unsigned int): The number of grid cells along the y-axis.\n"
            "    z_count (unsigned int): The number of grid cells along the z-axis.\n"
            "    spacing (list[float] | NDArray): The spacing(x,y,z) between the grid cells.\n"
            "    color (Color): Color of the rectangle.");
    cls.def("draw_axes", &draw_axes, py::arg("pos") = py::none(), py::arg("rot") = py::none(), py::arg("length") = 1.0,
            "draw_axes(self, pos=None, rot=None, length=1.0)\n--\n\n"
            "Draw the XYZ axes at the given position and rotation.\n\nArgs:\n"
            "    pos (list[float] | ndarray, optional): the position of axes with (x,y,z) format.\n"
            "    rot (list[float] | ndarray, optional): the rotation of axes as a quaternion (x, y, z,\n"
            "    length (float): the length of each axis.\n"
            "    w).");
    // Despite the draw_ prefix this is a property and not a method: Python code assigns to it, as
    // in gizmos.draw_site = True.
    def_flag(cls, "draw_site", &GizmosCommands::set_draw_site,
             "Enable or disable site gizmos.\n\nArgs:\n    flag (bool): Enable/Disable the site gizmos.");
    def_flag(cls, "draw_joint", &GizmosCommands::set_draw_joint,
             "Enable or disable joint gizmos.\n\nArgs:\n    flag (bool): Enable/Disable the joint gizmos.");
    def_number(cls, "joint_size", "size", &GizmosCommands::set_joint_size,
               "Set the size of joint gizmos.\n\nArgs:\n    size (float): The size of joint gizmos.");
    def_number(cls, "line_width", "width", &GizmosCommands::set_line_width,
               "Set the line width of all gizmos.\n\nArgs:\n    width (float): The line width of all gizmos.");
    // Uses def_setting directly because a colour must be handed to queue_on for its range check,
    // which the flag and number helpers do not do.
    def_setting(
        cls, "joint_color", "color",
        [](const PyRenderGizmos& g, const py::object& color) {
            const Rgba c = color_arg(color);
            queue_on(g, c, [&](GizmosCommands& q) { q.set_joint_color(c); });
        },
        "Set the color of joint gizmos.\n\nArgs:\n    color (Color): Color of the joint gizmos.");
    def_flag(cls, "draw_collider", &GizmosCommands::set_draw_collider,
             "Enable or disable collider gizmos.\n\nArgs:\n    flag (bool): Enable/Disable the collider gizmos.");
    // A colour of (0.2, 0.4, 0.6, 1.5) is refused because of its alpha, although only the first
    // three components would reach the command.
    def_setting(
        cls, "collider_color", "color",
        [](const PyRenderGizmos& g, const py::object& color) {
            const Rgba c = color_arg(color);
            // Alpha is checked with the rest but not sent.
            queue_on(g, c, [&](GizmosCommands& q) { q.set_collider_color({c[0], c[1], c[2]}); });
        },
        "Set the color of collider gizmos.\n\nArgs:\n    color (Color): Color of the collider gizmos.");
    def_flag(cls, "draw_convex_collider", &GizmosCommands::set_draw_convex_collider,
             "Enable or disable drawing mesh collider gizmos from runtime convex hulls.\n\nArgs:\n"
             "    flag (bool): Enable/Disable runtime convex hull collider gizmos.");
}

}  // namespace rararerud_py::render
