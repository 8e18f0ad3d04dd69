/*
 * Adds hand-written members to classes whose properties come from the field descriptions.
 * `add_draft_members` fetches each class through `class_of`, and the new constructors and
 * factories convert their arguments to a native value, which they wrap again as a draft or
 * enumeration object. Generated members of the same name are dropped first, because pybind11 would
 * otherwise chain the new function to the old one as an overload. The two colour setters are
 * wrapped instead of replaced, so their original storage code still runs.
 */
#include "tarquen_scene_descriptor/python/draft_members.hpp"

#include "tarquen_scene_descriptor/assets/mesh_data.hpp"
#include "tarquen_scene_descriptor/camera.hpp"
#include "tarquen_scene_descriptor/multibody/geom.hpp"
#include "tarquen_scene_descriptor/multibody/site.hpp"
#include "tarquen_scene_descriptor/physics.hpp"
#include "tarquen_scene_descriptor/python/classes.hpp"
#include "tarquen_scene_descriptor/sensor/lidar.hpp"

#include <pybind11/stl.h>

#include <limits>

namespace tarquen_scene_descriptor::pybindings {

namespace {

constexpr const char* kPatternDoc = R"(Geometric scan pattern generator for `LidarSensor`.

Each variant is flattened into a stable beam table when the model is built; the
running raycast stage only sees the flattened beams. `Grid` and `Rings` are
shorthand for `Explicit`. Angles are in degrees, as in MJCF, and are converted to
radians when the beams are expanded.

Variants:
    grid(hscan: Optional[int], vscan: int, hrange: list[float], vrange: list[float]): Equally-spaced rectangular grid of beams.
    rings(elevations: numpy.ndarray, hscan: Optional[int], hrange: list[float]): Per-ring elevation table with uniform azimuth sweep.
    explicit(beams: list[list[float]]): Arbitrary `(azimuth, elevation)` beam list in degrees.)";

// The first line and the `--` below it form the layout from which CPython takes
// `__text_signature__`. It must stay at the very start of the docstring and match the arguments
// declared in `add_lidar_members`.
constexpr const char* kGridDoc = R"(grid(vscan, hrange, vrange, hscan=None)
--

Equally-spaced rectangular grid of beams.

`hscan` columns over `hrange` by `vscan` rows over `vrange`: a uniform square mesh,
suited to depth cameras, solid-state approximations and quick prototyping.)";

constexpr const char* kRingsDoc = R"(rings(elevations, hrange, hscan=None)
--

Per-ring elevation table with uniform azimuth sweep.

One horizontal ring per elevation, each swept with `hscan` columns over `hrange`:
suited to multi-line rotating lidars with calibration tables.)";

constexpr const char* kExplicitDoc = R"(explicit(beams)
--

Arbitrary `(azimuth, elevation)` beam list in degrees.

An arbitrary point pattern: for imported calibration tables, custom patterns and as
the general fallback.)";

constexpr const char* kExcludeDoc = R"(Self-filter policy for a `LidarSensor`.

A lidar never sees its own mount: the beams skip the colliders this policy names. It
does not reuse the contact-filter masks, so ranging visibility stays apart from
contact output. The default is `ParentBody`.)";

constexpr const char* kReturnsDoc = R"(Per-beam output fields selected for a low-level raycast sensor.

The output is ray-major: for each ray the enabled fields in the fixed order
`distance`, `point`, `normal`. A beam that hits nothing writes -1 as its distance
and zeros as its point and normal; the order and these fill values are the same
wherever they are described.)";

/// Drops a member made from the field description so that a definition of
/// the same name replaces it instead of becoming its overload.
void drop(py::handle cls, const char* name) {
    // `hasattr` also finds inherited members, and every class inherits an `__init__` from
    // `object`. Only a member in the class's own `__dict__` can be deleted, hence the second test.
    if (py::hasattr(cls, name) && py::handle(cls).attr("__dict__").contains(name)) py::delattr(cls, name);
}

template <class R>
py::class_<PyDraft<R>> draft_class() {
    // The handle is reinterpreted without a check, so this holds only for records whose class was
    // registered for `PyDraft<R>`.
    return py::reinterpret_borrow<py::class_<PyDraft<R>>>(class_of<R>());
}

/// Two numbers of a range or beam; any other length is "Expected array of
/// length 2, got {}".
std::array<float, 2> pair_of(py::handle value, const char* argument) {
    // A two-character string would otherwise pass the length test below and fail later with a less
    // direct message.
    if (PyUnicode_Check(value.ptr()) || !PySequence_Check(value.ptr())) {
        throw argument_type_error(argument, "'" + type_name(value) + "' object cannot be converted to 'Sequence'");
    }
    py::sequence seq = py::reinterpret_borrow<py::sequence>(value);
    if (seq.size() != 2) throw py::type_error("Expected array of length 2, got " + std::to_string(seq.size()));
    std::array<float, 2> out{};
    for (std::size_t i = 0; i < 2; ++i) {
        try {
            out[i] = to_f32(seq[i]);
        } catch (py::error_already_set& error) {
            // Names the argument as well as the cause, for example `argument 'hrange': TypeError:
            // ...`.
            throw argument_type_error(argument, exception_text(error));
        }
    }
    return out;
}

/// The elevations as float32: a one-dimensional contiguous array, or
/// anything NumPy turns into one.
std::vector<float> elevations_of(py::handle value) {
    py::object array = py::reinterpret_borrow<py::object>(value);
    if (!py::isinstance<py::array>(value)) {
        try {
            // Only values that are not arrays yet are converted here. An existing array keeps its
            // dtype and is judged by `from_set` below, which refuses boolean and object arrays.
            array = py::module_::import("numpy").attr("asarray")(value, "float32");
        } catch (py::error_already_set& error) {
            throw argument_type_error("elevations", exception_text(error));
        }
    }
    const auto checked = py::reinterpret_borrow<py::array>(array);
    // `from_set` would refuse a wrong dimension too, but without naming the argument or showing
    // the shape.
    if (checked.ndim() != 1) {
        throw argument_type_error("elevations", "expected a one-dimensional array, got shape " +
                                                    std::string(py::str(py::list(checked.attr("shape")))));
    }
    // Going through the stored form applies the rules of an ordinary float list field, so a
    // strided array such as `a[::2]` is refused.
    return HasPyDraft<std::vector<float>>::from_storage(HasPyDraft<std::vector<float>>::from_set(checked, ""));
}

/// A colour field held as four plain floats still takes only colours: the
/// setter converts the value as a `Color` (four numbers, each in [0, 1])
/// before the field's own setter stores it; None passes for an optional one.
void check_colour_field(py::handle cls, const char* name) {
    const py::object old = cls.attr("__dict__")[name];
    const std::string path = std::string("$.") + name;
    // The lambda owns a reference to the old setter, which keeps it alive after the property that
    // held it is replaced.
    py::cpp_function setter([fset = py::object(old.attr("fset")), path](py::handle draft, py::handle value) {
        if (value.is_none()) {
            fset(draft, value);
            return;
        }
        // The value is converted twice: first as a `Color`, which checks length and range, then by
        // the old setter, which stores the result in the field's own form.
        fset(draft, set_at_path(&HasPyDraft<visual::Color>::from_set, value, path));
    });
    // The accessors of a `property` object are read-only, so a new one is made that keeps the old
    // getter, deleter and docstring.
    py::setattr(cls, name,
                py::module_::import("builtins").attr("property")(old.attr("fget"), setter, old.attr("fdel"), old.attr("__doc__")));
}

py::object pattern_object(sensor::LidarPattern pattern) {
    return HasPyDraft<sensor::LidarPattern>::into_storage(pattern);
}

void add_lidar_members() {
    using sensor::LidarPattern;
    auto pattern = py::reinterpret_borrow<py::class_<DataEnumBox<LidarPattern>>>(class_of<LidarPattern>());
    pattern.doc() = kPatternDoc;
    py::options options;
    // Without this pybind11 would put its own signature line before the docstring and the text
    // signature would no longer come first. The setting lasts until `options` goes out of scope.
    options.disable_function_signatures();
    for (const char* name : {"grid", "rings", "explicit"}) drop(pattern, name);
    pattern.def_static(
        "grid",
        [](std::uint64_t vscan, py::handle hrange, py::handle vrange, std::optional<std::uint64_t> hscan) {
            // `hscan` comes last in Python because it is optional, but first in the native
            // variant. Braced initialisers are evaluated left to right, so a bad `hrange` is
            // reported before a bad `vrange`.
            return pattern_object({LidarPattern::Grid{hscan, vscan, pair_of(hrange, "hrange"), pair_of(vrange, "vrange")}});
        },
        py::arg("vscan"), py::arg("hrange"), py::arg("vrange"), py::arg("hscan") = py::none(), kGridDoc);
    pattern.def_static(
        "rings",
        [](py::handle elevations, py::handle hrange, std::optional<std::uint64_t> hscan) {
            return pattern_object({LidarPattern::Rings{elevations_of(elevations), hscan, pair_of(hrange, "hrange")}});
        },
        py::arg("elevations"), py::arg("hrange"), py::arg("hscan") = py::none(), kRingsDoc);
    pattern.def_static(
        "explicit",
        [](py::handle beams) {
            LidarPattern::Explicit out;
            // Each beam must be a sequence of exactly two numbers; an empty list yields a pattern
            // without beams.
            for (py::handle beam : items_of_argument(beams, "beams")) out.beams.push_back(pair_of(beam, "beams"));
            return pattern_object({out});
        },
        py::arg("beams"), kExplicitDoc);
    py::setattr(class_of<sensor::LidarExclude>(), "__doc__", py::str(kExcludeDoc));
    py::setattr(class_of<sensor::LidarReturns>(), "__doc__", py::str(kReturnsDoc));
}

/// A camera record from the constructor's arguments in field order; None
/// keeps the default of the optional and array fields.
visual::Camera camera_of(const std::array<py::handle, vorrik_utils::fields::field_count<visual::Camera>>& given) {
    // Starts from the native defaults, so a field that is skipped below keeps its default value.
    visual::Camera camera;
    std::size_t i = 0;
    vorrik_utils::fields::for_each_field<visual::Camera>([&](const auto& field) {
        using M = typename std::decay_t<decltype(field)>::member_type;
        // The index has to advance before the early return for None, or all later values would be
        // assigned to the wrong fields.
        py::handle value = given[i++];
        py::object converted;
        if constexpr (is_numpy_held<M>::value) {
            if (value.is_none()) return;
            converted = py::module_::import("numpy").attr("asarray")(value, "float32");
            // `value` is only a borrowed handle; `converted` owns the new array and keeps it alive
            // until the field has been stored.
            value = converted;
        }
        const py::object stored = from_py_set<M>(value, "$." + std::string(field.name));
        try {
            field.of(camera) = HasPyDraft<M>::from_storage(stored);
        } catch (ConversionError& error) {
            // Puts the field's name before the path, as `load_fields` does, since this conversion
            // does not go through a draft's slots.
            error.path = "." + std::string(field.name) + error.path;
            throw;
        }
    });
    return camera;
}

void add_camera_constructor() {
    using visual::Camera;
    auto cls = draft_class<Camera>();
    cls.doc() = "A camera definition with position, orientation, tracking, and projection settings.";
    constexpr std::size_t n = vorrik_utils::fields::field_count<Camera>;
    // Builds one default per field, once, when the class is set up. They are computed from a
    // default-constructed `Camera`, so a changed default in the record shows up in the Python
    // signature without an edit here.
    std::array<py::arg_v, n> args = [&]<std::size_t... I>(std::index_sequence<I...>) {
        const Camera defaults;
        std::array<py::object, n> values;
        std::size_t i = 0;
        vorrik_utils::fields::for_each_field<Camera>([&](const auto& field) {
            using M = typename std::decay_t<decltype(field)>::member_type;
            // Array fields show None instead of an array, because a Python default is one object
            // shared by all calls. `camera_of` reads that None as a request to keep the native
            // default.
            values[i++] = is_numpy_held<M>::value ? py::none() : HasPyDraft<M>::get(HasPyDraft<M>::into_storage(field.of(defaults)));
        });
        constexpr auto names = vorrik_utils::fields::field_names<Camera>();
        // `py::arg_v` keeps only the name pointer, so the field names must be null-terminated and
        // outlive the class.
        return std::array<py::arg_v, n>{py::arg_v(names[I].data(), values[I])...};
    }(std::make_index_sequence<n>());
    drop(cls, "__init__");
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        cls.def(py::init([](decltype((void)I, py::handle())... values) {
                    return at_boundary([&] { return PyDraft<Camera>::from_native(camera_of({values...})); });
                }),
                args[I]..., "Create a new Camera.");
    }(std::make_index_sequence<n>());
}

}  // namespace

void add_draft_members() {
    drop(draft_class<physics::Range>(), "__init__");
    // Both bounds default to infinity, so `Range()` is unbounded and `Range(lower=0)` is limited
    // on one side only. `Range::make` decides which pairs are valid, and its RangeError reaches
    // Python as a ValueError.
    draft_class<physics::Range>().def(
        py::init([](py::handle lower, py::handle upper) {
            try {
                return PyDraft<physics::Range>::from_native(physics::Range::make(to_f32(lower), to_f32(upper)));
            } catch (const physics::RangeError& error) {
                throw py::value_error(error.what());
            }
        }),
        py::arg("lower") = -std::numeric_limits<double>::infinity(),
        py::arg("upper") = std::numeric_limits<double>::infinity());

    using multibody::geom::CollisionMask;
    // Both fields of the mask get the same bits: 0 for `non_collidable`, all 32 bits set for
    // `collide_with_all`.
    const auto mask = [](std::uint32_t bits) { return PyDraft<CollisionMask>::from_native(CollisionMask{bits, bits}); };
    {
        // The inner block limits the signature setting to the two factories, whose docstrings
        // carry their own signature line.
        py::options options;
        options.disable_function_signatures();
        draft_class<CollisionMask>().def_static(
            "non_collidable", [mask] { return mask(0); },
            "non_collidable()\n--\n\nCreate a CollisionMask that does not collide with anything.");
        draft_class<CollisionMask>().def_static(
            "collide_with_all", [mask] { return mask(std::numeric_limits<std::uint32_t>::max()); },
            "collide_with_all()\n--\n\nCreate a CollisionMask that collides with all other colliders.");
    }

    using assets::MeshData;
    constexpr std::size_t vertices = slot_index<MeshData>("vertices");
    constexpr std::size_t triangles = slot_index<MeshData>("triangles");
    // `py::len` gives the first dimension, so vertices held with shape (8, 3) count as 8.
    draft_class<MeshData>().def_property_readonly(
        "vertex_count", [](const PyDraft<MeshData>& draft) { return py::len(draft.slots[vertices]); },
        "Number of vertices in the mesh.");
    draft_class<MeshData>().def_property_readonly(
        "triangle_count",
        [](const PyDraft<MeshData>& draft) -> std::size_t {
            const py::handle held = draft.slots[triangles];
            // The slot may hold None, which has no length; that counts as zero triangles.
            return held.is_none() ? 0 : py::len(held);
        },
        "Number of triangles in the mesh.");

    // The property must already be in the class's `__dict__`, because the wrapper is built from
    // its existing accessors.
    check_colour_field(class_of<multibody::site::Site>(), "rgba");
    check_colour_field(class_of<multibody::geom::GeomVisualAttrs>(), "color");
    add_camera_constructor();
    add_lidar_members();
}

}  // namespace tarquen_scene_descriptor::pybindings
