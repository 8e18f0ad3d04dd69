/*
 * Exposes a timed joint trajectory to Python, with point queries at one time and batch sampling
 * over the whole duration. Both sampling calls pass their arguments through `checked_max_points`
 * before the planner library sees them. Paired position and velocity samples are flattened row by
 * row and copied into NumPy arrays by `joint_path_array`, which the planning result also uses for
 * its waypoints. Single-time queries share `evaluated`, which supplies the output buffer.
 */
#include "rararerud_py/planner/trajectory.hpp"

#include "rararerud_py/binding/args.hpp"
#include "rararerud_py/binding/element_view.hpp"

#include <pybind11/stl.h>

#include <cmath>
#include <vector>

namespace py = pybind11;

namespace rararerud_py::planner {

using model::record_class;

namespace {

/// The sampling arguments, checked before anything is computed.
std::uint64_t checked_max_points(float sample_dt, const py::object& max_points) {
    // Conversion of `max_points` comes first, so when both arguments are bad its error is the one
    // the caller sees.
    const std::uint64_t m = unsigned_arg(max_points, "max_points");
    // Written as a negated condition so that NaN is refused too: NaN > 0 is false. Positive
    // infinity passes the comparison and is caught by `isfinite`.
    if (!(sample_dt > 0.0f && std::isfinite(sample_dt))) throw py::value_error("sample_dt must be finite and positive");
    if (m == 0) throw py::value_error("max_points must be positive");
    return m;
}

// Joins the rows in order, so two rows of 3 joints become 6 floats. `joint_path_array` can split
// them again only if each row has exactly `dim` values.
std::vector<float> flattened(const std::vector<std::vector<float>>& rows) {
    std::vector<float> flat;
    for (const auto& row : rows) flat.insert(flat.end(), row.begin(), row.end());
    return flat;
}

// Bound directly as the Python method, which is why it takes the trajectory first. The planner's
// own call takes the cap before the interval, the reverse of the Python order.
PyJointTrajectorySamples samples_of(const PyJointTrajectory& t, float sample_dt, const py::object& max_points) {
    const std::uint64_t m = checked_max_points(sample_dt, max_points);
    const auto [positions, velocities] = t.trajectory.sample_positions_and_velocities(m, sample_dt);
    const std::size_t dim = t.trajectory.dim();
    // The length is the number of rows, not of floats: 10 samples of 7 joints give 10, with arrays
    // of shape (10, 7).
    return {joint_path_array(flattened(positions), dim), joint_path_array(flattened(velocities), dim), positions.size(),
            dim};
}

// `query` is a pointer to a const member function, which lets position and velocity lookups share
// this code.
std::vector<float> evaluated(const PyJointTrajectory& t, float time,
                             void (motion_planner::JointTrajectory::*query)(float, std::span<float>) const) {
    // The query writes into a span and cannot grow it, so the vector must have its full size of
    // `dim` beforehand.
    std::vector<float> out(t.trajectory.dim());
    (t.trajectory.*query)(time, out);
    return out;
}

// The signature line followed by "--" is the form from which CPython fills `__text_signature__`,
// so `inspect.signature` shows the default value. Keep it in step with the `py::arg` defaults
// below.
constexpr const char* kSampleDoc = R"(sample_positions(self, sample_dt, max_points=4096)
--

Sample joint positions at approximately `sample_dt` intervals.

The first and last positions are always included. If the requested interval would exceed `max_points`, the samples
are uniformly downsampled to stay within the cap.
)";

constexpr const char* kSampleBothDoc = R"(sample_positions_and_velocities(self, sample_dt, max_points=4096)
--

Sample joint positions and velocities at approximately `sample_dt` intervals.

The first and last positions are always included. Velocities are piecewise constant between stored trajectory points.
Returns a JointTrajectorySamples holding two float32 arrays of shape (len, dim).
)";

}  // namespace

py::array_t<float> joint_path_array(std::span<const float> flat, std::size_t dim) {
    // The test for 0 avoids a division by zero. Integer division drops an incomplete last row: 7
    // floats with `dim` 3 give 2 rows, and only 6 floats are copied.
    const std::size_t rows = dim == 0 ? 0 : flat.size() / dim;
    py::array_t<float> array({static_cast<py::ssize_t>(rows), static_cast<py::ssize_t>(dim)});
    std::copy_n(flat.begin(), rows * dim, array.mutable_data());
    return array;
}

void register_trajectory(py::module_& planner) {
    py::options options;
    // Without this pybind11 would put its own signature ahead of the handwritten one, and CPython
    // would no longer recognise that line. The setting ends when `options` goes out of scope.
    options.disable_function_signatures();

    auto trajectory = record_class<PyJointTrajectory>(planner, "JointTrajectory",
        "Time-parameterized joint trajectory returned by successful planning.");
    trajectory
        .def_property_readonly("duration_sec", [](const PyJointTrajectory& t) { return t.trajectory.duration(); },
                               "Total trajectory duration, in seconds.")
        .def_property_readonly("num_points", [](const PyJointTrajectory& t) { return t.trajectory.points().size(); },
                               "Number of stored trajectory points.")
        .def_property_readonly("dim", [](const PyJointTrajectory& t) { return t.trajectory.dim(); },
                               "Number of joints in the trajectory.")
        .def_property_readonly("point_positions", [](const PyJointTrajectory& t) { return t.trajectory.point_positions(); },
                               "Stored trajectory point positions.")
        .def(
            "position_at",
            [](const PyJointTrajectory& t, float time) {
                return evaluated(t, time, &motion_planner::JointTrajectory::position_at);
            },
            py::arg("t"),
            "position_at(self, t)\n--\n\nEvaluate joint positions at time `t`, clamped to the trajectory's ends.")
        .def(
            "velocity_at",
            [](const PyJointTrajectory& t, float time) {
                return evaluated(t, time, &motion_planner::JointTrajectory::velocity_at);
            },
            py::arg("t"),
            "velocity_at(self, t)\n--\n\nEvaluate joint velocities at time `t`: the slope of the segment holding it.")
        .def(
            "sample_positions",
            [](const PyJointTrajectory& t, float sample_dt, const py::object& max_points) {
                // `max_points` arrives as a plain Python object so that the check here, not
                // pybind11's overload matching, decides how a bad value is reported. The samples
                // go through the standard container conversion instead of `joint_path_array`.
                return t.trajectory.sample_positions(checked_max_points(sample_dt, max_points), sample_dt);
            },
            py::arg("sample_dt"), py::arg("max_points") = 4096, kSampleDoc)
        .def("sample_positions_and_velocities", &samples_of, py::arg("sample_dt"), py::arg("max_points") = 4096,
             kSampleBothDoc);

    auto samples = record_class<PyJointTrajectorySamples>(planner, "JointTrajectorySamples",
                                                          "Joint trajectory samples returned by batch sampling APIs.");
    // The array getters copy a reference, not the data, so repeated reads return the same NumPy
    // array.
    samples
        .def_property_readonly("positions", [](const PyJointTrajectorySamples& s) { return s.positions; },
                               "Sampled joint positions.")
        .def_property_readonly("velocities", [](const PyJointTrajectorySamples& s) { return s.velocities; },
                               "Sampled joint velocities.")
        .def_property_readonly("len", [](const PyJointTrajectorySamples& s) { return s.len; },
                               "Number of trajectory samples.")
        .def_property_readonly("dim", [](const PyJointTrajectorySamples& s) { return s.dim; },
                               "Number of joints per sample.");
}

}  // namespace rararerud_py::planner
