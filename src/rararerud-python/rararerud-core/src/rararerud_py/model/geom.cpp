/*
 * Binds `Geom` and one Python subclass per shape kind, as thin views holding a model and a
 * geometry index. Model-wide properties come from the geometry's record through `record_of`;
 * per-world values go through `geom_record` for reads and `set_rows` for overrides. An override
 * changes the selected worlds and leaves the record as it was, so `size` and `radius` keep giving
 * the model's value while `get_size_override` gives the one in effect. `make_geoms` fills the
 * model's list, choosing the subclass by shape. `Geom` has to be registered before its subclasses.
 */
#include "rararerud_py/model/geom.hpp"

#include "rararerud_py/binding/element_view.hpp"
#include "rararerud_py/binding/override_values.hpp"
#include "rararerud_py/binding/shape_kinds.hpp"
#include "rararerud_py/binding/view_call.hpp"
#include "rararerud_py/model/link.hpp"
#include "rararerud_py/model/stepping.hpp"

#include <rararerud_hl/model/apparent.hpp>
#include <rararerud_hl/model/views.hpp>
#include <rararerud_per_world_kernels/geom_records.hpp>
#include <vorrik_utils/check.hpp>

#include <fmt/format.h>
#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <array>
#include <optional>
#include <vector>

namespace py = pybind11;

namespace rararerud_py::model {
namespace {

namespace k = kernels;
using data::InstanceState;
using rararerud_hl::model::viewer::SceneTreeViewer;
using rararerud_hl::model::views::GeometryView;
using ShapeType = tarquen_scene_descriptor::multibody::geom::ShapeType;

// The subclasses add no data: the C++ type alone selects the Python class, and with it which extra
// properties and size methods a geometry offers.
struct PyGeom : ElementView {};
struct PyGeomSphere : PyGeom {};
struct PyGeomCapsule : PyGeom {};
struct PyGeomCylinder : PyGeom {};
struct PyGeomCuboid : PyGeom {};
struct PyGeomEllipsoid : PyGeom {};
struct PyGeomPlane : PyGeom {};
struct PyGeomMesh : PyGeom {};
struct PyGeomSDF : PyGeom {};
struct PyGeomHField : PyGeom {};
struct PyGeomInfinitePlane : PyGeom {};

// Takes no borrow of its own, and returns a reference into the model rather than a copy.
const rararerud_hl::model::apparent::ApparentModel& apparent(const PyGeom& g) {
    return g.scene_model().model().components().get<rararerud_hl::model::apparent::ApparentModel>();
}

const rararerud_hl::model::collider::ApparentGeometry& record_of(const PyGeom& g) {
    const auto borrow = g.scene_model().object_borrow().shared();
    // The index goes through a checked lookup. What comes back is the model's record, without any
    // world's overrides.
    return vorrik_utils::check::at(apparent(g).geometries, g.index);
}

py::array_t<float> geom_record(const PyGeom& g, const py::object& data_obj, k::GeomRecord record,
                               std::span<const std::size_t> item, const py::object& out = py::none()) {
    // The shared path of the per-world getters: both arguments are converted and the data is
    // matched to the model before the model is borrowed. `record` selects what the kernel writes
    // and `item` gives the shape of one world's part, so the two must agree: a pose needs {7}, a
    // box {2, 3}.
    data::SceneData& data = data::scene_data_arg(data_obj, "data");
    const std::optional<py::array_t<float>> out_array = arrays::out_arg(out);
    SceneModel& model = g.scene_model();
    check_same_model(model, data);
    // Held until the result is built, because the viewer reads the model for each world.
    const auto borrow = model.object_borrow().shared();
    const SceneTreeViewer viewer(model.model());
    const std::size_t geom = g.index;
    return arrays::build_ndarray(
        data, item,
        [&](const InstanceState& world, std::span<float> row) { k::write_geom_record(record, viewer, geom, world, row); },
        out_array);
}

py::object aabb(const PyGeom& g, const py::object& data, const py::object& out, k::GeomRecord record) {
    // An infinite plane has no box; `out` is left as it is.
    if (record_of(g).shape == ShapeType::InfinitePlane) return py::none();
    // One world's row is 6 floats: the minimum corner's x, y, z, then the maximum corner's.
    const std::array<std::size_t, 2> item{2, 3};
    return geom_record(g, data, record, item, out);
}

/// Writes `apply(view, world, row)` for every selected world, one row for
/// all or one per world, once every row passed `rule`.
template <class Apply>
/// Whether at least one world took the rows.
bool set_rows(const PyGeom& g, const py::object& data_obj, const py::object& value, const char* name, std::size_t width,
              binding::ValueRule rule, const Apply& apply) {
    // Lives for the whole function: it supplies the model, the selected worlds and the row layout,
    // and finally runs the write.
    const binding::WriteCall call(g.scene_model(), data_obj);
    const std::array<std::size_t, 1> item{width};
    // `width` is the number of values per world. A single row may serve all worlds, so the number
    // of rows need not equal the number of worlds.
    const binding::PerWorldRows rows = call.rows(value, name, item);
    const auto& record = vorrik_utils::check::at(apparent(g).geometries, g.index);
    // Has to stay ahead of `call.run`: a row breaking the rule raises here, before any world has
    // changed. A geometry without a name appears as '' in the message.
    binding::check_override_rows(rows, call.data, name, fmt::format("geometry '{}'", record.name.value_or("")), rule);
    const SceneTreeViewer viewer(call.model.model());
    const GeometryView view(viewer, g.index);
    call.run([&](InstanceState& world, std::span<const float> row) { apply(view, world, row); }, rows.part());
    // Unbatched data has no batch size and counts as one world, giving true. A selection of 0
    // worlds gives false, and one of 4 gives true.
    return call.data.batch_size().value_or(1) > 0;
}

template <class Sub>
py::object make(const py::object& model, std::size_t index) {
    // The three inner brace levels follow the inheritance: `Sub` contains `PyGeom`, which contains
    // `ElementView`, which takes the model and index.
    return py::cast(Sub{{{model, index}}});
}

// `py::cast` on the concrete type is what gives Python a `GeomSphere` rather than a plain `Geom`.
// A new shape kind needs a struct, a case here and a `subclass` call in `register_geom`; without
// the registration the cast fails.
py::object new_py_object(const py::object& model, std::size_t index, ShapeType kind) {
    switch (kind) {
        case ShapeType::Sphere: return make<PyGeomSphere>(model, index);
        case ShapeType::Capsule: return make<PyGeomCapsule>(model, index);
        case ShapeType::Cylinder: return make<PyGeomCylinder>(model, index);
        case ShapeType::Box: return make<PyGeomCuboid>(model, index);
        case ShapeType::Ellipsoid: return make<PyGeomEllipsoid>(model, index);
        case ShapeType::Plane: return make<PyGeomPlane>(model, index);
        case ShapeType::Mesh: return make<PyGeomMesh>(model, index);
        case ShapeType::Sdf: return make<PyGeomSDF>(model, index);
        case ShapeType::HField: return make<PyGeomHField>(model, index);
        case ShapeType::InfinitePlane: return make<PyGeomInfinitePlane>(model, index);
    }
    // Reached only by a value matching none of the cases, since each of them returns.
    vorrik_utils::panic("unknown geometry shape kind {}", static_cast<int>(kind));
}

// Appends in geometry order, so `geoms[i]` is the view whose index is i. Lookups by index rely on
// that match.
void make_geoms(const py::object& self, SceneModel& model) {
    const auto& geometries = model.model().components().get<rararerud_hl::model::apparent::ApparentModel>().geometries;
    for (std::size_t i = 0; i < geometries.size(); ++i) model.geoms.append(new_py_object(self, i, geometries[i].shape));
}

template <class Sub>
py::class_<Sub, PyGeom> subclass(py::module_& module, const char* name, const char* doc) {
    // Naming `PyGeom` as the base lets the Python subclass inherit the properties and methods of
    // `Geom`; pybind11 requires that base to be registered already.
    py::class_<Sub, PyGeom> cls(module, name, collectable<Sub, ElementViewMembers>(), doc);
    def_no_constructor(cls, name);
    return cls;
}

/// `get_size_override` and `set_size_override` of a shape with `n` size values.
template <class Sub>
void def_size_override(py::class_<Sub, PyGeom>& cls, std::size_t n) {
    // `n` is captured by value because the lambda outlives this function.
    cls.def(
        "get_size_override",
        [n](const PyGeom& g, const py::object& data) {
            const std::array<std::size_t, 1> item{n};
            return geom_record(g, data, k::GeomRecord::Size, item);
        },
        py::arg("data"),
        "get_size_override(self, data)\n--\n\nThe size in effect in each selected world, shape (*data.shape, n).");
    cls.def(
        "set_size_override",
        [n](const PyGeom& g, const py::object& data, const py::object& size) {
            // `FinitePositive` refuses zero as well as negative values, so no dimension can be
            // overridden to nothing.
            const bool accepted = set_rows(g, data, size, "size", n, binding::ValueRule::FinitePositive,
                                           [n](const GeometryView& view, InstanceState& world, std::span<const float> row) {
                                               // Starts as zeros, and only the first `n` entries
                                               // are filled. A sphere (n = 1) given 0.2 stores
                                               // (0.2, 0, 0); a capsule given 0.1 and 0.5 stores
                                               // (0.1, 0.5, 0). This is the same layout as the
                                               // model's `size`.
                                               rararerud_hl::model::collider::SizeTriple triple{};
                                               std::copy_n(row.begin(), n, triple.begin());
                                               view.set_size_override(world, triple);
                                           });
            // Marked only when a world took the new size: an empty selection changed nothing. A
            // rejected value throws inside `set_rows` and does not get here. The write call has
            // already ended by this point.
            if (accepted) rararerud_py::data::scene_data_arg(data, "data").mark_size_changed();
        },
        py::arg("data"), py::arg("size"),
        "set_size_override(self, data, size)\n--\n\nGive the geometry its own size in the selected worlds: shape "
        "(n,) for all or (*data.shape, n). A size with a value that is not positive and finite raises "
        "ActuatorOverrideInvalidValueError naming the world before any world changes.");
}

template <class Sub>
void def_radius_and_half_height(py::class_<Sub, PyGeom>& cls, bool half_height) {
    // Relies on the size layout of round shapes: radius first, then half height. A cylinder of
    // size (0.1, 0.5, 0) has radius 0.1 and is 1.0 tall.
    cls.def_property_readonly(
        "radius", [](const PyGeom& g) { return record_of(g).size[0]; }, "float: the model's radius.");
    // False for a sphere, whose second size value is 0 and means nothing.
    if (half_height) {
        cls.def_property_readonly(
            "half_height", [](const PyGeom& g) { return record_of(g).size[1]; }, "float: the model's half height.");
    }
}

template <class Sub>
void def_half_extents(py::class_<Sub, PyGeom>& cls) {
    // Hands out the whole size triple, which is right only for shapes using all three values;
    // hence its use for the cuboid and the ellipsoid alone.
    cls.def_property_readonly(
        "half_extents", [](const PyGeom& g) { return float_array(record_of(g).size); },
        "NDArray[float]: the model's half extents (semi-axes of an ellipsoid).");
}

template <class Sub>
void def_mesh(py::class_<Sub, PyGeom>& cls) {
    // Shared by the mesh and signed-distance-field classes, whose records both carry a mesh name
    // and an optional scale.
    cls.def_property_readonly(
           "mesh_name", [](const PyGeom& g) { return record_of(g).mesh; }, "Optional[str]: the mesh asset.")
        .def_property_readonly(
            "mesh_scale",
            [](const PyGeom& g) -> py::object {
                const auto& scale = record_of(g).mesh_scale;
                // An unset scale is reported as None, so a script can tell it from an explicit [1,
                // 1, 1].
                if (!scale) return py::none();
                return float_array(std::span<const float>(scale->data(), 3));
            },
            "Optional[NDArray[float]]: the mesh scale [sx, sy, sz], None when not set.");
}

// The first line and the `--` below it form the signature that Python's `inspect` reads, so they
// must match the argument names given at registration.
constexpr const char* kFrictionDoc = R"(set_friction_override(self, data, friction)
--

Set the friction [slide, spin, roll] in the selected worlds: shape (3,) for all or (*data.shape, 3).

The friction belongs to the geometry's material: every geometry sharing that material sees the new value in that
world. A friction with a negative or non-finite value raises ActuatorOverrideInvalidValueError naming the world before
any world changes.
)";

}  // namespace

void register_geom(py::module_& module) {
    py::options options;
    options.disable_function_signatures();
    // Must come first: the `subclass` calls further down name this class as their base.
    auto geom = view_class<PyGeom>(module, "Geom", "One geometry of a model: its shape, frame and contact settings.");
    geom.def_property_readonly(
            "name", [](const PyGeom& g) { return record_of(g).name; }, "Optional[str]: the geometry's name.")
        .def_property_readonly(
            "shape", [](const PyGeom& g) { return shape_of(record_of(g).shape); }, "Shape: the source shape kind.")
        .def_property_readonly(
            "size", [](const PyGeom& g) { return float_array(record_of(g).size); },
            "NDArray[float]: the model's size [s0, s1, s2]; a sphere's is (r, 0, 0), a capsule's or cylinder's "
            "(radius, half_height, 0).")
        .def_property_readonly(
            "local_pose",
            [](const PyGeom& g) {
                // The quaternion is written with its scalar part last, the same order as
                // `get_pose`, so the two arrays can be compared directly.
                const auto& r = record_of(g);
                const std::array<float, 7> pose{r.position.x(),    r.position.y(),    r.position.z(),   r.orientation.x(),
                                                r.orientation.y(), r.orientation.z(), r.orientation.w()};
                return float_array(pose);
            },
            "NDArray[float]: [x, y, z, qx, qy, qz, qw] relative to the link, or to the world.")
        .def_property_readonly(
            "visual_only",
            [](const PyGeom& g) {
                // `geom_low_maps` is indexed by geometry, like the records; a collider count of 0
                // there means the geometry is for display only.
                const auto borrow = g.scene_model().object_borrow().shared();
                return vorrik_utils::check::at(apparent(g).geom_low_maps, g.index).collider_count == 0;
            },
            "bool: whether the geometry produced no collider.")
        .def_property_readonly(
            "collision_group", [](const PyGeom& g) { return record_of(g).collision_mask.collide_group; },
            "int: the collision group. Two geometries collide when (geom1.collision_group & "
            "geom2.collision_affinity) != 0 or (geom1.collision_affinity & geom2.collision_group) != 0.")
        .def_property_readonly(
            "collision_affinity", [](const PyGeom& g) { return record_of(g).collision_mask.collide_with; },
            "int: the groups this geometry collides with (see collision_group).")
        .def_property_readonly("margin", [](const PyGeom& g) { return record_of(g).margin; }, "float: contact margin.")
        .def_property_readonly("gap", [](const PyGeom& g) { return record_of(g).gap; }, "float: contact gap.")
        .def_property_readonly(
            "link",
            [](const PyGeom& g) { return link_of(g.model, record_of(g).link); },
            "Optional[Link]: the link carrying the geometry, None for a world geometry.")
        .def_property_readonly(
            "body",
            [](const PyGeom& g) -> py::object {
                // Goes from geometry to link to body, then returns the object already in the
                // model's `bodies` list, so `geom.body is model.bodies[i]` holds for the matching
                // i.
                const auto link = record_of(g).link;
                const py::list& bodies = g.scene_model().bodies;
                if (!link) return py::none();
                const std::size_t body = vorrik_utils::check::at(apparent(g).links, *link).body;
                // Gives None when the list has no view at that body index, instead of raising an
                // IndexError.
                if (!bodies || body >= bodies.size()) return py::none();
                return bodies[body];
            },
            "Optional[Body]: the body owning the geometry's link, None for a world geometry.")
        .def(
            "get_pose",
            [](const PyGeom& g, const py::object& d) {
                // 3 position values and 4 quaternion values.
                const std::array<std::size_t, 1> item{7};
                return geom_record(g, d, k::GeomRecord::Pose, item);
            },
            py::arg("data"), "get_pose(self, data)\n--\n\nWorld pose [x, y, z, qx, qy, qz, qw], shape (*data.shape, 7).")
        .def(
            "get_linear_velocity",
            [](const PyGeom& g, const py::object& d) {
                const std::array<std::size_t, 1> item{3};
                return geom_record(g, d, k::GeomRecord::LinearVel, item);
            },
            py::arg("data"),
            "get_linear_velocity(self, data)\n--\n\nWorld velocity of the geometry's origin, shape (*data.shape, 3).")
        .def(
            "get_angular_velocity",
            [](const PyGeom& g, const py::object& d) {
                const std::array<std::size_t, 1> item{3};
                return geom_record(g, d, k::GeomRecord::AngularVel, item);
            },
            py::arg("data"), "get_angular_velocity(self, data)\n--\n\nWorld angular velocity, shape (*data.shape, 3).")
        .def(
            "get_local_aabb",
            [](const PyGeom& g, const py::object& d, const py::object& out) {
                // `out` is passed through to `geom_record`. For an infinite plane `aabb` returns
                // None before looking at either `d` or `out`.
                return aabb(g, d, out, k::GeomRecord::LocalAabb);
            },
            py::arg("data"), py::arg("out") = py::none(),
            "get_local_aabb(self, data, out=None)\n--\n\nThe box [min, max] in the geometry's frame with the size in "
            "effect, shape (*data.shape, 2, 3); None for an infinite plane.")
        .def(
            "get_world_aabb",
            [](const PyGeom& g, const py::object& d, const py::object& out) {
                return aabb(g, d, out, k::GeomRecord::WorldAabb);
            },
            py::arg("data"), py::arg("out") = py::none(),
            "get_world_aabb(self, data, out=None)\n--\n\nThe world axis-aligned box around the turned local box, "
            "shape (*data.shape, 2, 3); None for an infinite plane.")
        .def(
            "get_friction_override",
            [](const PyGeom& g, const py::object& d) {
                // Three values because friction has a slide, a spin and a roll part; the setter
                // below takes the same layout.
                const std::array<std::size_t, 1> item{3};
                return geom_record(g, d, k::GeomRecord::Friction, item);
            },
            py::arg("data"),
            "get_friction_override(self, data)\n--\n\nThe friction [slide, spin, roll] in effect, shape "
            "(*data.shape, 3).")
        .def(
            "set_friction_override",
            [](const PyGeom& g, const py::object& d, const py::object& friction) {
                // Zero is allowed here, unlike for a size, because a frictionless contact is
                // meaningful. The returned flag is dropped: only size changes are marked on the
                // data.
                set_rows(g, d, friction, "friction", 3, binding::ValueRule::FiniteNotNegative,
                         [](const GeometryView& view, InstanceState& world, std::span<const float> row) {
                             view.set_friction_override(world, {row[0], row[1], row[2]});
                         });
            },
            py::arg("data"), py::arg("friction"), kFrictionDoc);

    auto sphere = subclass<PyGeomSphere>(module, "GeomSphere", "A sphere geometry.");
    def_radius_and_half_height(sphere, false);
    // The number is how many leading size values the shape uses, and so the row width of its size
    // methods: 1 for a sphere, 2 for a capsule or cylinder, 3 for a cuboid or ellipsoid. Too small
    // a number would leave the remaining values at zero in the override.
    def_size_override(sphere, 1);
    auto capsule = subclass<PyGeomCapsule>(module, "GeomCapsule", "A capsule geometry.");
    def_radius_and_half_height(capsule, true);
    def_size_override(capsule, 2);
    auto cylinder = subclass<PyGeomCylinder>(module, "GeomCylinder", "A cylinder geometry.");
    def_radius_and_half_height(cylinder, true);
    def_size_override(cylinder, 2);
    auto cuboid = subclass<PyGeomCuboid>(module, "GeomCuboid", "A cuboid geometry.");
    def_half_extents(cuboid);
    def_size_override(cuboid, 3);
    auto ellipsoid = subclass<PyGeomEllipsoid>(module, "GeomEllipsoid", "An ellipsoid geometry.");
    def_half_extents(ellipsoid);
    def_size_override(ellipsoid, 3);
    // No size methods are added for this class, nor for the mesh, distance-field, height-field and
    // infinite-plane classes below; they still inherit `size` and the friction override from
    // `Geom`.
    subclass<PyGeomPlane>(module, "GeomPlane", "A sized plane geometry.");
    auto mesh = subclass<PyGeomMesh>(module, "GeomMesh", "A mesh geometry.");
    def_mesh(mesh);
    auto sdf = subclass<PyGeomSDF>(module, "GeomSDF", "A signed-distance-field geometry.");
    def_mesh(sdf);
    subclass<PyGeomHField>(module, "GeomHField", "A height-field geometry.");
    subclass<PyGeomInfinitePlane>(module, "GeomInfinitePlane", "An infinite plane geometry.");

    add_view_list(module, "geoms", &SceneModel::geoms, "list[Geom]: the geometry views, in geometry order.");
    // The maker runs when a model is wrapped, and by then all the classes it can create have been
    // registered above.
    add_view_maker(&make_geoms);
}

}  // namespace rararerud_py::model
