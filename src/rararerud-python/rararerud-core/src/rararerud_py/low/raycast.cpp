/*
 * Binds closest-hit ray casts to Python. A ray is converted, checked and normalised when it is
 * built, then copied into a query record that also holds the distance limit and the inside-hit
 * switch. The cast resolves the model and data arguments, borrows both, translates the world index
 * and hands an Eigen copy of the query to a `RaycastContext`. The module function and the query
 * record's method end in the same C++ function, so their checks and errors agree. A flag on the
 * broad-phase model, set and read by two further functions, has to be on before the step whose
 * world is queried.
 */
#include "rararerud_py/low/raycast.hpp"

#include "rararerud_py/binding/same_model.hpp"
#include "rararerud_py/binding/scene_data.hpp"
#include "rararerud_py/binding/scene_model.hpp"
#include "rararerud_py/binding/settable_property.hpp"

#include <rararerud_broadphase/impls/model.hpp>
#include <rararerud_raycast/raycast_low/context.hpp>

#include <pybind11/stl.h>

#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace py = pybind11;

namespace rararerud_py::low {

namespace {

using rararerud_broadphase::impls::model::BroadPhaseModel;
using rararerud_raycast::raycast_low::RaycastContext;
using Vec3 = std::array<float, 3>;

// Both fields are read-only from Python, so a ray that passed the constructor's checks keeps its
// finite origin and its unit direction.
struct PyRay {
    Vec3 origin;
    Vec3 direction;
};

struct PyRaycastInfo {
    PyRay ray;
    // The largest finite float makes the default cast unbounded in practice. The docstrings below
    // spell the same value out as 3.4028235e38, so the two have to change together.
    float max_distance = std::numeric_limits<float>::max();
    bool enable_inside_hit = false;
};

struct PyRaycastResult {
    std::uint64_t collider_index;
    float distance;
    Vec3 normal;
};

// Turns a Python sequence into three floats. A wrong type, a wrong length and a wrong item type
// end in one TypeError that carries `name`; whether the numbers are finite is left to the callers.
Vec3 vec3_arg(const py::handle value, const char* name) {
    const auto refuse = [&]() -> Vec3 {
        throw py::type_error(std::string("argument '") + name + "': expected a sequence of 3 numbers");
    };
    // A str counts as a Python sequence too, so it is ruled out by its type before its length or
    // characters are looked at.
    if (!py::isinstance<py::sequence>(value) || py::isinstance<py::str>(value)) return refuse();
    const auto items = py::reinterpret_borrow<py::sequence>(value);
    if (items.size() != 3) return refuse();
    Vec3 out{};
    for (std::size_t i = 0; i < 3; ++i) {
        const py::object item = items[i];
        // The check accepts Python floats and ints with their subclasses: True passes as 1, a
        // numeric string or a NumPy float32 scalar does not.
        if (!PyFloat_Check(item.ptr()) && !PyLong_Check(item.ptr())) return refuse();
        // The narrowing to float happens here, before the finiteness checks. A Python float such
        // as 1e300 arrives there as infinity and is refused, although it was finite as a double.
        out[i] = item.cast<float>();
    }
    return out;
}

/// A zero (or non-finite) direction has no unit vector: dividing would give
/// NaN and every cast would silently miss.
Vec3 unit(const Vec3& v) {
    // For (3, 0, 4) the norm is 5 and the result is (0.6, 0, 0.8).
    const float norm = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // The comparison is negated so that NaN fails it as well; `norm <= 0` would let NaN through.
    // Infinity passes the first test and is caught by the second.
    if (!(norm > 0.0f) || !std::isfinite(norm)) {
        throw py::value_error("ray direction must be a non-zero finite vector");
    }
    return {v[0] / norm, v[1] / norm, v[2] / norm};
}

/// An origin that is not finite puts the ray nowhere: every cast would miss.
Vec3 finite_origin(const Vec3& v) {
    if (!std::isfinite(v[0]) || !std::isfinite(v[1]) || !std::isfinite(v[2])) throw py::value_error("ray origin must be a finite point");
    return v;
}

// Casts one ray in one world; an empty optional, which Python sees as None, means a miss. Model
// and data have to belong together, which is checked before anything is borrowed.
std::optional<PyRaycastResult> raycast_closest(const py::object& model_arg, const py::object& data_arg,
                                               const PyRaycastInfo& info, std::uint64_t world_index) {
    model::SceneModel& scene_model = model::scene_model_arg(model_arg, "model");
    data::SceneData& data = data::scene_data_arg(data_arg, "data");
    model::check_same_model(scene_model, data);
    // The three borrows are local objects and last until the return, so they cover the cast
    // itself. The model is taken shared, the data and its storage exclusively.
    const auto model_borrow = scene_model.object_borrow().shared();
    const auto data_borrow = data.object_borrow().exclusive();
    const std::uint64_t world = data.underlying_world_index_for_public_api(world_index);
    auto& storage = *data.core().storage;
    const auto storage_borrow = storage.borrow.exclusive();
    // The check is made on the translated index, not on the number the caller passed, and has to
    // come before `storage.worlds[world]` is formed.
    if (world >= storage.worlds.size()) throw py::value_error("world index out of range");

    // `PyRay` is a plain struct that C++ code can fill directly, so the query does not rely on the
    // constructor having normalised it. A direction that already has unit length changes by
    // rounding at most.
    const Vec3 direction = unit(info.ray.direction);
    rararerud_raycast::raycast_low::RaycastInfo query;
    query.ray.origin = Eigen::Vector3f(info.ray.origin[0], info.ray.origin[1], info.ray.origin[2]);
    query.ray.direction = Eigen::Vector3f(direction[0], direction[1], direction[2]);
    query.max_distance = info.max_distance;
    query.enable_inside_hit = info.enable_inside_hit;
    RaycastContext context(scene_model.model(), storage.worlds[world]);
    const auto hit = context.cast_closest(query);
    if (!hit) return std::nullopt;
    // The hit is copied into plain numbers, so the result stays usable after the context and the
    // borrows are gone.
    return PyRaycastResult{hit->collider_index, hit->distance, {hit->normal.x(), hit->normal.y(), hit->normal.z()}};
}

constexpr const char* raycast_closest_doc = R"(raycast_closest(model, data, raycast_info, world_index=0)
--

Return the closest ray-cast hit in one world, or ``None`` on a miss.

Needs `enable_immediate_raycast(model)` before the world was last stepped.
)";

constexpr const char* raycast_closest_method_doc = R"(raycast_closest(self, model, data, world_index=0)
--

Return the closest ray-cast hit in one world, or ``None`` on a miss.
)";

}  // namespace

void register_raycast(py::module_& low) {
    // The option holds while this object lives, that is, for the whole function. The docstrings
    // write out their own signatures, which generated ones would double.
    py::options options;
    options.disable_function_signatures();

    py::class_<PyRay>(low, "Ray", "Ray(origin, direction)\n--\n\nA ray with a world-space origin and direction.")
        .def(py::init([](const py::object& origin, const py::object& direction) {
                 // Braced initialisation evaluates from left to right, so when both arguments are
                 // bad the error names the origin.
                 return PyRay{finite_origin(vec3_arg(origin, "origin")), unit(vec3_arg(direction, "direction"))};
             }),
             py::arg("origin"), py::arg("direction"),
             "Make a ray; its direction is normalised (a zero direction or an origin that is not finite raises "
             "ValueError).")
        .def_property_readonly("origin", [](const PyRay& r) { return r.origin; },
                               "List[float]: The starting point of the ray in world space.")
        .def_property_readonly("direction", [](const PyRay& r) { return r.direction; },
                               "List[float]: The normalized ray direction in world space.");

    auto info = py::class_<PyRaycastInfo>(
        low, "RaycastInfo",
        "RaycastInfo(ray, max_distance=3.4028235e38, enable_inside_hit=False)\n--\n\nInput parameters of ray-cast queries.");
    info.def(py::init([](const PyRay& ray, float max_distance, bool enable_inside_hit) {
                 return PyRaycastInfo{ray, max_distance, enable_inside_hit};
             }),
             py::arg("ray"), py::arg("max_distance") = std::numeric_limits<float>::max(),
             py::arg("enable_inside_hit") = false,
             "__init__(self, ray, max_distance=3.4028235e38, enable_inside_hit=False)\n--\n\n"
             "Cast `ray` up to `max_distance`; `enable_inside_hit` also reports hits from inside a shape.");
    // The getter returns a copy, and the setter takes a `Ray` that has already been checked, so
    // nothing is validated again here. Changing the ray of a query means assigning a new `Ray`.
    model::def_settable(
        info, "ray", [](const PyRaycastInfo& i) { return i.ray; },
        [](PyRaycastInfo& i, const PyRay& ray) { i.ray = ray; }, "Ray: The world-space ray.");
    model::def_settable(
        info, "max_distance", [](const PyRaycastInfo& i) { return i.max_distance; },
        [](PyRaycastInfo& i, float d) { i.max_distance = d; }, "float: Maximum hit distance along the ray.");
    model::def_settable(
        info, "enable_inside_hit", [](const PyRaycastInfo& i) { return i.enable_inside_hit; },
        [](PyRaycastInfo& i, bool on) { i.enable_inside_hit = on; },
        "bool: Whether hits from inside a shape are reported.");
    // The same cast as the module function, with the query taken from `self` instead of a third
    // argument.
    info.def(
        "raycast_closest",
        [](const PyRaycastInfo& self, const py::object& model, const py::object& data, std::uint64_t world_index) {
            return raycast_closest(model, data, self, world_index);
        },
        py::arg("model"), py::arg("data"), py::arg("world_index") = 0, raycast_closest_method_doc);

    // Registered after the method that returns it. This works because pybind11 looks the type up
    // when a result is converted, not when the function is defined.
    py::class_<PyRaycastResult>(low, "RaycastResult", "Result of ray-cast queries.")
        .def_property_readonly("collider_index", [](const PyRaycastResult& r) { return r.collider_index; },
                               "int: The hit collider index.")
        .def_property_readonly("distance", [](const PyRaycastResult& r) { return r.distance; },
                               "float: The distance from the ray origin to the hit point.")
        .def_property_readonly("normal", [](const PyRaycastResult& r) { return r.normal; },
                               "List[float]: The world-space hit normal.");

    low.def("raycast_closest", &raycast_closest, py::arg("model"), py::arg("data"), py::arg("raycast_info"),
            py::arg("world_index") = 0, raycast_closest_doc);
    low.def(
        "enable_immediate_raycast",
        [](const py::object& model_arg) {
            model::SceneModel& scene_model = model::scene_model_arg(model_arg, "model");
            const auto borrow = scene_model.object_borrow().exclusive();
            // The flag sits on the shared model, so setting it needs the exclusive borrow. It
            // affects what later steps keep; a world stepped earlier has to be stepped again
            // before it can be queried.
            scene_model.shared_model()->components_mut().get_mut<BroadPhaseModel>().report_flags.workspace = true;
        },
        py::arg("model"),
        "enable_immediate_raycast(model)\n--\n\nEnable step-after immediate raycast queries on the model.");
    low.def(
        "is_immediate_raycast_enabled",
        [](const py::object& model_arg) {
            model::SceneModel& scene_model = model::scene_model_arg(model_arg, "model");
            // Reading the flag needs no more than a shared borrow, unlike setting it.
            const auto borrow = scene_model.object_borrow().shared();
            return scene_model.model().components().get<BroadPhaseModel>().report_flags.workspace;
        },
        py::arg("model"),
        "is_immediate_raycast_enabled(model)\n--\n\nReturn whether step-after immediate raycast queries are enabled "
        "on the model.");
}

}  // namespace rararerud_py::low
