/*
 * Binds an operational space controller that turns end-effector targets into joint torques. The
 * solver object holds only its configuration; the chain, the targets and the data come in with
 * each `solve` call. That call checks that the chain and the data share a model, lines up three
 * sets of target rows with the worlds, and fills one torque row for each world. The chain type and
 * its argument check come from the IK bindings, so one `IkChain` serves both modules.
 */
#include "rararerud_py/submodules/osc.hpp"

#include "rararerud_py/binding/batched.hpp"
#include "rararerud_py/binding/float_values.hpp"
#include "rararerud_py/binding/per_world_rows.hpp"
#include "rararerud_py/binding/same_model.hpp"
#include "rararerud_py/binding/scene_data.hpp"
#include "rararerud_py/binding/scene_model.hpp"
#include "rararerud_py/submodules/ik.hpp"

#include <rararerud_osc/solver.hpp>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <array>

namespace py = pybind11;

namespace rararerud_py::osc {

namespace {

using rararerud_core::data::InstanceState;
using rararerud_osc::solver::OscConfig;
using rararerud_osc::solver::OscSolver;

// Expands `kp` to six gains, position first and orientation after. None keeps the 150 defaults, a
// single value such as 200 becomes six times 200, and six values are copied in order. Other sizes,
// three included, raise ValueError.
std::array<float, 6> gains_arg(const py::object& kp) {
    std::array<float, 6> out{150.0f, 150.0f, 150.0f, 150.0f, 150.0f, 150.0f};
    if (kp.is_none()) return out;
    const binding::FloatValues values(kp);
    const auto floats = values.values();
    if (floats.size() == 1) {
        out.fill(floats[0]);
    } else if (floats.size() == 6) {
        std::copy(floats.begin(), floats.end(), out.begin());
    } else {
        throw py::value_error("kp must be a scalar or 6-element array");
    }
    return out;
}

py::array_t<float> solve(const OscSolver& solver, const py::object& chain_obj, const py::object& target_pos,
                         const py::object& target_ori, const py::object& rest, const py::object& data_obj) {
    ik::PyIkChain& chain = ik::ik_chain_arg(chain_obj, "chain");
    data::SceneData& data = data::scene_data_arg(data_obj, "data");
    model::SceneModel& scene_model = model::scene_model_arg(chain.model, "model");
    // The chain's DoF indices are valid only for data made from the same model, so this must come
    // before anything reads a world.
    model::check_same_model(scene_model, data);
    const auto model_borrow = scene_model.object_borrow().shared();
    const rararerud_hl::model::viewer::SceneTreeViewer viewer(scene_model.model());
    const std::size_t n = chain.chain.dof_vel_indices.size();
    // Without this check both the nullspace rows and the torque rows would have zero width.
    if (n == 0) throw py::value_error("chain has no degrees of freedom");
    const std::optional<std::size_t> batch = data.batch_size();
    // The three row objects are named locals because the parts taken from them below are used
    // until the result array is finished.
    const binding::PerWorldRows pos = binding::rows_in_any_shape(target_pos, batch, 3);
    const binding::PerWorldRows ori = binding::rows_in_any_shape(target_ori, batch, 3);
    // The rest posture has one value for each velocity DoF, the same width as the torques.
    const binding::PerWorldRows nullspace = binding::rows_in_any_shape(rest, batch, n);
    const auto kernel = [&](const InstanceState& world, std::span<float> torques, std::span<const float> p,
                            std::span<const float> r, std::span<const float> q) {
        // `r` is passed on as an axis-angle vector of three floats, not as a quaternion like the
        // IK targets.
        solver.solve_axisangle(viewer, chain.chain, Eigen::Vector3f(p[0], p[1], p[2]), Eigen::Vector3f(r[0], r[1], r[2]), q,
                               world, torques, vorrik_utils::mem::mem_pool());
    };
    const std::array<std::size_t, 1> item{n};
    // The parts must follow the kernel's parameters: `pos` feeds p, `ori` feeds r and `nullspace`
    // feeds q. Position and orientation rows have the same type and width, so swapping them would
    // go unnoticed by the compiler.
    return arrays::build_typed_ndarray<float>(data, item, kernel, pos.part(), ori.part(), nullspace.part());
}

}  // namespace

void register_osc(py::module_& osc) {
    // Each docstring begins with its own text signature.
    py::options options;
    options.disable_function_signatures();
    py::class_<OscSolver>(osc, "OscSolver",
                          "OscSolver(control_ori=True, uncouple_pos_ori=True, kp=None, damping_ratio=1.0, "
                          "nullspace_kp=10.0)\n--\n\n"
                          "Operational Space Controller Solver.\n\n"
                          "Pure functional interface - no internal state.\n"
                          "Users manage IkChain and targets themselves.\n\n"
                          "control_ori: bool. Default True.\n"
                          "uncouple_pos_ori: bool. Default True.\n"
                          "kp: float or ndarray, position x, y, z then orientation x, y, z gains. Default 150.0.\n"
                          "damping_ratio: float. Default 1.0.\n"
                          "nullspace_kp: float. Default 10.0.")
        .def(py::init([](bool control_ori, bool uncouple_pos_ori, const py::object& kp, float damping_ratio,
                         float nullspace_kp) {
                 // `OscConfig` takes the gains first and the flags last, unlike the Python
                 // signature. The two floats, and likewise the two flags, could be swapped without
                 // a compile error.
                 return OscSolver(OscConfig{gains_arg(kp), damping_ratio, nullspace_kp, control_ori, uncouple_pos_ori});
             }),
             py::arg("control_ori") = true, py::arg("uncouple_pos_ori") = true, py::arg("kp") = py::none(),
             py::arg("damping_ratio") = 1.0f, py::arg("nullspace_kp") = 10.0f,
             "__init__(self, control_ori=True, uncouple_pos_ori=True, kp=None, damping_ratio=1.0, nullspace_kp=10.0)"
             "\n--\n\nMake a solver with these gains.")
        .def("solve", &solve, py::arg("chain"), py::arg("ee_target_pos"), py::arg("ee_target_ori"),
             py::arg("nullspace_joint_pos"), py::arg("data"),
             "solve(self, chain, ee_target_pos, ee_target_ori, nullspace_joint_pos, data)\n--\n\n"
             "Compute joint torques to track end-effector target.\n\n"
             "ee_target_pos, ee_target_ori (axis-angle): (*data.shape, 3); nullspace_joint_pos and the returned "
             "torques: (*data.shape, num_dof).")
        .def("__repr__", [](const OscSolver& s) {
            // Prints the expanded gains, so a solver made with `kp=200` shows six values.
            const auto& c = s.config();
            return fmt::format("OscSolver(kp=[{}], damping_ratio={}, nullspace_kp={})", fmt::join(c.kp, ", "),
                               c.damping_ratio, c.nullspace_kp);
        });
}

}  // namespace rararerud_py::osc
